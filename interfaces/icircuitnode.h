/*
 * A node of a circuit that joins element terminals. It reports the circuit it belongs to and the
 * attached element nodes by index, from 0 to elementNodeCount() minus one. It also has a settable
 * name, a bend distance, a type string and whether it is connecting.
 */
#pragma once

#include "icontainer.h"

class ICircuit;
class ICircuitElementNode;

// Signals of implementers: nodeChanged(), elementNodeAdded(ICircuitElementNode*),
// elementNodeRemoved(ICircuitElementNode*).
class ICircuitNode : virtual public IContainer
{
public:
    virtual bool isConnecting() const = 0;
    virtual ICircuit *circuit() const = 0;
    virtual int elementNodeCount() const = 0;
    virtual ICircuitElementNode *elementNode(int index) const = 0;
    virtual void setNodeName(const QString &name) = 0;
    virtual QString nodeName() const = 0;
    virtual int bendDistance() const = 0;
    virtual QString nodeType() const = 0;
};

Q_DECLARE_INTERFACE(ICircuitNode, "com.tarnwick.ICircuitNode/1.0")
Q_DECLARE_METATYPE(ICircuitNode *)
