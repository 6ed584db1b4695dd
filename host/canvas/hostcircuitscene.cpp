#include "hostcircuitscene.h"

#include "hostcircuit.h"
#include "hostelementitem.h"
#include "hostelementplacement.h"
#include "hostcircuitclipboard.h"
#include "hostnetlabelitem.h"
#include "hostnode.h"
#include "hostnodeitem.h"
#include "hostremovedterminalitem.h"
#include "hostterminalitem.h"
#include "hostwireitem.h"
#include "hostwirerouter.h"

#include <icircuiteditorext.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QGraphicsPathItem>
#include <QMetaMethod>
#include <QGraphicsView>
#include <QLineEdit>
#include <QGuiApplication>
#include <QInputDialog>
#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QMimeData>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <memory>
#include <set>
#include <cmath>
#include <utility>

namespace {

const int columns = 6;
const qreal gap = 40;
const qreal looseNodeX = -60;  // nodes without terminals sit in a column on the left
const qreal looseNodeStep = 30;
const qreal grid = 10;

QPointF snapped(const QPointF &p)
{
    return QPointF(qRound(p.x() / grid) * grid, qRound(p.y() / grid) * grid);
}

// Turns or mirrors an element through its own property: a plugin's element
// keeps its rotation as quarter turns (an enumeration), the host's in degrees.
bool stepRotation(QObject *object)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty("Rotation");
    if (index < 0)
        return false;
    const QMetaProperty property = meta->property(index);
    const int value = property.read(object).toInt();
    const int next = property.isEnumType() ? (value + 1) % 4 : (value + 90) % 360;
    property.write(object, next);
    return property.read(object).toInt() == next;
}

bool toggleFlip(QObject *object, int flip)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty("Flip");
    if (index < 0)
        return false;
    const QMetaProperty property = meta->property(index);
    const int next = property.read(object).toInt() == flip ? 0 : flip;
    property.write(object, next);
    return property.read(object).toInt() == next;
}

// Elements and nodes are known only through their interfaces: their
// signals are connected by signature, found in the class's methods, not
// by the text macros, which parse and look up both ends again for each
// item a project shows.
QMetaMethod methodOf(const QMetaObject &metaObject, const char *signature)
{
    return metaObject.method(metaObject.indexOfMethod(signature));
}

} // namespace

class HostCircuitScenePrivate
{
public:
    explicit HostCircuitScenePrivate(HostCircuitScene *scene) : q(scene) {}

    HostCircuitScene *q;
    QPointer<HostCircuit> circuit;
    QHash<ICircuitElement *, HostElementItem *> elements;
    QHash<ICircuitElementNode *, HostTerminalItem *> terminals;
    QHash<HostElementItem *, QList<HostTerminalItem *>> terminalsOf;
    QHash<ICircuitNode *, HostNodeItem *> nodes;
    // Nodes without terminals sit in a column on the left, each in the
    // lowest place free. Every net of a project being read is such a node
    // for a moment: placed by its number among all nodes, the column ran
    // far below the drawing, and the scene's area (which only grows) and
    // the index built over it with it, so that each question about a spot
    // of the drawing cost a look at thousands of items.
    QHash<HostNodeItem *, int> looseSlot;
    std::set<int> freeSlots;
    int slotsTaken = 0;
    int takeSlot(HostNodeItem *item)
    {
        if (const auto held = looseSlot.constFind(item); held != looseSlot.constEnd())
            return held.value();
        int slot = slotsTaken;
        if (!freeSlots.empty())
            slot = *freeSlots.begin(), freeSlots.erase(freeSlots.begin());
        else
            ++slotsTaken;
        looseSlot.insert(item, slot);
        return slot;
    }
    void releaseSlot(HostNodeItem *item)
    {
        if (const auto held = looseSlot.find(item); held != looseSlot.end()) {
            freeSlots.insert(held.value());
            looseSlot.erase(held);
        }
    }
    // What each node's wires were drawn to, and back.
    QHash<HostNodeItem *, QList<ICircuitElementNode *>> wiredTerminals;
    QHash<ICircuitElementNode *, HostNodeItem *> wiredNode;
    // Where terminals gone from an element were connected.
    QHash<HostElementItem *, QList<HostRemovedTerminalItem *>> marksOf;
    void removeMark(HostRemovedTerminalItem *mark);

    // Row layout of the elements placed so far.
    int placedInRow = 0;
    qreal rowTop = 0;
    qreal rowHeight = 0;
    qreal cursorX = 0;

    // What the terminal items were last laid out for (they follow the
    // element's flip, rotation, caption and place); a change of anything
    // else (a terminal connected, say) is caught up with once the events of
    // the moment are done, so that connecting every terminal of a large
    // element does not lay out every terminal each time.
    struct Layout
    {
        int flip = 0;
        int rotation = 0;
        QString caption;
        QPointF position;
        bool operator==(const Layout &o) const
        {
            return flip == o.flip && rotation == o.rotation && caption == o.caption && position == o.position;
        }
    };
    QHash<HostElementItem *, Layout> layoutOf;
    QSet<HostElementItem *> pendingSync;
    bool syncQueued = false;
    static Layout layout(HostElementItem *item)
    {
        ICircuitElement *element = item->element();
        return {element->flip(), element->rotation(), element->caption(), item->pos()};
    }
    void syncPending();

    // Element, terminal and node items are the children of layer items, at
    // their kind's height. The scene keeps its top-level items in one list,
    // and an item leaving from amid it costs a search and a shift of that
    // list; after every change it also looks at each top-level item for
    // what needs repainting, so with the elements at the top an edit cost a
    // look at every element of the project. A layer holds a few dozen: the
    // scene's index finds a layer by any one of its children and then looks
    // at each of them, so in a single layer every question about a spot (a
    // click, a repaint, the clearance of a wire) went through every terminal
    // and net of the project.
    // A layer draws nothing and has no extent; the index still files it at
    // its place, so each sits where its first item went: at the origin, all
    // of them were found by any question there.
    struct Layer
    {
        qreal z = 0;
        QGraphicsItem *current = nullptr; // taking new items
        int taken = 0;                    // by current, gone ones too
    };
    static constexpr int layerSize = 64;
    Layer elementLayer{0};
    Layer terminalLayer{2};
    Layer nodeLayer{1};
    struct LayerState
    {
        int items = 0;
        bool placed = false;
    };
    QHash<QGraphicsItem *, LayerState> layerItems; // every layer
    // The layers once sat at the origin and a pixel wide, so the drawing's
    // bounds (the window's fit, every picture taken of it) reached the
    // origin: this mark keeps it so while there are layers.
    QGraphicsItem *originMark = nullptr;
    QGraphicsItem *layer(Layer &layer)
    {
        if (!originMark) {
            auto *mark = new QGraphicsRectItem; // empty: its pen's width is its extent
            mark->setFlag(QGraphicsItem::ItemHasNoContents);
            q->addItem(mark);
            originMark = mark;
        }
        if (!layer.current || layer.taken >= layerSize) {
            auto *rect = new QGraphicsRectItem; // empty and without a pen: nothing to draw, no extent
            rect->setPen(Qt::NoPen);
            rect->setFlag(QGraphicsItem::ItemHasNoContents);
            rect->setZValue(layer.z);
            q->addItem(rect);
            layer.current = rect;
            layer.taken = 0;
            layerItems.insert(rect, {});
        }
        ++layer.taken;
        ++layerItems[layer.current].items;
        return layer.current;
    }
    // The layer of item takes its place, when it has none yet.
    void placeLayer(QGraphicsItem *item)
    {
        const auto found = layerItems.find(item->parentItem());
        if (found == layerItems.end() || found->placed)
            return;
        found->placed = true;
        static_cast<QGraphicsRectItem *>(found.key())->setRect(QRectF(item->sceneBoundingRect().center(), QSizeF(0, 0)));
    }
    // An empty layer goes with its last item: an empty circuit leaves an
    // empty scene.
    void leftLayer(QGraphicsItem *layer)
    {
        const auto found = layerItems.find(layer);
        if (found == layerItems.end() || --found->items > 0)
            return;
        layerItems.erase(found);
        for (Layer *kind : {&elementLayer, &terminalLayer, &nodeLayer}) {
            if (kind->current == layer)
                kind->current = nullptr;
        }
        discard(layer);
        if (layerItems.isEmpty() && originMark)
            discard(std::exchange(originMark, nullptr));
    }

