#pragma once

#include "subcircuit_export.h"

#include <QDialog>

namespace Ui {
class CSubCircuitSelectionDialog;
}
class CSubCircuitSelectionDialogPrivate;

// Lists the sub-circuits of a library folder by name and gives the path of
// the one chosen.
class SUBCIRCUIT_EXPORT CSubCircuitSelectionDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit CSubCircuitSelectionDialog(QWidget *parent = nullptr);
    ~CSubCircuitSelectionDialog() override;

    void setDirectory(const QString &directory);
    // Empty unless an entry was chosen.
    QString selectedFile() const;

protected slots:
    void accept() override;

private:
    CSubCircuitSelectionDialogPrivate *const d;
};
