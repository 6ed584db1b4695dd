#pragma once

#include "subcircuit_export.h"

#include <QObject>

// Tells the host that elements placed from an edited library entry were
// rebuilt. A child of the component named "entryUpdates", so a host that
// knows the plugin only by its interfaces finds it and connects by
// signature: entryUpdated(QObject*).
class SUBCIRCUIT_EXPORT CSubCircuitUpdateNotifier final : public QObject
{
    Q_OBJECT

public:
    explicit CSubCircuitUpdateNotifier(QObject *component);

signals:
    // update is a CSubCircuitUpdate: its slots undo() and redo() take the
    // update back and make it again, its properties say what changed. It
    // stays the component's until a receiver takes it (setParent); the
    // component keeps only the latest one nobody took.
    void entryUpdated(QObject *update);
};