    // The scene polishes new items once the events of the moment are done,
    // and its index takes them in on a timer; until then an item removed is
    // searched for among all that wait, and those behind it shift: removing
    // the nodes of an element with many terminals searched past all its
    // terminals for each. Before items go, that queued work is done, the
    // index's by a question (which brings it up to date). Items are taken
    // out of the scene before they are deleted (discard), so an index up to
    // date has no deleted items to sweep its whole tree for afterwards.
    // A few items waiting in the index cost a removal little, while the
    // question may have the index file all of them anew (its tree grows a
    // level with the items). The queued work (nets settled among it) is
    // done each time, so that it belongs to the edit that queued it.
    int addedSinceRemoval = 0;
    static constexpr int fewAdded = 64;
    void added() { ++addedSinceRemoval; }
    void beforeRemoval()
    {
        if (addedSinceRemoval == 0)
            return;
        const bool many = addedSinceRemoval >= fewAdded;
        addedSinceRemoval = 0;
        QCoreApplication::sendPostedEvents(q, QEvent::MetaCall);
        const QList<QObject *> helpers = q->children(); // the index among them
        for (QObject *helper : helpers)
            QCoreApplication::sendPostedEvents(helper, QEvent::MetaCall);
        if (many && q->itemIndexMethod() == QGraphicsScene::BspTreeIndex)
            q->items(QRectF(QPointF(), QSizeF(1, 1)));
    }

    // An item deleted while in the scene leaves the index a note to sweep
    // its whole tree at the next change of shape: once the index is built
    // (the window builds it on a timer), clearing a circuit whose nodes
    // are laid out after each element went was quadratic. Taken out of the
    // scene first, an item leaves only its own place in the index.
    void discard(QGraphicsItem *item)
    {
        QGraphicsItem *parent = item->parentItem();
        if (item->scene() == q)
            q->removeItem(item);
        delete item;
        if (parent)
            leftLayer(parent);
    }

    int highlightKind = ICircuitEditorExt::NoItem;
    void *highlighted = nullptr;

    // A wire being drawn from a terminal: the corners clicked on the way,
    // and whether the press that started it was a click (the wire goes on
    // with the next clicks) or a drag (it ends where the button goes up).
    HostTerminalItem *wireFrom = nullptr;
    QGraphicsPathItem *wireLine = nullptr;
    QList<QPointF> corners;
    QPointF wirePress;
    bool wireByClicks = false;
    void showWire(const QPointF &to);
    void endWire();
    bool wire(HostTerminalItem *from, QGraphicsItem *target, const QList<QPointF> &corners, const QPointF &at);
    // A wire drawn without corners: the elbow from a to b, the other way
    // round or round what is in the way when that runs through a part's
    // body or another net's terminal (own are the net's terminals).
    QPolygonF clearWay(const QPointF &a, const QPointF &b, const QList<QPointF> &own) const;

    // A wire segment being dragged across itself.
    HostWireItem *dragged = nullptr;
    QPointer<HostNodeItem> draggedNet; // the dragged item goes when its net is drawn anew
    QPointF dragFrom;
    bool dragValid() const { return dragged && draggedNet && draggedNet->wireItems().contains(dragged); }
    QPointF dragOffset(const QPointF &to) const;

    // Nets whose drawing is to be brought in line with their terminals
    // once the events of the moment are done (a project read sets the
    // drawing after the terminals).
    QSet<ICircuitNode *> pendingNets;
    bool netsQueued = false;
    void queueNet(ICircuitNode *node);
    void settleNets();
    void settle(HostNode *node);
    QList<QPointF> allTerminalPoints() const;
    QList<QRectF> allBodies() const;
    // The terminals and bodies within area, found through the scene's index:
    // a net routed after one edit asks only what its wires can reach, not
    // every terminal of the project.
    HostWireRouter::Clearance clearanceIn(const QRectF &area) const;
    // Every terminal's place while a large batch of nets is settled (a
    // project read): built when first needed, dropped after the batch
    // (terminals move between batches). A few nets ask their own area each.
    std::unique_ptr<HostWireRouter::Clearance> clearance;
    bool settlingBatch = false;
    bool wholeClearance = false;
    static HostNode *hostNode(ICircuitNode *node);
    QList<QPointF> terminalPoints(ICircuitNode *node) const;
    QList<QLineF> drawnSegments(HostNode *node) const;
    // Stores the drawing on the node; labels go onto the nearest wire.
    void store(HostNode *node, const QList<QLineF> &segments, const QList<QPointF> &labels);
    // Terminal places of the elements, before a move of them.
    QHash<ICircuitElementNode *, QPointF> terminalPlaces(const QList<ICircuitElement *> &elements) const;
    // Wires follow the terminals that moved since the places were taken.
    void follow(const QHash<ICircuitElementNode *, QPointF> &before);
    bool deleteWires(const QList<HostWireItem *> &wires);
    QByteArray copied(const QList<ICircuitElement *> &chosen);
    void emitEdited(const QString &text);

    void setDangling(ICircuitElementNode *terminal);
    // grabbed is the element the press took: a drag moves it with the selection.
    void commitMoves(ICircuitElement *grabbed);
    QGraphicsItem *wireTargetAt(const QPointF &pos) const;

    // What a project read adds is taken in once the read is done: until
    // then each element has its properties set one at a time (its item
    // laid out and its words measured again for each) and each net grows
    // terminal by terminal (drawn again for each). In the order they came.
    QList<ICircuitElement *> readElements;
    QList<ICircuitNode *> readNodes;
    QSet<ICircuitElement *> elementsToTake; // of readElements, those still in the circuit
    QSet<ICircuitNode *> nodesToTake;
    void takeRead();
    void forgetRead();
    // Asked for an item amid a read: what was read so far is shown now.
    void catchUp()
    {
        if (!readElements.isEmpty() || !readNodes.isEmpty())
            takeRead();
    }

    void addElement(ICircuitElement *element);
    void showElement(ICircuitElement *element);
    void removeElement(ICircuitElement *element);
    void addNode(ICircuitNode *node);
    void showNode(ICircuitNode *node);
    void removeNode(ICircuitNode *node);
    void place(HostElementItem *item);
    void syncTerminals(HostElementItem *item);
    void elementRefreshed(HostElementItem *item);
    void placeNode(HostNodeItem *item);
    void drawNode(HostNodeItem *item, const QList<QPointF> &ends, const QPointF &stub);
    void redrawNode(HostNodeItem *item);
    QList<QRectF> partsNear(HostNodeItem *net) const;
    void placeNodesOf(HostElementItem *item);
    void removeAll();
    void dropEverything();
    void unwire(HostNodeItem *item);
    QGraphicsItem *itemFor(int kind, void *what) const;
    void mark(bool on);
};

void HostCircuitScenePrivate::takeRead()
{
    const QList<ICircuitElement *> readElementOrder = std::exchange(readElements, {});
    const QList<ICircuitNode *> readNodeOrder = std::exchange(readNodes, {});
    const QSet<ICircuitElement *> elementsLeft = std::exchange(elementsToTake, {});
    const QSet<ICircuitNode *> nodesLeft = std::exchange(nodesToTake, {});
    // Elements first: a node is placed once, with all its terminals shown.
    for (ICircuitElement *element : readElementOrder) {
        if (elementsLeft.contains(element) && !elements.contains(element))
            showElement(element);
    }
    for (ICircuitNode *node : readNodeOrder) {
        if (nodesLeft.contains(node) && !nodes.contains(node))
            showNode(node);
    }
}

void HostCircuitScenePrivate::forgetRead()
{
    readElements.clear();
    readNodes.clear();
    elementsToTake.clear();
    nodesToTake.clear();
}

void HostCircuitScenePrivate::addElement(ICircuitElement *element)
{
    if (!element || elements.contains(element))
        return;
    if (circuit && circuit->isReading()) {
        if (!elementsToTake.contains(element)) {
            elementsToTake.insert(element);
            readElements.append(element);
        }
        return;
    }
    showElement(element);
}

void HostCircuitScenePrivate::showElement(ICircuitElement *element)
{
    auto *item = new HostElementItem(element, layer(elementLayer));
    elements.insert(element, item);
    added();
    place(item);
    placeLayer(item);
    syncTerminals(item);
    if (QObject *object = element->containerObject()) {
        // The element is known only through its interface.
        static const QMetaMethod refresh = methodOf(HostElementItem::staticMetaObject, "refresh()");
        if (const int changed = object->metaObject()->indexOfSignal("elementChanged()"); changed >= 0)
            QObject::connect(object, object->metaObject()->method(changed), item, refresh);
    }
    QObject::connect(item, &HostElementItem::refreshed, q, [this, item] { elementRefreshed(item); });
    QObject::connect(item, &HostElementItem::moved, q, [this, item] { elementRefreshed(item); });
    placeNodesOf(item);
    if (highlightKind == ICircuitEditorExt::ElementItem && highlighted == element)
        item->setHighlighted(true);
}

