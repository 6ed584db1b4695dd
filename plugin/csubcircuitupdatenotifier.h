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
    // Before an entry's file is read again: what the user changed until now
    // is theirs, not part of the update.
    void entryAboutToBeUpdated(const QString &typeName);
    // update is a CSubCircuitUpdate: its slots undo() and redo() take the
    // update back and make it again, its properties say what changed. It
    // stays the component's child, so it goes before the plugin does; the
    // component deletes the previous one at the next update unless a
    // receiver kept it (dynamic property "kept" set to true; the receiver
    // deletes it then).
    void entryUpdated(QObject *update);
};
