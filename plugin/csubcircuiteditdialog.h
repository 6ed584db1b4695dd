#pragma once

#include "csubcircuitsavedialog.h"

class CSubCircuitEditDialogPrivate;

// The save wizard preset from a library file. While it is open the host
// edits the sub-circuit's internal circuit, the user's own project set aside;
// that project comes back however the dialog ends.
class SUBCIRCUIT_EXPORT CSubCircuitEditDialog final : public CSubCircuitSaveDialog
{
    Q_OBJECT

public:
    explicit CSubCircuitEditDialog(QWidget *parent = nullptr);
    ~CSubCircuitEditDialog() override;

    // False, with errorString() set, when the file or its circuit cannot be
    // opened; the host's project is then as it was.
    bool loadSubCircuitFile(const QString &path);
    QString errorString() const;

private:
    CSubCircuitEditDialogPrivate *const d;
};
