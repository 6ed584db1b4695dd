#pragma once

#include "subckthost_export.h"

#include <QGraphicsScene>

class HostCircuit;
class HostElementItem;
class HostNodeItem;
class HostRemovedTerminalItem;
class HostTerminalItem;
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;
class HostCircuitScenePrivate;

// The live scene of the edited circuit: one item per element, per terminal
// and per node, following the circuit's notices, and the user's edits on it.
// Elements sit where they were placed (HostElementPlacement); one that
// arrives without a place is set out left to right in rows. The user drags
// elements to move them, drags from a terminal to another terminal or to a
// node to join them, and deletes, rotates or flips the selection; each edit
// is announced with edited() once made.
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
    // The bounds of what the canvas shows of the circuit (parts, terminals,
    // nets with their wires and labels, marks, a wire being drawn), as
    // itemsBoundingRect finds them, without first putting every item of a
    // large project in stacking order as that does.
    QRectF drawingRect() const;

    // Edits, as the user makes them on the canvas.
    ICircuitElement *placeElement(const QString &typeName, const QPointF &position);
    // Joins the terminal to another terminal, to a node, or to the node a
    // removed terminal's mark names (target is one of their items; the mark
    // goes); false when nothing was joined.
    bool connectItems(HostTerminalItem *from, QGraphicsItem *target);
    // The same, the wire drawn through the corners; at is where it ends on
    // a wire (a point on it is taken) or a node.
    bool connectItems(HostTerminalItem *from, QGraphicsItem *target, const QList<QPointF> &corners, const QPointF &at);
    // Deletes the selected elements, nets, wire segments and labels. A
    // segment whose loss leaves a net in pieces gives each piece without a
    // label a net of its own: the drawing never joins what the deck does not.
    void deleteSelection();
    void rotateSelection();
    void flipSelection(bool horizontally);
    QList<ICircuitElement *> selectedElements() const;
    // A label on the node's wire nearest to at: the net takes the name, and
    // joins the net already of that name; false when the node has no wire
    // or the name is empty.
    bool placeLabel(ICircuitNode *node, const QPointF &at, const QString &name);
    // Asks for a name and labels the selected wire segment's net.
    void labelSelection();
    // The selected elements with the wires among them, as the clipboard
    // holds them; pasted with new names, their nets apart from the circuit's
    // except where a label names one.
    void copySelection();
    void cutSelection();
    bool paste();
    bool duplicateSelection();
    // Brings every net's wires in line with its terminals now (done anyway
    // once the events of the moment are over): wires to terminals that left
    // go, terminals the wires do not reach are wired, a project read without
    // wires gets them.
    void settleWires();

    // kind is one of ICircuitEditorExt's item kinds, what the element,
    // terminal or node shown. Marks that item and unmarks the one before.
    void highlight(int kind, void *what);
    void clearHighlight();
    // The marked item, null when none (or when what was marked has gone).
    QGraphicsItem *highlightedItem() const;

    // Marks where a terminal that element no longer has was connected to
    // node: position is where it was on the element's symbol; tag says who
    // marked it, for clearRemovedTerminalMarks. A mark follows its element
    // and goes with it, when the user deletes it or wires to it.
    void markRemovedTerminal(ICircuitElement *element, const QPointF &position, const QString &terminal,
                             const QString &node, const void *tag);
    void clearRemovedTerminalMarks(const void *tag);
    QList<HostRemovedTerminalItem *> removedTerminalMarks() const;

    // The mime type of an element type dragged onto the canvas: its name in UTF-8.
    static QString elementTypeMimeType();

signals:
    // After an edit the user made on the canvas; text names it for the undo history.
    void edited(const QString &text);
    // The user double-clicked an element (a placed sub-circuit opens so).
    void elementActivated(ICircuitElement *element);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    bool pasteData(const QByteArray &data, const QString &text);

    HostCircuitScenePrivate *const d;
};
