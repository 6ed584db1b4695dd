#pragma once

#include "csubcircuitsavedialog.h"

#include <QByteArray>
#include <QMap>
#include <QVariantList>

class CSubCircuitExtractDialogPrivate;

// The save wizard made from a part of the user's circuit (Make Sub-circuit
// from Selection): the part is opened as the host's project, the user's own
// set aside, and every net that crosses the part's edge is a terminal of the
// symbol already, bound inside and placed on the outline. The user's
// project comes back however the dialog ends.
class SUBCIRCUIT_EXPORT CSubCircuitExtractDialog final : public CSubCircuitSaveDialog
{
    Q_OBJECT

public:
    explicit CSubCircuitExtractDialog(QWidget *parent = nullptr);
    ~CSubCircuitExtractDialog() override;

    // project: the part as a host project. terminals: one map per net
    // crossing the edge, with "name" (the terminal's), "net", "element"
    // (index in the part), "terminal" (that element's, on the net) and
    // "side" ("left", "right", "top", "bottom"). False, with errorString()
    // set and the host's project as it was, when the part cannot be opened.
    bool loadPart(const QByteArray &project, const QVariantList &terminals);
    QString errorString() const;
    // After OK: per terminal of the written entry, the net of the user's
    // circuit it stands for (the part keeps the circuit's net names). A
    // terminal the user bound to a net of the part alone has none.
    QMap<QString, QString> connections() const;

    void accept() override;

private:
    CSubCircuitExtractDialogPrivate *const d;
};
