#include "hostcircuitscene.h"

#include "hostcircuit.h"
#include "hostelementitem.h"
#include "hostelementplacement.h"
#include "hostnodeitem.h"
#include "hostremovedterminalitem.h"
#include "hostterminalitem.h"

#include <icircuiteditorext.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QCoreApplication>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QMimeData>
#include <QPointer>
#include <QSet>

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
    QList<HostNodeItem *> nodeOrder;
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

    // Terminal and node items are the children of one layer item each, at
    // the scene's origin and at their kind's height. The scene keeps its
    // top-level items in one list, and an item leaving from amid it costs a
    // search and a shift of that list: items of every kind interleave there,
    // so clearing a circuit cost each item the length of the whole scene. In
    // a layer of their own, nodes and terminals go mostly from its front.
    QGraphicsItem *terminalLayer = nullptr;
    QGraphicsItem *nodeLayer = nullptr;
    QGraphicsItem *layer(QGraphicsItem *&layer, qreal z)
    {
        if (!layer) {
            auto *rect = new QGraphicsRectItem; // empty and without a pen: nothing to draw
            rect->setFlag(QGraphicsItem::ItemHasNoContents);
            layer = rect;
            layer->setZValue(z);
            q->addItem(layer);
        }
        return layer;
    }
    // An empty circuit leaves an empty scene. An item already out of the
    // maps may still be in its layer, about to be deleted.
    void dropEmptyLayers()
    {
        const auto drop = [this](QGraphicsItem *&layer, bool empty) {
            if (layer && empty && layer->childItems().isEmpty()) {
                discard(layer);
                layer = nullptr;
            }
        };
        drop(terminalLayer, terminals.isEmpty());
        drop(nodeLayer, nodes.isEmpty());
    }

    // The scene polishes new items once the events of the moment are done,
    // and its index takes them in on a timer; until then an item removed is
    // searched for among all that wait, and those behind it shift: removing
    // the nodes of an element with many terminals searched past all its
    // terminals for each. Before items go, that queued work is done, the
    // index's by a question (which brings it up to date). Items are taken
    // out of the scene before they are deleted (discard), so an index up to
    // date has no deleted items to sweep its whole tree for afterwards.
    bool addedSinceRemoval = false;
    void added() { addedSinceRemoval = true; }
    void beforeRemoval()
    {
        if (!addedSinceRemoval)
            return;
        addedSinceRemoval = false;
        QCoreApplication::sendPostedEvents(q, QEvent::MetaCall);
        const QList<QObject *> helpers = q->children(); // the index among them
        for (QObject *helper : helpers)
            QCoreApplication::sendPostedEvents(helper, QEvent::MetaCall);
        if (q->itemIndexMethod() == QGraphicsScene::BspTreeIndex)
            q->items(QRectF(QPointF(), QSizeF(1, 1)));
    }

    // An item deleted while in the scene leaves the index a note to sweep
    // its whole tree at the next change of shape: once the index is built
    // (the window builds it on a timer), clearing a circuit whose nodes
    // are laid out after each element went was quadratic. Taken out of the
    // scene first, an item leaves only its own place in the index.
    void discard(QGraphicsItem *item)
    {
        if (item->scene() == q)
            q->removeItem(item);
        delete item;
    }

    int highlightKind = ICircuitEditorExt::NoItem;
    void *highlighted = nullptr;

    // A wire being drawn from a terminal.
    HostTerminalItem *wireFrom = nullptr;
    QGraphicsLineItem *wireLine = nullptr;

    void setDangling(ICircuitElementNode *terminal);
    void commitMoves();
    QGraphicsItem *wireTargetAt(const QPointF &pos) const;

    void addElement(ICircuitElement *element);
    void removeElement(ICircuitElement *element);
    void addNode(ICircuitNode *node);
    void removeNode(ICircuitNode *node);
    void place(HostElementItem *item);
    void syncTerminals(HostElementItem *item);
    void elementRefreshed(HostElementItem *item);
    void placeNode(HostNodeItem *item);
    void placeNodesOf(HostElementItem *item);
    void removeAll();
    void dropEverything();
    void unwire(HostNodeItem *item);
    QGraphicsItem *itemFor(int kind, void *what) const;
    void mark(bool on);
};

