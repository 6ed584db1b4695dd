#pragma once

#include "subcircuit_export.h"

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>

class CSubCircuitChangesPrivate;

// What changed between two versions of one library entry, as a placed
// element sees it: terminals, parameters and output variables matched by
// their exposed name, or, when that changed, by what they are bound to
// inside (a rename).
class SUBCIRCUIT_EXPORT CSubCircuitChanges final
{
public:
    struct Rename
    {
        QString from;
        QString to;
    };

    CSubCircuitChanges();
    CSubCircuitChanges(const QDomDocument &before, const QDomDocument &after);
    CSubCircuitChanges(const CSubCircuitChanges &other);
    CSubCircuitChanges &operator=(const CSubCircuitChanges &other);
    ~CSubCircuitChanges();

    QStringList addedTerminals() const;
    QStringList removedTerminals() const;
    QList<Rename> renamedTerminals() const;
    QStringList addedParameters() const;
    QStringList removedParameters() const;
    QList<Rename> renamedParameters() const;
    QStringList addedOutputVariables() const;
    QStringList removedOutputVariables() const;
    QList<Rename> renamedOutputVariables() const;
    // Parameters, by their new name, that moved into or out of a group.
    QStringList regroupedParameters() const;
    // The internal elements or nodes differ.
    bool internalCircuitChanged() const;
    // Nothing a placed element shows changed (the internal circuit may have).
    bool interfaceUnchanged() const;

    // The terminal or parameter of the new version that carries on the
    // one of that name in the old version; empty when it is gone.
    QString newTerminalName(const QString &oldName) const;
    QString newParameterName(const QString &oldName) const;
    QString newOutputVariableName(const QString &oldName) const;
    // The other way round: empty for one that was added.
    QString oldTerminalName(const QString &newName) const;
    QString oldParameterName(const QString &newName) const;
    QString oldOutputVariableName(const QString &newName) const;

    // The same changes seen from the new version back to the old one.
    CSubCircuitChanges reversed() const;

    // One line of text per change, such as "terminal out renamed to vout".
    QStringList describe() const;

private:
    CSubCircuitChangesPrivate *d;
};