// The element may already be gone (deleted behind the circuit's back): only
// its address is used here.
void HostCircuitScenePrivate::removeElement(ICircuitElement *element)
{
    if (elementsToTake.remove(element))
        return;
    HostElementItem *item = elements.take(element);
    if (!item)
        return;
    beforeRemoval();
    layoutOf.remove(item);
    pendingSync.remove(item);
    for (HostRemovedTerminalItem *mark : marksOf.take(item))
        discard(mark);
    const QList<HostTerminalItem *> items = terminalsOf.take(item);
    // A node may have lost these terminals without a notice of its own.
    QList<HostNodeItem *> touched;
    QSet<HostNodeItem *> seen;
    for (HostTerminalItem *t : items) {
        if (t == wireFrom)
            endWire();
        HostNodeItem *nodeItem = wiredNode.value(t->terminal());
        if (nodeItem && !seen.contains(nodeItem)) {
            seen.insert(nodeItem);
            touched.append(nodeItem);
        }
        if (highlightKind == ICircuitEditorExt::ElementNodeItem && highlighted == t->terminal())
            highlighted = nullptr;
        terminals.remove(t->terminal());
        discard(t);
    }
    if (highlightKind == ICircuitEditorExt::ElementItem && highlighted == element)
        highlighted = nullptr;
    discard(item);
    if (elements.isEmpty()) {
        placedInRow = 0;
        rowTop = rowHeight = cursorX = 0;
    }
    for (HostNodeItem *nodeItem : std::as_const(touched))
        placeNode(nodeItem);
}

void HostCircuitScenePrivate::addNode(ICircuitNode *node)
{
    if (!node || nodes.contains(node))
        return;
    if (circuit && circuit->isReading()) {
        if (!nodesToTake.contains(node)) {
            nodesToTake.insert(node);
            readNodes.append(node);
        }
        return;
    }
    showNode(node);
}

void HostCircuitScenePrivate::showNode(ICircuitNode *node)
{
    auto *item = new HostNodeItem(node, layer(nodeLayer));
    nodes.insert(node, item);
    added();
    if (QObject *object = node->containerObject()) {
        static const QMetaMethod refresh = methodOf(HostNodeItem::staticMetaObject, "refresh()");
        if (const int changed = object->metaObject()->indexOfSignal("nodeChanged()"); changed >= 0)
            QObject::connect(object, object->metaObject()->method(changed), item, refresh);
    }
    QObject::connect(item, &HostNodeItem::refreshed, q, [this, item] { placeNode(item); });
    if (HostNode *host = hostNode(node))
        QObject::connect(host, &HostNode::drawingChanged, item, [this, item] { redrawNode(item); });
    placeNode(item);
    if (highlightKind == ICircuitEditorExt::NodeItem && highlighted == node)
        item->setHighlighted(true);
}

void HostCircuitScenePrivate::removeNode(ICircuitNode *node)
{
    if (nodesToTake.remove(node))
        return;
    HostNodeItem *item = nodes.take(node);
    if (!item)
        return;
    beforeRemoval();
    releaseSlot(item);
    unwire(item);
    if (highlightKind == ICircuitEditorExt::NodeItem && highlighted == node)
        highlighted = nullptr;
    discard(item);
}

void HostCircuitScenePrivate::place(HostElementItem *item)
{
    if (HostElementPlacement::isPlaced(item->element())) {
        item->setPos(HostElementPlacement::position(item->element()));
        return;
    }
    if (placedInRow == columns) {
        rowTop += rowHeight + gap;
        rowHeight = 0;
        cursorX = 0;
        placedInRow = 0;
    }
    const QRectF bounds = item->boundingRect();
    item->setPos(cursorX - bounds.left(), rowTop - bounds.top());
    // Kept, so the element stays where it was shown and is saved there.
    HostElementPlacement::setPosition(item->element(), item->pos());
    cursorX += bounds.width() + gap;
    rowHeight = qMax(rowHeight, bounds.height());
    ++placedInRow;
}

// Terminal items follow the element's terminals: made for new ones, dropped
// for those gone, moved with the element's symbol (a flip moves them).
void HostCircuitScenePrivate::syncTerminals(HostElementItem *item)
{
    ICircuitElement *element = item->element();
    layoutOf.insert(item, layout(item));
    QList<ICircuitElementNode *> current;
    QSet<ICircuitElementNode *> present;
    const QStringList names = element->elementNodeNames();
    for (const QString &name : names) {
        if (ICircuitElementNode *t = element->elementNode(name)) {
            current.append(t);
            present.insert(t);
        }
    }
    QList<HostTerminalItem *> &items = terminalsOf[item];
    for (int i = items.size() - 1; i >= 0; --i) {
        HostTerminalItem *t = items.at(i);
        if (present.contains(t->terminal()))
            continue;
        beforeRemoval();
        terminals.remove(t->terminal());
        items.removeAt(i);
        discard(t);
    }
    for (ICircuitElementNode *t : std::as_const(current)) {
        HostTerminalItem *terminalItem = terminals.value(t);
        if (!terminalItem) {
            terminalItem = new HostTerminalItem(t, layer(terminalLayer));
            terminals.insert(t, terminalItem);
            items.append(terminalItem);
            added();
            if (highlightKind == ICircuitEditorExt::ElementNodeItem && highlighted == t)
                terminalItem->setHighlighted(true);
        } else {
            terminalItem->refresh();
        }
        terminalItem->setPos(item->pos() + item->terminalOffset(terminalItem->symbolPosition()));
        placeLayer(terminalItem);
        setDangling(t);
    }
    for (HostRemovedTerminalItem *mark : marksOf.value(item))
        mark->setPos(item->pos() + item->terminalOffset(mark->symbolPosition()));
}

void HostCircuitScenePrivate::removeMark(HostRemovedTerminalItem *mark)
{
    for (auto it = marksOf.begin(); it != marksOf.end(); ++it) {
        if (it->removeAll(mark) > 0) {
            if (it->isEmpty())
                marksOf.erase(it);
            break;
        }
    }
    beforeRemoval();
    discard(mark);
}

void HostCircuitScenePrivate::setDangling(ICircuitElementNode *terminal)
{
    if (HostTerminalItem *t = terminals.value(terminal))
        t->setDangling(!circuit || !circuit->nodeOf(terminal));
}

void HostCircuitScenePrivate::elementRefreshed(HostElementItem *item)
{
    const auto known = layoutOf.constFind(item);
    if (known == layoutOf.constEnd() || !(known.value() == layout(item))) {
        pendingSync.remove(item);
        syncTerminals(item);
        placeNodesOf(item);
        return;
    }
    pendingSync.insert(item);
    if (syncQueued)
        return;
    syncQueued = true;
    QMetaObject::invokeMethod(q, [this] { syncPending(); }, Qt::QueuedConnection);
}

void HostCircuitScenePrivate::syncPending()
{
    syncQueued = false;
    const QSet<HostElementItem *> items = std::exchange(pendingSync, {});
    for (HostElementItem *item : items) {
        syncTerminals(item);
        placeNodesOf(item);
    }
}

// The node's wires as it keeps them, its terminals where they are now; a
// lone terminal gets a short stub pointing away from its element. The
// drawing is brought in line with the terminals afterwards (settleNets).
void HostCircuitScenePrivate::placeNode(HostNodeItem *item)
{
    ICircuitNode *node = item->node();
    const QList<ICircuitElementNode *> before = wiredTerminals.value(item);
    unwire(item);
    QList<QPointF> ends;
    QPointF stub;
    QList<ICircuitElementNode *> &wired = wiredTerminals[item];
    const int count = node->elementNodeCount();
    for (int i = 0; i < count; ++i) {
        ICircuitElementNode *terminal = node->elementNode(i);
        HostTerminalItem *t = terminals.value(terminal);
        if (!t)
            continue;
        ends.append(t->scenePos());
        HostElementItem *owner = terminal->hasElement() ? elements.value(terminal->element()) : nullptr;
        stub = owner ? t->scenePos() - owner->pos() : t->symbolPosition();
        wired.append(terminal);
        wiredNode.insert(terminal, item);
        t->setDangling(false);
    }
    if (!before.isEmpty()) {
        const QSet<ICircuitElementNode *> still(wired.cbegin(), wired.cend());
        for (ICircuitElementNode *terminal : before) {
            if (!still.contains(terminal))
                setDangling(terminal);
        }
    }
    drawNode(item, ends, stub);
    queueNet(node);
}

