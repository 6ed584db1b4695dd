/*
 * Keeps one node's state: its circuit, name, the terminals it joins, a type letter, a bend
 * distance and a drawing of wires and label points. Public setters emit nodeChanged or
 * drawingChanged only when the value really changes, so equal writes cause no redraw. Renaming is
 * routed through the circuit when there is one, while attach, detach, setName and setCircuit only
 * change bookkeeping and are left to the circuit to call.
 */
#include "hostnode.h"

#include "hostcircuit.h"

#include <icircuitelementnode.h>

class HostNodePrivate
{
public:
    HostCircuit *circuit = nullptr;
    QString name;
    QString type; // type letter of the first terminal joined
    int bendDistance = 30;
    QList<ICircuitElementNode *> terminals;
    QList<QPolygonF> wires;
    QList<QPointF> labels;
};

HostNode::HostNode(HostCircuit *circuit, const QString &name)
    : d(new HostNodePrivate)
{
    d->circuit = circuit;
    d->name = name;
}

HostNode::~HostNode()
{
    delete d;
}

bool HostNode::isConnecting() const
{
    // A node with a single terminal joins nothing, and one without a circuit never counts as
    // connecting.
    return d->circuit && d->terminals.size() >= 2;
}

ICircuit *HostNode::circuit() const
{
    return d->circuit;
}

int HostNode::elementNodeCount() const
{
    return d->terminals.size();
}

ICircuitElementNode *HostNode::elementNode(int index) const
{
    // An index outside 0..count-1 gives null rather than failing.
    return index >= 0 && index < d->terminals.size() ? d->terminals.at(index) : nullptr;
}

void HostNode::setNodeName(const QString &name)
{
    // An empty name is ignored, so a node never loses its name this way.
    if (name == d->name || name.isEmpty())
        return;
    // Without a circuit there is no one else to tell, so the name is stored here and nodeChanged
    // is emitted.
    if (d->circuit)
        d->circuit->renameNode(this, name);
    else
        setName(name);
}

QString HostNode::nodeName() const
{
    return d->name;
}

int HostNode::bendDistance() const
{
    return d->bendDistance;
}

QString HostNode::nodeType() const
{
    return d->type;
}

void HostNode::setBendDistance(int distance)
{
    if (distance == d->bendDistance)
        return;
    d->bendDistance = distance;
    emit nodeChanged();
}

QList<ICircuitElementNode *> HostNode::elementNodes() const
{
    return d->terminals;
}

bool HostNode::contains(ICircuitElementNode *terminal) const
{
    return d->terminals.contains(terminal);
}

QList<QPolygonF> HostNode::wires() const
{
    return d->wires;
}

void HostNode::setWires(const QList<QPolygonF> &wires)
{
    if (wires == d->wires)
        return;
    d->wires = wires;
    emit drawingChanged();
}

QList<QPointF> HostNode::labels() const
{
    return d->labels;
}

void HostNode::setLabels(const QList<QPointF> &labels)
{
    if (labels == d->labels)
        return;
    d->labels = labels;
    emit drawingChanged();
}

void HostNode::attach(ICircuitElementNode *terminal)
{
    if (!terminal || d->terminals.contains(terminal))
        return;
    // Only the first terminal sets the type: joining "a" then "b" leaves "a". Once all terminals
    // are detached, the next attach sets it again.
    if (d->terminals.isEmpty())
        d->type = terminal->nodeDescription();
    d->terminals.append(terminal);
}

void HostNode::detach(ICircuitElementNode *terminal)
{
    // Removing a terminal the node lacks does nothing, and the type is kept.
    d->terminals.removeAll(terminal);
}

void HostNode::setName(const QString &name)
{
    if (name == d->name)
        return;
    d->name = name;
    emit nodeChanged();
}

void HostNode::setCircuit(HostCircuit *circuit)
{
    d->circuit = circuit;
}