void HostCircuitScenePrivate::addElement(ICircuitElement *element)
{
    if (!element || elements.contains(element))
        return;
    auto *item = new HostElementItem(element);
    elements.insert(element, item);
    q->addItem(item);
    added();
    place(item);
    syncTerminals(item);
    if (QObject *object = element->containerObject()) {
        // The element is known only through its interface.
        if (object->metaObject()->indexOfSignal("elementChanged()") >= 0)
            QObject::connect(object, SIGNAL(elementChanged()), item, SLOT(refresh()));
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
        if (t == wireFrom) {
            discard(wireLine);
            wireLine = nullptr;
            wireFrom = nullptr;
        }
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
    dropEmptyLayers();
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
    auto *item = new HostNodeItem(node, layer(nodeLayer, 1));
    nodes.insert(node, item);
    nodeOrder.append(item);
    added();
    if (QObject *object = node->containerObject()) {
        if (object->metaObject()->indexOfSignal("nodeChanged()") >= 0)
            QObject::connect(object, SIGNAL(nodeChanged()), item, SLOT(refresh()));
    }
    QObject::connect(item, &HostNodeItem::refreshed, q, [this, item] { placeNode(item); });
    placeNode(item);
    if (highlightKind == ICircuitEditorExt::NodeItem && highlighted == node)
        item->setHighlighted(true);
}

void HostCircuitScenePrivate::removeNode(ICircuitNode *node)
{
    HostNodeItem *item = nodes.take(node);
    if (!item)
        return;
    beforeRemoval();
    // Nodes mostly go in the order they came: search from the front.
    if (const qsizetype at = nodeOrder.indexOf(item); at >= 0)
        nodeOrder.removeAt(at);
    unwire(item);
    if (highlightKind == ICircuitEditorExt::NodeItem && highlighted == node)
        highlighted = nullptr;
    discard(item);
    dropEmptyLayers();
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
            terminalItem = new HostTerminalItem(t, layer(terminalLayer, 2));
            terminals.insert(t, terminalItem);
            items.append(terminalItem);
            added();
            if (highlightKind == ICircuitEditorExt::ElementNodeItem && highlighted == t)
                terminalItem->setHighlighted(true);
        } else {
            terminalItem->refresh();
        }
        terminalItem->setPos(item->pos() + item->terminalOffset(terminalItem->symbolPosition()));
        setDangling(t);
    }
    dropEmptyLayers();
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

// The junction sits amid the node's terminals; a lone terminal gets a short
// stub pointing away from its element.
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
    if (ends.isEmpty()) {
        // A node without terminals is mostly one just added, at the end.
        item->setGeometry(QPointF(looseNodeX, looseNodeStep * nodeOrder.lastIndexOf(item)), ends);
        return;
    }
    QPointF junction;
    for (const QPointF &end : std::as_const(ends))
        junction += end;
    junction /= ends.size();
    if (ends.size() == 1) {
        const qreal length = std::hypot(stub.x(), stub.y());
        junction += length > 0 ? stub * (20 / length) : QPointF(0, 20);
    }
    item->setGeometry(junction, ends);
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
        if (item->parentItem() || item == terminalLayer || item == nodeLayer || item == wireLine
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
    // Items the scene has yet to polish are each searched for in its queue
    // when they go: all of a placement not yet shown cost the square of
    // their number. Polished first, they go at once (the index is emptied
    // before anything goes, so it need not catch up).
    QCoreApplication::sendPostedEvents(q, QEvent::MetaCall);
    terminalLayer = nullptr;
    nodeLayer = nullptr;
    elements.clear();
    terminals.clear();
    terminalsOf.clear();
    nodes.clear();
    nodeOrder.clear();
    wiredTerminals.clear();
    wiredNode.clear();
    marksOf.clear();
    layoutOf.clear();
    pendingSync.clear();
    addedSinceRemoval = false;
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

// Elements the user dragged keep their new place.
void HostCircuitScenePrivate::commitMoves()
{
    bool moved = false;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        const QPointF at = it.value()->pos();
        if (HostElementPlacement::position(it.key()) == at)
            continue;
        HostElementPlacement::setPosition(it.key(), at);
        moved = true;
    }
    if (moved)
        emit q->edited(HostCircuitScene::tr("Move"));
}

QGraphicsItem *HostCircuitScenePrivate::wireTargetAt(const QPointF &pos) const
{
    const QList<QGraphicsItem *> found = q->items(pos);
    for (QGraphicsItem *item : found) {
        if (item == wireFrom || item == wireLine)
            continue;
        if (item->type() == HostTerminalItem::Type || item->type() == HostNodeItem::Type
            || item->type() == HostRemovedTerminalItem::Type)
            return item;
    }
    return nullptr;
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
    return d->elements.value(element);
}

HostTerminalItem *HostCircuitScene::terminalItem(ICircuitElementNode *terminal) const
{
    return d->terminals.value(terminal);
}