void HostCircuitScenePrivate::drawNode(HostNodeItem *item, const QList<QPointF> &ends, const QPointF &stub)
{
    HostNode *host = hostNode(item->node());
    const QList<QPointF> labels = host ? host->labels() : QList<QPointF>();
    // Split where the edits look for them (drawnSegments).
    const QList<QLineF> segments = host ? HostWireRouter::segments(host->wires(), ends + labels) : QList<QLineF>();
    QPointF anchor;
    QPointF tip;
    const bool loose = ends.isEmpty() && segments.isEmpty();
    if (!loose)
        releaseSlot(item);
    if (loose) {
        anchor = tip = QPointF(looseNodeX, looseNodeStep * takeSlot(item));
    } else if (ends.size() == 1 && segments.isEmpty()) {
        anchor = ends.first();
        // Straight out of the element, along its longer axis.
        const QPointF out = std::abs(stub.x()) >= std::abs(stub.y()) ? QPointF(stub.x() < 0 ? -1 : 1, 0)
                                                                      : QPointF(0, stub.y() < 0 ? -1 : 1);
        tip = anchor + (stub.isNull() ? QPointF(0, 20) : out * 20);
    } else if (!segments.isEmpty()) {
        anchor = tip = segments.first().center();
    } else {
        anchor = tip = ends.first();
    }
    item->setDrawing(segments, HostWireRouter::junctions(segments), labels, ends, anchor, tip,
                     labels.isEmpty() ? partsNear(item) : QList<QRectF>());
    // Not by a loose node: every new net is one for a moment, in the
    // column's first place.
    if (!loose)
        placeLayer(item);
}

// What a net's name keeps clear of: the symbols, names and values of the
// parts on the net (of its first few terminals: a net of thousands would
// cost each terminal added the whole net).
QList<QRectF> HostCircuitScenePrivate::partsNear(HostNodeItem *net) const
{
    const int most = 32;
    QList<QRectF> rects;
    QSet<HostElementItem *> seen;
    const QList<ICircuitElementNode *> wired = wiredTerminals.value(net);
    for (int i = 0; i < wired.size() && i < most; ++i) {
        ICircuitElementNode *terminal = wired.at(i);
        HostElementItem *owner = terminal->hasElement() ? elements.value(terminal->element()) : nullptr;
        if (!owner || seen.contains(owner))
            continue;
        seen.insert(owner);
        const QPointF at = owner->pos();
        rects.append(owner->bodyRect().translated(at));
        for (const QRectF &r : {owner->captionRect(), owner->valueRect()}) {
            if (!r.isNull())
                rects.append(r.translated(at));
        }
        for (const QRectF &r : owner->terminalLabelRects())
            rects.append(r.translated(at));
    }
    return rects;
}

void HostCircuitScenePrivate::redrawNode(HostNodeItem *item)
{
    QList<QPointF> ends;
    QPointF stub;
    for (ICircuitElementNode *terminal : wiredTerminals.value(item)) {
        if (HostTerminalItem *t = terminals.value(terminal)) {
            ends.append(t->scenePos());
            HostElementItem *owner = terminal->hasElement() ? elements.value(terminal->element()) : nullptr;
            stub = owner ? t->scenePos() - owner->pos() : t->symbolPosition();
        }
    }
    drawNode(item, ends, stub);
}

HostNode *HostCircuitScenePrivate::hostNode(ICircuitNode *node)
{
    return node ? qobject_cast<HostNode *>(node->containerObject()) : nullptr;
}

QList<QPointF> HostCircuitScenePrivate::terminalPoints(ICircuitNode *node) const
{
    QList<QPointF> points;
    const int count = node ? node->elementNodeCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (HostTerminalItem *t = terminals.value(node->elementNode(i)))
            points.append(t->scenePos());
    }
    return points;
}

QList<QLineF> HostCircuitScenePrivate::drawnSegments(HostNode *node) const
{
    return HostWireRouter::segments(node->wires(), terminalPoints(node) + node->labels());
}

void HostCircuitScenePrivate::store(HostNode *node, const QList<QLineF> &segments, const QList<QPointF> &labels)
{
    const QList<QPointF> ends = terminalPoints(node);
    QList<QPointF> kept;
    for (const QPointF &label : labels) {
        if (segments.isEmpty())
            break;
        const QPointF on = HostWireRouter::nearestPoint(segments, label);
        if (std::none_of(kept.cbegin(), kept.cend(), [&](const QPointF &k) { return HostWireRouter::samePoint(k, on); }))
            kept.append(on);
    }
    node->setWires(HostWireRouter::wires(HostWireRouter::normalized(segments, ends + kept), ends));
    node->setLabels(kept);
}

void HostCircuitScenePrivate::queueNet(ICircuitNode *node)
{
    pendingNets.insert(node);
    if (netsQueued)
        return;
    netsQueued = true;
    QMetaObject::invokeMethod(q, [this] { settleNets(); }, Qt::QueuedConnection);
}

void HostCircuitScenePrivate::settleNets()
{
    netsQueued = false;
    const QSet<ICircuitNode *> pending = std::exchange(pendingNets, {});
    // Past a few nets, one look at every terminal costs less than a look
    // around each net.
    const int fewNets = 32;
    settlingBatch = true;
    wholeClearance = pending.size() > fewNets;
    for (ICircuitNode *node : pending) {
        // Only nodes still shown: one may have gone since.
        if (nodes.contains(node))
            settle(hostNode(node));
    }
    settlingBatch = false;
    wholeClearance = false;
    clearance.reset();
}

QList<QPointF> HostCircuitScenePrivate::allTerminalPoints() const
{
    QList<QPointF> points;
    points.reserve(terminals.size());
    for (const HostTerminalItem *t : terminals)
        points.append(t->scenePos());
    return points;
}

QList<QRectF> HostCircuitScenePrivate::allBodies() const
{
    QList<QRectF> bodies;
    bodies.reserve(elements.size());
    for (const HostElementItem *item : elements)
        bodies.append(item->keepOutRect().translated(item->pos()));
    return bodies;
}

HostWireRouter::Clearance HostCircuitScenePrivate::clearanceIn(const QRectF &area) const
{
    QList<QPointF> points;
    QList<QRectF> bodies;
    // A terminal's and a body's keep-out lie within their items' bounds.
    const QList<QGraphicsItem *> near = q->items(area, Qt::IntersectsItemBoundingRect);
    for (QGraphicsItem *item : near) {
        if (item->type() == HostTerminalItem::Type)
            points.append(item->scenePos());
        else if (item->type() == HostElementItem::Type)
            bodies.append(static_cast<HostElementItem *>(item)->keepOutRect().translated(item->pos()));
    }
    return HostWireRouter::Clearance(points, bodies);
}

// Wires that lead to no terminal of the net (its element went, or the
// terminal joined another net) go back to where they branch off; terminals
// the drawing does not reach are wired to it (a project saved without
// wires, a node named in the property editor).
void HostCircuitScenePrivate::settle(HostNode *node)
{
    if (!node)
        return;
    const QList<QPointF> ends = terminalPoints(node);
    const QList<QPointF> labels = node->labels();
    QList<QLineF> segments = HostWireRouter::prune(drawnSegments(node), ends + labels);
    // A piece of wire that holds neither a terminal nor a label shows nothing.
    QList<QLineF> kept;
    for (const QList<int> &group : HostWireRouter::groups(segments)) {
        const auto holds = [&](const QPointF &p) {
            return std::any_of(group.cbegin(), group.cend(),
                               [&](int i) { return HostWireRouter::touches(segments.at(i), p); });
        };
        if (std::any_of(ends.cbegin(), ends.cend(), holds) || std::any_of(labels.cbegin(), labels.cend(), holds)) {
            for (int i : group)
                kept.append(segments.at(i));
        }
    }
    if (ends.size() >= 2 || !kept.isEmpty()) {
        // A drawing that reaches every terminal needs no clearance: most
        // nets after an edit of a value or an undo.
        const QRectF reach = HostWireRouter::routeReach(kept, ends);
        std::unique_ptr<HostWireRouter::Clearance> own;
        if (!reach.isNull() && !clearance) {
            if (settlingBatch && wholeClearance)
                clearance = std::make_unique<HostWireRouter::Clearance>(allTerminalPoints(), allBodies());
            else
                own = std::make_unique<HostWireRouter::Clearance>(clearanceIn(reach));
        }
        kept = HostWireRouter::route(kept, ends, own ? own.get() : clearance.get());
    }
    store(node, kept, labels);
}

QHash<ICircuitElementNode *, QPointF> HostCircuitScenePrivate::terminalPlaces(const QList<ICircuitElement *> &list) const
{
    QHash<ICircuitElementNode *, QPointF> places;
    for (ICircuitElement *element : list) {
        HostElementItem *item = elements.value(element);
        for (HostTerminalItem *t : terminalsOf.value(item))
            places.insert(t->terminal(), t->scenePos());
    }
    return places;
}

