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

    // Edits, as the user makes them on the canvas.
    ICircuitElement *placeElement(const QString &typeName, const QPointF &position);
    // Joins the terminal to another terminal, to a node, or to the node a
    // removed terminal's mark names (target is one of their items; the mark
    // goes); false when nothing was joined.
    bool connectItems(HostTerminalItem *from, QGraphicsItem *target);
    void deleteSelection();
    void rotateSelection();
    void flipSelection(bool horizontally);
    QList<ICircuitElement *> selectedElements() const;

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
    HostCircuitScenePrivate *const d;
};