HostNodeItem *HostCircuitScene::nodeItem(ICircuitNode *node) const
{
    return d->nodes.value(node);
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
        emit edited(tr("Place %1").arg(typeName));
    return element;
}

bool HostCircuitScene::connectItems(HostTerminalItem *from, QGraphicsItem *target)
{
    if (!d->circuit || !from || !target || from == target)
        return false;
    ICircuitNode *joined = nullptr;
    if (target->type() == HostTerminalItem::Type) {
        joined = d->circuit->connectTerminals(from->terminal(), static_cast<HostTerminalItem *>(target)->terminal());
    } else if (target->type() == HostNodeItem::Type) {
        auto *nodeItem = static_cast<HostNodeItem *>(target);
        if (d->nodes.value(nodeItem->node()) == nodeItem)
            joined = d->circuit->connectTerminal(from->terminal(), nodeItem->node()->nodeName());
    } else if (target->type() == HostRemovedTerminalItem::Type) {
        auto *mark = static_cast<HostRemovedTerminalItem *>(target);
        joined = d->circuit->connectTerminal(from->terminal(), mark->node());
        if (joined)
            d->removeMark(mark);
    }
    if (!joined)
        return false;
    emit edited(tr("Wire"));
    return true;
}

void HostCircuitScene::markRemovedTerminal(ICircuitElement *element, const QPointF &position,
                                           const QString &terminal, const QString &node, const void *tag)
{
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
    const QList<QGraphicsItem *> selected = selectedItems();
    for (QGraphicsItem *item : selected) {
        if (item->type() == HostNodeItem::Type)
            nodes.append(static_cast<HostNodeItem *>(item)->node());
        // A mark is the canvas's own: it goes without a step of the history.
        else if (item->type() == HostRemovedTerminalItem::Type)
            d->removeMark(static_cast<HostRemovedTerminalItem *>(item));
    }
    const QList<ICircuitElement *> elements = selectedElements();
    if (nodes.isEmpty() && elements.isEmpty())
        return;
    // Each removal may take other items with it: look each one up again.
    for (ICircuitNode *node : std::as_const(nodes)) {
        if (d->nodes.contains(node))
            d->circuit->removeNode(node);
    }
    for (ICircuitElement *element : elements) {
        if (d->elements.contains(element))
            d->circuit->removeElement(element);
    }
    emit edited(tr("Delete"));
}

void HostCircuitScene::rotateSelection()
{
    bool changed = false;
    for (ICircuitElement *element : selectedElements()) {
        if (QObject *object = element->containerObject())
            changed = stepRotation(object) || changed;
    }
    if (changed)
        emit edited(tr("Rotate"));
}

void HostCircuitScene::flipSelection(bool horizontally)
{
    bool changed = false;
    for (ICircuitElement *element : selectedElements()) {
        if (QObject *object = element->containerObject())
            changed = toggleFlip(object, horizontally ? 2 : 1) || changed;
    }
    if (changed)
        emit edited(horizontally ? tr("Flip Horizontally") : tr("Flip Vertically"));
}

QString HostCircuitScene::elementTypeMimeType()
{
    return QStringLiteral("application/x-subckt-host-element-type");
}

void HostCircuitScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !d->wireFrom) {
        const QList<QGraphicsItem *> found = items(event->scenePos());
        for (QGraphicsItem *item : found) {
            if (item->type() != HostTerminalItem::Type)
                continue;
            d->wireFrom = static_cast<HostTerminalItem *>(item);
            d->wireLine = new QGraphicsLineItem(QLineF(item->scenePos(), event->scenePos()));
            d->wireLine->setPen(QPen(QColor(0, 110, 0), 1.5, Qt::DashLine));
            d->wireLine->setZValue(3);
            addItem(d->wireLine);
            event->accept();
            return;
        }
    }
    QGraphicsScene::mousePressEvent(event);
}

void HostCircuitScene::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (d->wireFrom) {
        d->wireLine->setLine(QLineF(d->wireFrom->scenePos(), event->scenePos()));
        event->accept();
        return;
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void HostCircuitScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (d->wireFrom) {
        HostTerminalItem *from = d->wireFrom;
        QGraphicsItem *target = d->wireTargetAt(event->scenePos());
        d->discard(d->wireLine);
        d->wireLine = nullptr;
        d->wireFrom = nullptr;
        connectItems(from, target);
        event->accept();
        return;
    }
    QGraphicsScene::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        d->commitMoves();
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
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelection();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_R && !(event->modifiers() & ~Qt::KeypadModifier)) {
        rotateSelection();
        event->accept();
        return;
    }
    QGraphicsScene::keyPressEvent(event);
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