void HostCircuitScenePrivate::follow(const QHash<ICircuitElementNode *, QPointF> &before)
{
    if (!circuit)
        return;
    QHash<HostNode *, QList<QPair<QPointF, QPointF>>> moves;
    QList<HostNode *> order;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        HostTerminalItem *t = terminals.value(it.key());
        HostNode *node = hostNode(circuit->nodeOf(it.key()));
        if (!t || !node || HostWireRouter::samePoint(t->scenePos(), it.value()))
            continue;
        if (!moves.contains(node))
            order.append(node);
        moves[node].append({it.value(), t->scenePos()});
    }
    for (HostNode *node : std::as_const(order)) {
        QList<QPointF> was;
        for (ICircuitElementNode *terminal : node->elementNodes()) {
            if (HostTerminalItem *t = terminals.value(terminal))
                was.append(before.value(terminal, t->scenePos()));
        }
        const QList<QPointF> labels = node->labels();
        const QList<QLineF> segments = HostWireRouter::segments(node->wires(), was + labels);
        store(node, HostWireRouter::follow(segments, moves.value(node), was), labels);
    }
}

void HostCircuitScenePrivate::emitEdited(const QString &text)
{
    settleNets();
    emit q->edited(text);
}

void HostCircuitScenePrivate::placeNodesOf(HostElementItem *item)
{
    for (HostTerminalItem *t : terminalsOf.value(item)) {
        if (!circuit)
            return;
        if (HostNodeItem *nodeItem = nodes.value(circuit->nodeOf(t->terminal())))
            placeNode(nodeItem);
    }
}

void HostCircuitScenePrivate::unwire(HostNodeItem *item)
{
    const QList<ICircuitElementNode *> wired = wiredTerminals.take(item);
    for (ICircuitElementNode *terminal : wired) {
        if (wiredNode.value(terminal) == item)
            wiredNode.remove(terminal);
    }
}

void HostCircuitScenePrivate::removeAll()
{
    forgetRead();
    const QList<ICircuitNode *> nodeKeys = nodes.keys();
    for (ICircuitNode *node : nodeKeys)
        removeNode(node);
    const QList<ICircuitElement *> elementKeys = elements.keys();
    for (ICircuitElement *element : elementKeys)
        removeElement(element);
}

// The circuit is being emptied: everything this canvas shows goes at once.
// Item by item, each element's nodes were laid out anew and its terminals
// restyled just before they went too, and the index searched its list of
// moved items for each one that went. Items others put into the scene are
// theirs: they stay.
void HostCircuitScenePrivate::dropEverything()
{
    // In stacking order: added back in it, they keep it among themselves.
    QList<QGraphicsItem *> others;
    const QList<QGraphicsItem *> all = q->items(Qt::AscendingOrder);
    for (QGraphicsItem *item : all) {
        if (item->parentItem() || layerItems.contains(item) || item == originMark || item == wireLine
            || item->type() == HostElementItem::Type || item->type() == HostRemovedTerminalItem::Type) {
            continue;
        }
        others.append(item);
    }
    for (QGraphicsItem *item : std::as_const(others))
        q->removeItem(item);
    if (itemFor(highlightKind, highlighted)) // one not shown yet stays marked for when it comes
        highlighted = nullptr;
    wireFrom = nullptr;
    wireLine = nullptr;
    corners.clear();
    dragged = nullptr;
    pendingNets.clear();
    forgetRead();
    // Items the scene has yet to polish are each searched for in its queue
    // when they go: all of a placement not yet shown cost the square of
    // their number. Polished first, they go at once (the index is emptied
    // before anything goes, so it need not catch up).
    QCoreApplication::sendPostedEvents(q, QEvent::MetaCall);
    originMark = nullptr;
    elementLayer.current = nullptr;
    terminalLayer.current = nullptr;
    nodeLayer.current = nullptr;
    layerItems.clear();
    elements.clear();
    terminals.clear();
    terminalsOf.clear();
    nodes.clear();
    looseSlot.clear();
    freeSlots.clear();
    slotsTaken = 0;
    wiredTerminals.clear();
    wiredNode.clear();
    marksOf.clear();
    layoutOf.clear();
    pendingSync.clear();
    addedSinceRemoval = 0;
    placedInRow = 0;
    rowTop = rowHeight = cursorX = 0;
    q->clear(); // the index emptied first, then every item from the front
    for (QGraphicsItem *item : std::as_const(others))
        q->addItem(item);
}

QGraphicsItem *HostCircuitScenePrivate::itemFor(int kind, void *what) const
{
    if (!what)
        return nullptr;
    switch (kind) {
    case ICircuitEditorExt::ElementItem:
        return elements.value(static_cast<ICircuitElement *>(what));
    case ICircuitEditorExt::ElementNodeItem:
        return terminals.value(static_cast<ICircuitElementNode *>(what));
    case ICircuitEditorExt::NodeItem:
        return nodes.value(static_cast<ICircuitNode *>(what));
    default:
        return nullptr;
    }
}

void HostCircuitScenePrivate::mark(bool on)
{
    QGraphicsItem *item = itemFor(highlightKind, highlighted);
    if (auto *e = qgraphicsitem_cast<HostElementItem *>(item))
        e->setHighlighted(on);
    else if (auto *t = qgraphicsitem_cast<HostTerminalItem *>(item))
        t->setHighlighted(on);
    else if (auto *n = qgraphicsitem_cast<HostNodeItem *>(item))
        n->setHighlighted(on);
}

// Elements the user dragged keep their new place. Only those a drag moves
// are looked at, not every element of the project.
void HostCircuitScenePrivate::commitMoves(ICircuitElement *grabbed)
{
    QList<QGraphicsItem *> moving = q->selectedItems();
    if (HostElementItem *item = elements.value(grabbed); item && !moving.contains(item))
        moving.append(item);
    bool moved = false;
    for (QGraphicsItem *item : std::as_const(moving)) {
        if (item->type() != HostElementItem::Type)
            continue;
        ICircuitElement *element = static_cast<HostElementItem *>(item)->element();
        const QPointF at = item->pos();
        if (elements.value(element) != item || HostElementPlacement::position(element) == at)
            continue;
        HostElementPlacement::setPosition(element, at);
        moved = true;
    }
    if (moved)
        emitEdited(HostCircuitScene::tr("Move"));
}

QGraphicsItem *HostCircuitScenePrivate::wireTargetAt(const QPointF &pos) const
{
    const QList<QGraphicsItem *> found = q->items(pos);
    for (QGraphicsItem *item : found) {
        if (item == wireFrom || item == wireLine)
            continue;
        if (item->type() == HostTerminalItem::Type || item->type() == HostNodeItem::Type
            || item->type() == HostRemovedTerminalItem::Type || item->type() == HostWireItem::Type)
            return item;
    }
    return nullptr;
}

void HostCircuitScenePrivate::showWire(const QPointF &to)
{
    if (!wireFrom || !wireLine)
        return;
    const QPolygonF path = HostWireRouter::path(QList<QPointF>{wireFrom->scenePos()} + corners + QList<QPointF>{to});
    QPainterPath drawn;
    drawn.addPolygon(path);
    wireLine->setPath(drawn);
}

void HostCircuitScenePrivate::endWire()
{
    if (wireLine)
        discard(wireLine);
    wireLine = nullptr;
    wireFrom = nullptr;
    corners.clear();
    wireByClicks = false;
}

// Joins the terminal to the target's net in the model, then draws the wire
// the user made into the joined net's drawing, with the drawings of the
// nets it joined (a merge keeps only one of their nodes).
bool HostCircuitScenePrivate::wire(HostTerminalItem *from, QGraphicsItem *target, const QList<QPointF> &through,
                                   const QPointF &at)
{
    if (!circuit || !from || !target || from == target || terminals.value(from->terminal()) != from)
        return false;
    QList<QPolygonF> wires;
    QList<QPointF> labels;
    const auto keep = [&](ICircuitNode *node) {
        if (HostNode *host = hostNode(node)) {
            wires += host->wires();
            labels += host->labels();
        }
    };
    ICircuitElementNode *terminal = from->terminal();
    ICircuitNode *own = circuit->nodeOf(terminal);
    keep(own);
    // Onto a net: its name stays, as its labels say.
    const auto join = [&](ICircuitNode *node) -> ICircuitNode * {
        if (own == node)
            return node;
        if (own && node->elementNodeCount() > 0)
            return circuit->connectTerminals(node->elementNode(0), terminal);
        return circuit->connectTerminal(terminal, node->nodeName());
    };
    ICircuitNode *joined = nullptr;
    QPointF end;
    if (target->type() == HostTerminalItem::Type) {
        ICircuitElementNode *other = static_cast<HostTerminalItem *>(target)->terminal();
        if (terminals.value(other) != target)
            return false;
        ICircuitNode *theirs = circuit->nodeOf(other);
        keep(theirs);
        end = target->scenePos();
        HostNode *ownHost = hostNode(own);
        HostNode *theirHost = hostNode(theirs);
        const bool theirsNamed = theirHost && !theirHost->labels().isEmpty() && !(ownHost && !ownHost->labels().isEmpty());
        joined = theirsNamed ? circuit->connectTerminals(other, terminal) : circuit->connectTerminals(terminal, other);
    } else if (target->type() == HostNodeItem::Type || target->type() == HostWireItem::Type) {
        const bool onWire = target->type() == HostWireItem::Type;
        HostNodeItem *item = onWire ? static_cast<HostWireItem *>(target)->net() : static_cast<HostNodeItem *>(target);
        if (nodes.value(item->node()) != item)
            return false;
        keep(item->node());
        if (onWire)
            end = HostWireRouter::nearestPoint({static_cast<HostWireItem *>(target)->segment()}, snapped(at));
        else
            end = item->segments().isEmpty() ? item->anchor() : HostWireRouter::nearestPoint(item->segments(), at);
        joined = join(item->node());
    } else if (target->type() == HostRemovedTerminalItem::Type) {
        auto *mark = static_cast<HostRemovedTerminalItem *>(target);
        end = mark->scenePos();
        joined = circuit->connectTerminal(terminal, mark->node());
        if (joined)
            removeMark(mark);
    }
    if (!joined)
        return false;
    if (HostNode *host = hostNode(joined)) {
        const QPolygonF drawn = through.isEmpty() ? clearWay(from->scenePos(), end, terminalPoints(joined))
                                                  : HostWireRouter::path(QList<QPointF>{from->scenePos()} + through + QList<QPointF>{end});
        wires += host->wires();
        wires.append(drawn);
        labels += host->labels();
        store(host, HostWireRouter::segments(wires), labels);
        settle(host);
    }
    return true;
}

