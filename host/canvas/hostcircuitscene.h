#pragma once

#include "subckthost_export.h"

#include <QGraphicsScene>

class HostCircuit;
class HostElementItem;
class HostNodeItem;
class HostTerminalItem;
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;
class HostCircuitScenePrivate;

// The live scene of the edited circuit: one item per element, per terminal
// and per node, following the circuit's notices. The host keeps no positions
// of its own, so elements are set out left to right in rows as they arrive;
// a removed element leaves its place empty until the circuit is emptied.
class SUBCKTHOST_EXPORT HostCircuitScene final : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit HostCircuitScene(QObject *parent = nullptr);
    ~HostCircuitScene() override;

    // Shows the circuit's contents and follows them; null shows nothing.
    void setCircuit(HostCircuit *circuit);
    HostCircuit *circuit() const;

    HostElementItem *elementItem(ICircuitElement *element) const;
    HostTerminalItem *terminalItem(ICircuitElementNode *terminal) const;
    HostNodeItem *nodeItem(ICircuitNode *node) const;

    // kind is one of ICircuitEditorExt's item kinds, what the element,
    // terminal or node shown. Marks that item and unmarks the one before.
    void highlight(int kind, void *what);
    void clearHighlight();
    // The marked item, null when none (or when what was marked has gone).
    QGraphicsItem *highlightedItem() const;

private:
    HostCircuitScenePrivate *const d;
};
