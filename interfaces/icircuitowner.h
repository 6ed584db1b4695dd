/*
 * Lets a circuit reach the project that owns it. The circuit can read the project's name and file
 * and the modified flag, and sends notices when elements are added or about to be removed and when
 * node names change.
 */
#pragma once

#include <QObject>
#include <QString>

class ICircuit;
class ICircuitElement;

// What owns a circuit in the host (the project).
class ICircuitOwner
{
public:
    virtual ~ICircuitOwner() = default;
    virtual QString ownerName() const = 0;
    virtual QString fileName() const = 0;
    virtual ICircuit *ownedCircuit() const = 0;
    virtual bool isModified() const = 0;
    virtual void setModified(bool modified) = 0;
    virtual void elementAdded(ICircuitElement *element) = 0;
    virtual void nodeNamesChanged() = 0;
    virtual void elementAboutToBeRemoved(ICircuitElement *element) = 0;
};