QPolygonF HostCircuitScenePrivate::clearWay(const QPointF &a, const QPointF &b, const QList<QPointF> &own) const
{
    const QPolygonF elbow = HostWireRouter::elbow(a, b);
    // Only what lies near: the search keeps within a margin of the two ends.
    const qreal margin = 150;
    const QRectF area = QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin);
    const HostWireRouter::Clearance clearance = clearanceIn(area);
    const QList<QPointF> allowed = own + QList<QPointF>{a, b};
    const auto blocked = [&](const QPolygonF &way) {
        for (int i = 1; i < way.size(); ++i) {
            if (clearance.blocks(QLineF(way.at(i - 1), way.at(i)), allowed))
                return true;
        }
        return false;
    };
    if (!blocked(elbow))
        return elbow;
    QPolygonF other = HostWireRouter::elbow(b, a);
    std::reverse(other.begin(), other.end());
    if (!blocked(other))
        return other;
    const QPolygonF round = HostWireRouter::search(a, b, allowed, clearance);
    return round.isEmpty() ? elbow : round;
}

QByteArray HostCircuitScenePrivate::copied(const QList<ICircuitElement *> &chosen)
{
    if (!circuit || chosen.isEmpty())
        return {};
    settleNets();
    QHash<ICircuitElementNode *, QPointF> places;
    for (ICircuitElement *element : chosen) {
        for (HostTerminalItem *t : terminalsOf.value(elements.value(element))) {
            ICircuitNode *node = circuit->nodeOf(t->terminal());
            const int count = node ? node->elementNodeCount() : 0;
            for (int i = 0; i < count; ++i) {
                if (HostTerminalItem *other = terminals.value(node->elementNode(i)))
                    places.insert(other->terminal(), other->scenePos());
            }
        }
    }
    return HostCircuitClipboard::copy(circuit, chosen, places);
}

QPointF HostCircuitScenePrivate::dragOffset(const QPointF &to) const
{
    const QPointF by = snapped(to - dragFrom);
    return dragged->isHorizontal() ? QPointF(0, by.y()) : QPointF(by.x(), 0);
}

// Takes the segments out of their nets' drawings. Where that leaves a
// net's terminals in pieces, the pieces without a label get nets of their
// own (the net keeps its name on its labelled pieces, or its largest one).
bool HostCircuitScenePrivate::deleteWires(const QList<HostWireItem *> &wires)
{
    if (!circuit)
        return false;
    QHash<HostNodeItem *, QList<QLineF>> cut;
    QList<HostNodeItem *> order;
    for (HostWireItem *w : wires) {
        if (nodes.value(w->net()->node()) != w->net())
            continue;
        if (!cut.contains(w->net()))
            order.append(w->net());
        cut[w->net()].append(w->segment());
    }
    bool changed = false;
    for (HostNodeItem *item : std::as_const(order)) {
        HostNode *node = hostNode(item->node());
        if (!node)
            continue;
        const QList<QLineF> gone = cut.value(item);
        QList<QLineF> rest;
        for (const QLineF &s : drawnSegments(node)) {
            const bool cutOff = std::any_of(gone.cbegin(), gone.cend(), [&](const QLineF &g) {
                return (HostWireRouter::samePoint(g.p1(), s.p1()) && HostWireRouter::samePoint(g.p2(), s.p2()))
                    || (HostWireRouter::samePoint(g.p1(), s.p2()) && HostWireRouter::samePoint(g.p2(), s.p1()));
            });
            if (!cutOff)
                rest.append(s);
        }
        changed = true;
        struct Piece
        {
            QList<QLineF> segments;
            QList<ICircuitElementNode *> terminals;
            bool labelled = false;
        };
        QList<Piece> pieces;
        QSet<ICircuitElementNode *> placed;
        const QList<QPointF> labels = node->labels();
        const QList<ICircuitElementNode *> all = node->elementNodes();
        for (const QList<int> &group : HostWireRouter::groups(rest)) {
            Piece piece;
            for (int i : group)
                piece.segments.append(rest.at(i));
            const auto holds = [&](const QPointF &p) {
                return std::any_of(piece.segments.cbegin(), piece.segments.cend(),
                                   [&](const QLineF &s) { return HostWireRouter::touches(s, p); });
            };
            for (ICircuitElementNode *t : all) {
                HostTerminalItem *ti = terminals.value(t);
                if (ti && !placed.contains(t) && holds(ti->scenePos())) {
                    piece.terminals.append(t);
                    placed.insert(t);
                }
            }
            piece.labelled = std::any_of(labels.cbegin(), labels.cend(), holds);
            pieces.append(piece);
        }
        for (ICircuitElementNode *t : all) {
            if (!placed.contains(t))
                pieces.append(Piece{{}, {t}, false});
        }
        QList<int> holding;
        for (int i = 0; i < pieces.size(); ++i) {
            if (!pieces.at(i).terminals.isEmpty())
                holding.append(i);
        }
        QSet<int> staying;
        for (int i : std::as_const(holding)) {
            if (pieces.at(i).labelled)
                staying.insert(i);
        }
        if (staying.isEmpty() && !holding.isEmpty()) {
            int largest = holding.first();
            for (int i : std::as_const(holding)) {
                if (pieces.at(i).terminals.size() > pieces.at(largest).terminals.size())
                    largest = i;
            }
            staying.insert(largest);
        }
        QList<QLineF> kept;
        for (int i = 0; i < pieces.size(); ++i) {
            const Piece &piece = pieces.at(i);
            if (staying.contains(i) || piece.terminals.isEmpty()) {
                kept += piece.segments;
                continue;
            }
            HostNode *apart = hostNode(circuit->splitNode(piece.terminals));
            if (!apart) {
                kept += piece.segments;
                continue;
            }
            store(apart, piece.segments, {});
            settle(apart);
        }
        store(node, kept, labels);
        settle(node);
    }
    return changed;
}

HostCircuitScene::HostCircuitScene(QObject *parent)
    : QGraphicsScene(parent)
    , d(new HostCircuitScenePrivate(this))
{
}

HostCircuitScene::~HostCircuitScene()
{
    // Items first: their connections to elements and nodes go with them.
    clear();
    delete d;
}

void HostCircuitScene::setCircuit(HostCircuit *circuit)
{
    if (circuit == d->circuit)
        return;
    if (d->circuit)
        disconnect(d->circuit, nullptr, this, nullptr);
    d->removeAll();
    d->circuit = circuit;
    if (!circuit)
        return;
    for (int i = 0; i < circuit->elementCount(); ++i)
        d->addElement(circuit->element(i));
    for (int i = 0; i < circuit->nodeCount(); ++i)
        d->addNode(circuit->node(i));
    connect(circuit, &HostCircuit::aboutToClear, this, [this] { d->dropEverything(); });
    connect(circuit, &HostCircuit::readFinished, this, [this] { d->takeRead(); });
    connect(circuit, &HostCircuit::elementAdded, this, [this](ICircuitElement *e) { d->addElement(e); });
    connect(circuit, &HostCircuit::elementRemoved, this, [this](ICircuitElement *e) { d->removeElement(e); });
    connect(circuit, &HostCircuit::nodeAdded, this, [this](ICircuitNode *n) { d->addNode(n); });
    connect(circuit, &HostCircuit::nodeRemoved, this, [this](ICircuitNode *n) { d->removeNode(n); });
    connect(circuit, &HostCircuit::elementCaptionChanged, this, [this](ICircuitElement *e) {
        if (HostElementItem *item = d->elements.value(e))
            item->refresh();
    });
}

