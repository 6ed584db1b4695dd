#pragma once

#include "subckthost_export.h"

#include <icircuitnode.h>

#include <QList>
#include <QPolygonF>

class HostCircuit;
class HostNodePrivate;

// A named node of the host circuit joining terminals. The circuit makes and
// changes its connections; renaming goes through the circuit, which writes
// the new name into the terminals' "Nodes" properties.
class SUBCKTHOST_EXPORT HostNode final : public QObject, public virtual ICircuitNode
{
    Q_OBJECT
    Q_INTERFACES(ICircuitNode)
    Q_PROPERTY(QString NodeName READ nodeName WRITE setNodeName STORED true)
    Q_PROPERTY(int BendDistance READ bendDistance WRITE setBendDistance STORED true)

public:
    HostNode(HostCircuit *circuit, const QString &name);
    ~HostNode() override;

    QObject *containerObject() override { return this; }

    bool isConnecting() const override;
    ICircuit *circuit() const override;
    int elementNodeCount() const override;
    ICircuitElementNode *elementNode(int index) const override;
    void setNodeName(const QString &name) override;
    QString nodeName() const override;
    int bendDistance() const override;
    QString nodeType() const override;

    void setBendDistance(int distance);
    QList<ICircuitElementNode *> elementNodes() const;
    bool contains(ICircuitElementNode *terminal) const;

    // How the canvas draws the net: wires as their corner points (each a
    // run of horizontal and vertical segments) and the places of labels
    // showing its name. Only a drawing: the terminals make the net.
    QList<QPolygonF> wires() const;
    void setWires(const QList<QPolygonF> &wires);
    QList<QPointF> labels() const;
    void setLabels(const QList<QPointF> &labels);

signals:
    void nodeChanged();
    void elementNodeAdded(ICircuitElementNode *node);
    void elementNodeRemoved(ICircuitElementNode *node);
    void drawingChanged();

private:
    friend class HostCircuit;
    friend class HostCircuitPrivate;
    // Bookkeeping only; the circuit does the property writes and notices.
    void attach(ICircuitElementNode *terminal);
    void detach(ICircuitElementNode *terminal);
    void setName(const QString &name);
    void setCircuit(HostCircuit *circuit);

    HostNodePrivate *const d;
};