HostCircuit *HostCircuitScene::circuit() const
{
    return d->circuit;
}

HostElementItem *HostCircuitScene::elementItem(ICircuitElement *element) const
{
    d->catchUp();
    return d->elements.value(element);
}

HostTerminalItem *HostCircuitScene::terminalItem(ICircuitElementNode *terminal) const
{
    d->catchUp();
    return d->terminals.value(terminal);
}

HostNodeItem *HostCircuitScene::nodeItem(ICircuitNode *node) const
{
    d->catchUp();
    return d->nodes.value(node);
}

QRectF HostCircuitScene::drawingRect() const
{
    d->catchUp();
    QRectF bounds;
    for (const HostElementItem *item : std::as_const(d->elements))
        bounds |= item->sceneBoundingRect() | item->mapRectToScene(item->childrenBoundingRect());
    // Terminals and nets are the layers' children, wires and labels the nets'.
    for (auto it = d->layerItems.cbegin(); it != d->layerItems.cend(); ++it)
        bounds |= it.key()->sceneBoundingRect() | it.key()->mapRectToScene(it.key()->childrenBoundingRect());
    for (const QList<HostRemovedTerminalItem *> &marks : std::as_const(d->marksOf)) {
        for (const HostRemovedTerminalItem *mark : marks)
            bounds |= mark->sceneBoundingRect();
    }
    if (d->wireLine)
        bounds |= d->wireLine->sceneBoundingRect();
    if (d->originMark)
        bounds |= d->originMark->sceneBoundingRect();
    return bounds;
}

void HostCircuitScene::highlight(int kind, void *what)
{
    d->mark(false);
    d->highlightKind = what ? kind : int(ICircuitEditorExt::NoItem);
    d->highlighted = what;
    d->mark(true);
}

void HostCircuitScene::clearHighlight()
{
    highlight(ICircuitEditorExt::NoItem, nullptr);
}

QGraphicsItem *HostCircuitScene::highlightedItem() const
{
    return d->itemFor(d->highlightKind, d->highlighted);
}

ICircuitElement *HostCircuitScene::placeElement(const QString &typeName, const QPointF &position)
{
    if (!d->circuit)
        return nullptr;
    ICircuitElement *element = d->circuit->placeElement(typeName, snapped(position));
    if (element)
        d->emitEdited(tr("Place %1").arg(typeName));
    return element;
}

bool HostCircuitScene::connectItems(HostTerminalItem *from, QGraphicsItem *target)
{
    return connectItems(from, target, {}, target ? target->scenePos() : QPointF());
}

bool HostCircuitScene::connectItems(HostTerminalItem *from, QGraphicsItem *target, const QList<QPointF> &corners,
                                    const QPointF &at)
{
    if (!d->wire(from, target, corners, at))
        return false;
    d->emitEdited(tr("Wire"));
    return true;
}

void HostCircuitScene::markRemovedTerminal(ICircuitElement *element, const QPointF &position,
                                           const QString &terminal, const QString &node, const void *tag)
{
    d->catchUp();
    HostElementItem *item = d->elements.value(element);
    if (!item)
        return;
    auto *mark = new HostRemovedTerminalItem(position, terminal, node, tag);
    d->marksOf[item].append(mark);
    addItem(mark);
    d->added();
    mark->setPos(item->pos() + item->terminalOffset(position));
}

void HostCircuitScene::clearRemovedTerminalMarks(const void *tag)
{
    const QList<HostRemovedTerminalItem *> marks = removedTerminalMarks();
    for (HostRemovedTerminalItem *mark : marks) {
        if (mark->tag() == tag)
            d->removeMark(mark);
    }
}

QList<HostRemovedTerminalItem *> HostCircuitScene::removedTerminalMarks() const
{
    QList<HostRemovedTerminalItem *> marks;
    for (const QList<HostRemovedTerminalItem *> &list : std::as_const(d->marksOf))
        marks += list;
    return marks;
}

QList<ICircuitElement *> HostCircuitScene::selectedElements() const
{
    QList<ICircuitElement *> found;
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == HostElementItem::Type)
            found.append(static_cast<HostElementItem *>(item)->element());
    }
    return found;
}

void HostCircuitScene::deleteSelection()
{
    if (!d->circuit)
        return;
    QList<ICircuitNode *> nodes;
    QList<HostWireItem *> wires;
    QHash<HostNodeItem *, QList<QPointF>> labels;
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == HostNodeItem::Type)
            nodes.append(static_cast<HostNodeItem *>(item)->node());
        else if (item->type() == HostWireItem::Type)
            wires.append(static_cast<HostWireItem *>(item));
        else if (item->type() == HostNetLabelItem::Type)
            labels[static_cast<HostNetLabelItem *>(item)->net()].append(static_cast<HostNetLabelItem *>(item)->anchor());
        // A mark is the canvas's own: it goes without a step of the history.
        else if (item->type() == HostRemovedTerminalItem::Type)
            d->removeMark(static_cast<HostRemovedTerminalItem *>(item));
    }
    const QList<ICircuitElement *> elements = selectedElements();
    if (nodes.isEmpty() && elements.isEmpty() && wires.isEmpty() && labels.isEmpty())
        return;
    QList<QPair<ICircuitNode *, QLineF>> cutWires;
    for (HostWireItem *w : std::as_const(wires))
        cutWires.append({w->net()->node(), w->segment()});
    // A label goes; the net keeps its name.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        HostNode *node = d->nodes.value(it.key()->node()) == it.key() ? d->hostNode(it.key()->node()) : nullptr;
        if (!node)
            continue;
        QList<QPointF> left = node->labels();
        left.erase(std::remove_if(left.begin(), left.end(),
                                  [&](const QPointF &p) {
                                      return std::any_of(it.value().cbegin(), it.value().cend(), [&](const QPointF &g) {
                                          return HostWireRouter::samePoint(g, p);
                                      });
                                  }),
                   left.end());
        node->setLabels(left);
    }
    // Whole nets and elements first: their wires go with them.
    for (ICircuitNode *node : std::as_const(nodes)) {
        if (d->nodes.contains(node))
            d->circuit->removeNode(node);
    }
    for (ICircuitElement *element : elements) {
        if (d->elements.contains(element))
            d->circuit->removeElement(element);
    }
    // Wire items of nets that changed were made anew: the segments are
    // looked for by their net and where they were.
    QList<HostWireItem *> left;
    for (const auto &cut : std::as_const(cutWires)) {
        HostNodeItem *item = d->nodes.value(cut.first);
        if (!item)
            continue;
        d->settle(d->hostNode(cut.first));
        for (HostWireItem *w : item->wireItems()) {
            if (w->segment() == cut.second && !left.contains(w))
                left.append(w);
        }
    }
    d->deleteWires(left);
    d->emitEdited(tr("Delete"));
}

void HostCircuitScene::rotateSelection()
{
    const QList<ICircuitElement *> elements = selectedElements();
    const QHash<ICircuitElementNode *, QPointF> before = d->terminalPlaces(elements);
    bool changed = false;
    for (ICircuitElement *element : elements) {
        if (QObject *object = element->containerObject())
            changed = stepRotation(object) || changed;
    }
    d->syncPending();
    d->follow(before);
    if (changed)
        d->emitEdited(tr("Rotate"));
}

void HostCircuitScene::flipSelection(bool horizontally)
{
    const QList<ICircuitElement *> elements = selectedElements();
    const QHash<ICircuitElementNode *, QPointF> before = d->terminalPlaces(elements);
    bool changed = false;
    for (ICircuitElement *element : elements) {
        if (QObject *object = element->containerObject())
            changed = toggleFlip(object, horizontally ? 2 : 1) || changed;
    }
    d->syncPending();
    d->follow(before);
    if (changed)
        d->emitEdited(horizontally ? tr("Flip Horizontally") : tr("Flip Vertically"));
}

void HostCircuitScene::settleWires()
{
    d->settleNets();
}

bool HostCircuitScene::placeLabel(ICircuitNode *node, const QPointF &at, const QString &name)
{
    const QString text = name.trimmed();
    HostNodeItem *item = d->nodes.value(node);
    HostNode *host = d->hostNode(node);
    if (!d->circuit || !item || !host || text.isEmpty())
        return false;
    d->settle(host);
    const QList<QLineF> segments = d->drawnSegments(host);
    if (segments.isEmpty())
        return false;
    const QPointF on = HostWireRouter::nearestPoint(segments, snapped(at));
    QList<QPolygonF> wires = host->wires();
    QList<QPointF> labels = host->labels();
    labels.append(on);
    ICircuitNode *named = node;
    if (text != host->nodeName()) {
        const QList<ICircuitNode *> same = d->circuit->findNodes(text);
        if (!same.isEmpty()) {
            // One name, one net: this one joins the other, with its drawing.
            HostNode *other = d->hostNode(same.first());
            if (!other || other == host)
                return false;
            wires += other->wires();
            labels += other->labels();
            host->setNodeName(text);
            named = other;
        } else {
            host->setNodeName(text);
            if (host->nodeName() != text)
                return false;
        }
    }
    HostNode *result = d->hostNode(named);
    if (!result || !d->nodes.contains(named))
        return false;
    d->store(result, HostWireRouter::segments(wires), labels);
    d->settle(result);
    d->emitEdited(tr("Label %1").arg(text));
    return true;
}

void HostCircuitScene::labelSelection()
{
    HostWireItem *wire = nullptr;
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == HostWireItem::Type) {
            wire = static_cast<HostWireItem *>(item);
            break;
        }
    }
    if (!wire)
        return;
    const QPointer<HostNodeItem> net(wire->net());
    const QPointF at = wire->segment().center();
    bool ok = false;
    QWidget *parent = views().isEmpty() ? nullptr : views().first()->window();
    const QString name = QInputDialog::getText(parent, tr("Net Label"), tr("Name of the net:"), QLineEdit::Normal,
                                               net->nodeName(), &ok);
    if (ok && net && d->nodes.value(net->node()) == net)
        placeLabel(net->node(), at, name);
}

void HostCircuitScene::copySelection()
{
    if (!d->circuit)
        return;
    const QByteArray data = d->copied(selectedElements());
    if (data.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(HostCircuitClipboard::mimeType(), data);
    QGuiApplication::clipboard()->setMimeData(mime);
}

void HostCircuitScene::cutSelection()
{
    if (selectedElements().isEmpty())
        return;
    copySelection();
    deleteSelection();
}

bool HostCircuitScene::paste()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!d->circuit || !mime || !mime->hasFormat(HostCircuitClipboard::mimeType()))
        return false;
    return pasteData(mime->data(HostCircuitClipboard::mimeType()), tr("Paste"));
}

bool HostCircuitScene::duplicateSelection()
{
    if (!d->circuit)
        return false;
    const QByteArray data = d->copied(selectedElements());
    return !data.isEmpty() && pasteData(data, tr("Duplicate"));
}

bool HostCircuitScene::pasteData(const QByteArray &data, const QString &text)
{
    // Beside what was copied, a step down and to the right each time.
    const QList<ICircuitElement *> pasted = HostCircuitClipboard::paste(d->circuit, data, QPointF(4 * grid, 4 * grid));
    if (pasted.isEmpty())
        return false;
    d->settleNets();
    clearSelection();
    for (ICircuitElement *element : pasted) {
        if (HostElementItem *item = d->elements.value(element))
            item->setSelected(true);
    }
    d->emitEdited(text);
    return true;
}

QString HostCircuitScene::elementTypeMimeType()
{
    return QStringLiteral("application/x-subckt-host-element-type");
}

void HostCircuitScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (d->wireFrom) {
        // A wire drawn by clicks: a click on a terminal or a wire ends it,
        // one anywhere else makes a corner; the right button gives it up.
        if (event->button() == Qt::LeftButton) {
            if (QGraphicsItem *target = d->wireTargetAt(event->scenePos())) {
                HostTerminalItem *from = d->wireFrom;
                const QList<QPointF> corners = d->corners;
                d->endWire();
                connectItems(from, target, corners, event->scenePos());
            } else {
                d->corners.append(snapped(event->scenePos()));
                d->showWire(event->scenePos());
            }
        } else {
            d->endWire();
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const QList<QGraphicsItem *> found = items(event->scenePos());
        for (QGraphicsItem *item : found) {
            if (item->type() != HostTerminalItem::Type)
                continue;
            d->wireFrom = static_cast<HostTerminalItem *>(item);
            d->wirePress = event->scenePos();
            d->wireByClicks = false;
            d->corners.clear();
            d->wireLine = new QGraphicsPathItem;
            d->wireLine->setPen(QPen(HostNodeItem::wireColor(), 1.5, Qt::DashLine));
            d->wireLine->setZValue(3);
            addItem(d->wireLine);
            d->showWire(event->scenePos());
            event->accept();
            return;
        }
        QGraphicsItem *top = found.value(0);
        if (top && top->type() == HostWireItem::Type && !(event->modifiers() & Qt::ControlModifier)) {
            QGraphicsScene::mousePressEvent(event);
            d->dragged = static_cast<HostWireItem *>(top);
            d->draggedNet = d->dragged->net();
            d->dragFrom = event->scenePos();
            return;
        }
    }
    QGraphicsScene::mousePressEvent(event);
}

void HostCircuitScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (d->wireFrom) {
        d->showWire(event->scenePos());
        event->accept();
        return;
    }
    if (d->dragged && !d->dragValid())
        d->dragged = nullptr;
    if (d->dragged) {
        d->dragged->setPos(d->dragOffset(event->scenePos()));
        event->accept();
        return;
    }
    QGraphicsItem *grabber = mouseGrabberItem();
    if ((event->buttons() & Qt::LeftButton) && grabber && grabber->type() == HostElementItem::Type) {
        // Wires stay on the terminals of what the drag moves.
        QList<ICircuitElement *> moving = selectedElements();
        moving.append(static_cast<HostElementItem *>(grabber)->element());
        const QHash<ICircuitElementNode *, QPointF> before = d->terminalPlaces(moving);
        QGraphicsScene::mouseMoveEvent(event);
        d->follow(before);
        return;
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void HostCircuitScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (d->wireFrom) {
        if (!d->wireByClicks) {
            QGraphicsItem *target = d->wireTargetAt(event->scenePos());
            const QPointF moved = event->scenePos() - d->wirePress;
            if (std::hypot(moved.x(), moved.y()) < 3) {
                // A click on the terminal: the wire goes on with the next clicks.
                d->wireByClicks = true;
            } else {
                HostTerminalItem *from = d->wireFrom;
                const QList<QPointF> corners = d->corners;
                d->endWire();
                if (target)
                    connectItems(from, target, corners, event->scenePos());
            }
        }
        event->accept();
        return;
    }
    if (d->dragged && !d->dragValid())
        d->dragged = nullptr;
    if (d->dragged) {
        HostWireItem *wire = std::exchange(d->dragged, nullptr);
        const QPointF offset = wire->pos();
        if (!offset.isNull()) {
            HostNodeItem *net = wire->net();
            HostNode *node = d->hostNode(net->node());
            const QLineF segment = wire->segment();
            wire->setPos(QPointF());
            const QList<QLineF> segments = node ? d->drawnSegments(node) : QList<QLineF>();
            int index = -1;
            for (int i = 0; i < segments.size() && index < 0; ++i) {
                if (segments.at(i) == segment)
                    index = i;
            }
            if (node && index >= 0) {
                wire->ungrabMouse();
                d->store(node, HostWireRouter::moveSegment(segments, index, offset), node->labels());
                d->settle(node);
                d->emitEdited(tr("Move Wire"));
                event->accept();
                return;
            }
        }
    }
    QGraphicsItem *grabber = mouseGrabberItem();
    ICircuitElement *grabbed = grabber && grabber->type() == HostElementItem::Type
        ? static_cast<HostElementItem *>(grabber)->element()
        : nullptr;
    QGraphicsScene::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        d->commitMoves(grabbed);
}

void HostCircuitScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QList<QGraphicsItem *> found = items(event->scenePos());
        for (QGraphicsItem *item : found) {
            if (item->type() == HostElementItem::Type) {
                emit elementActivated(static_cast<HostElementItem *>(item)->element());
                event->accept();
                return;
            }
        }
    }
    QGraphicsScene::mouseDoubleClickEvent(event);
}

void HostCircuitScene::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && d->wireFrom) {
        d->endWire();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelection();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_R && !modifiers) {
        rotateSelection();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_L && !modifiers) {
        labelSelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
    } else if (event->matches(QKeySequence::Cut)) {
        cutSelection();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->key() == Qt::Key_D && modifiers == Qt::ControlModifier) {
        duplicateSelection();
    } else {
        QGraphicsScene::keyPressEvent(event);
        return;
    }
    event->accept();
}

void HostCircuitScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    event->setAccepted(d->circuit && event->mimeData()->hasFormat(elementTypeMimeType()));
}

void HostCircuitScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    event->setAccepted(d->circuit && event->mimeData()->hasFormat(elementTypeMimeType()));
}

void HostCircuitScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    const QString typeName = QString::fromUtf8(event->mimeData()->data(elementTypeMimeType()));
    if (typeName.isEmpty() || !placeElement(typeName, event->scenePos())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
