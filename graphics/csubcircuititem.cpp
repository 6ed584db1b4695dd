/*
 * Draws and edits the body of a sub-circuit symbol: a filled rectangle with a picture, a dashed
 * band around its outline, and child node items created by dropping circuit nodes or terminals
 * onto that band. A drop carries a NodeRef payload; dropEvent decodes it, binds a circuit node to
 * a terminal on it, builds a CSubCircuitNodeItem with derived names and places it with
 * snapToBoundary. The private nodeItems list mirrors the exposed node items. Node items report
 * their own destruction through nodeItemDestroyed, so the list is cleared before children are
 * deleted. setRect rebuilds the band and discards the listed node items.
 */
#include "csubcircuititem.h"

#include "csubcircuitcomponent.h"
#include "csubcircuitnodeitem.h"
#include "noderef.h"

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPathStroker>
#include <QtMath>

namespace {

// Spacing of grid lines in item coordinates; snapped positions along an edge land on multiples of
// it.
constexpr qreal GridStep = 10.0;
// Distance within which a coordinate is pulled onto an edge, and also the remainder up to which
// toGrid rounds down.
constexpr qreal SnapTolerance = 5.0;
// Width of the stroke around the outline, so the drop band reaches 5 units on each side of every
// edge.
constexpr qreal BandWidth = 10.0;

// Fallback picture, used at construction and whenever a null pixmap is set; forced to 64 by 64
// whatever its own proportions.
QPixmap defaultPixmap()
{
    return QPixmap(QStringLiteral(":/icons/subcircuit.png"))
            .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Nearest grid line of v; a value halfway between two lines goes to the one
// nearer zero.
qreal toGrid(qreal v)
{
    // Rounds the magnitude and restores the sign afterwards, which sends halfway values toward
    // zero on both sides: -15 becomes 15, snaps to 10 and returns -10.
    const qreal a = qAbs(v);
    const qreal lower = GridStep * std::floor(a / GridStep);
    qreal snapped = a;
    // A remainder up to SnapTolerance rounds down and anything larger rounds up, e.g. 26 gives
    // lower 20, remainder 6, result 30; values already on a line are kept.
    if (a != lower)
        snapped = (a - lower <= SnapTolerance) ? lower : lower + GridStep;
    return v < 0 ? -snapped : snapped;
}

// The terminal a dropped node binds to: the one the drag named when it is on
// that node, otherwise the node's first terminal of an element; null when
// the node has none.
ICircuitElementNode *terminalOnNode(ICircuitNode *node, ICircuitElementNode *named)
{
    ICircuitElementNode *first = nullptr;
    for (int i = 0; i < node->elementNodeCount(); ++i) {
        ICircuitElementNode *terminal = node->elementNode(i);
        if (!terminal || !terminal->element())
            continue;
        // The named terminal wins even when it is not the first valid one.
        if (terminal == named)
            return terminal;
        if (!first)
            first = terminal;
    }
    // Reached when named is null or not on this node.
    return first;
}

} // namespace

class CSubCircuitItemPrivate
{
public:
    QPixmap pixmap;
    PixmapPlacement pixmapPlacement = ZoomFit;
    ICircuitEditor *circuitEditor = nullptr; // not owned
    QRectF rect;
    // Stroked band around the outline; drag acceptance, drops and snapping all test points against
    // it.
    QPainterPath dropRegion;
    // Exposed node items in the order added; entries leave on removal, replacement by a new drop,
    // setRect or the item's own destruction.
    QList<CSubCircuitNodeItem *> nodeItems;
};

CSubCircuitItem::CSubCircuitItem(QGraphicsItem *parent)
    : QAbstractGraphicsShapeItem(parent), d(new CSubCircuitItemPrivate)
{
    d->pixmap = defaultPixmap();
    // The default 60 by 60 body is centred on the item origin, which paint relies on when it
    // centres the picture at (0, 0).
    setRect(QRectF(-30, -30, 60, 60));
    // Without the component (a test without the host) the component's own
    // default colour stands in.
    const CSubCircuitComponent *component = CSubCircuitComponent::instance();
    setBrush(component ? component->subCircuitItemColor() : QColor(Qt::cyan));
    // Without this the drag and drop events below never reach the item.
    setAcceptDrops(true);
}

CSubCircuitItem::~CSubCircuitItem()
{
    // Node items call back on destruction; delete them while the record lives.
    d->nodeItems.clear();
    const QList<QGraphicsItem *> children = childItems();
    qDeleteAll(children);
    delete d;
}

void CSubCircuitItem::setRect(const QRectF &rect)
{
    // An equal rectangle returns early, so node items survive a redundant call.
    if (rect == d->rect)
        return;
    // Copied and cleared before deleting, because each deleted node item calls nodeItemDestroyed,
    // which would otherwise change the list while it is in use.
    const QList<CSubCircuitNodeItem *> items = d->nodeItems;
    d->nodeItems.clear();
    qDeleteAll(items);

    // Must come before the bounding rectangle changes so the scene updates its index.
    prepareGeometryChange();
    d->rect = rect;
    QPainterPath outline;
    outline.moveTo(rect.left(), rect.top());
    outline.lineTo(rect.x() + rect.width(), rect.top());
    outline.lineTo(rect.x() + rect.width(), rect.y() + rect.height());
    outline.lineTo(rect.left(), rect.y() + rect.height());
    outline.closeSubpath();
    // The closed outline is stroked, not filled, so the drop region is a band straddling the edges
    // rather than the whole body; square caps and miter joins keep the corners filled. For the
    // default rectangle the left part of the band spans x from -35 to -25.
    QPainterPathStroker stroker;
    stroker.setWidth(BandWidth);
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    d->dropRegion = stroker.createStroke(outline);
    update();
}

QRectF CSubCircuitItem::rect() const
{
    return d->rect;
}

void CSubCircuitItem::setPixmap(const QPixmap &pixmap)
{
    // Null input is replaced by the default picture.
    d->pixmap = pixmap.isNull() ? defaultPixmap() : pixmap;
    update();
}

QPixmap CSubCircuitItem::pixmap() const
{
    return d->pixmap;
}

void CSubCircuitItem::setPixmapPlacement(PixmapPlacement placement)
{
    if (placement == d->pixmapPlacement)
        return;
    d->pixmapPlacement = placement;
    update();
}

PixmapPlacement CSubCircuitItem::pixmapPlacement() const
{
    return d->pixmapPlacement;
}

void CSubCircuitItem::setCircuitEditor(ICircuitEditor *editor)
{
    d->circuitEditor = editor;
}

ICircuitEditor *CSubCircuitItem::circuitEditor() const
{
    return d->circuitEditor;
}

QList<CSubCircuitNodeItem *> CSubCircuitItem::nodeItems() const
{
    return d->nodeItems;
}

void CSubCircuitItem::addNodeItem(CSubCircuitNodeItem *item)
{
    // Null and already listed items are ignored; the item's parent is not changed here.
    if (item && !d->nodeItems.contains(item))
        d->nodeItems.append(item);
}

void CSubCircuitItem::removeNodeItem(CSubCircuitNodeItem *item)
{
    if (!d->nodeItems.contains(item))
        return;
    d->nodeItems.removeAll(item);
    // Deletion is deferred, so this may be called from the node item's own key or menu handler and
    // the item stays alive until control returns to the event loop.
    item->deleteLater();
}

void CSubCircuitItem::nodeItemDestroyed(CSubCircuitNodeItem *item)
{
    // Called from a node item's destructor; does nothing for items already gone from the list.
    d->nodeItems.removeAll(item);
}

QPointF CSubCircuitItem::snapToBoundary(const QPointF &p) const
{
    if (!d->dropRegion.contains(p))
        return QPointF(0, 0);

    const qreal left = d->rect.x();
    const qreal right = d->rect.x() + d->rect.width();
    const qreal top = d->rect.y();
    const qreal bottom = d->rect.y() + d->rect.height();

    qreal x = p.x();
    qreal y = p.y();
    // Each axis is pulled to the nearer edge within SnapTolerance, testing left and top first.
    // Example with the default rectangle: p = (-28, 13) snaps x to -30, and y goes to the grid,
    // giving (-30, 10).
    bool xSnapped = true;
    if (qAbs(x - left) <= SnapTolerance)
        x = left;
    else if (qAbs(x - right) <= SnapTolerance)
        x = right;
    else
        xSnapped = false;
    bool ySnapped = true;
    if (qAbs(y - top) <= SnapTolerance)
        y = top;
    else if (qAbs(y - bottom) <= SnapTolerance)
        y = bottom;
    else
        ySnapped = false;

    // Both axes snapped: a corner.
    if (xSnapped && ySnapped)
        return QPointF(x, y);
    if (xSnapped)
        return QPointF(x, toGrid(y));
    if (ySnapped)
        return QPointF(toGrid(x), y);
    // Neither axis within tolerance: x is kept as it is and only y goes to the grid.
    return QPointF(x, toGrid(y));
}

void CSubCircuitItem::highlight(ICircuitElementNode *elementNode)
{
    for (CSubCircuitNodeItem *item : std::as_const(d->nodeItems)) {
        // Pulses only the first item whose reference names this terminal.
        if (item->nodeRef().elementNode == elementNode) {
            item->startHighlight();
            return;
        }
    }
}

void CSubCircuitItem::highlight(ICircuitNode *node)
{
    for (CSubCircuitNodeItem *item : std::as_const(d->nodeItems)) {
        // Matches the node field only, so items made from a bare terminal drop never match here.
        if (item->nodeRef().node == node) {
            item->startHighlight();
            return;
        }
    }
}

QRectF CSubCircuitItem::boundingRect() const
{
    // Five units of margin on every side cover the outer half of the drop band.
    return d->rect.adjusted(-5, -5, 5, 5);
}

QPainterPath CSubCircuitItem::shape() const
{
    QPainterPath path;
    // The hit area is the whole bounding rectangle, body included, not only the band.
    path.addRect(boundingRect());
    return path;
}

void CSubCircuitItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->fillRect(d->rect, brush());

    const QPixmap &pm = d->pixmap;
    // Centred placement applies only when the picture fits strictly inside the body; otherwise it
    // is scaled as for ZoomFit, e.g. the 64 by 64 default in a 60 by 60 body is drawn at 60 by 60
    // from (-30, -30).
    if (d->pixmapPlacement == AlignCenter && pm.width() < d->rect.width()
            && pm.height() < d->rect.height()) {
        painter->drawPixmap(-(pm.width() / 2), -(pm.height() / 2), pm);
    } else {
        const QSizeF scaled = QSizeF(pm.size()).scaled(d->rect.size(), Qt::KeepAspectRatio);
        const int sw = int(scaled.width());
        const int sh = int(scaled.height());
        painter->drawPixmap(QRect(-(sw / 2), -(sh / 2), sw, sh), pm);
    }

    // Qt 4's default pen had width 0, one device pixel at any zoom; keep
    // that look now that the default width scales with the view.
    QPen outline = painter->pen();
    outline.setCosmetic(true);
    painter->setPen(outline);
    painter->drawRect(d->rect);

    // A width of 0 makes the pen cosmetic, so the band's dashed outline stays one pixel wide at
    // any zoom.
    QPen pen(Qt::black, 0, Qt::DashLine, Qt::RoundCap, Qt::BevelJoin);
    painter->setPen(pen);
    painter->drawPath(d->dropRegion);
}

void CSubCircuitItem::handleDrag(QGraphicsSceneDragDropEvent *event)
{
    // A drag without a NodeRef payload is ignored; one with it is accepted only while the cursor
    // is over the band.
    if (!event->mimeData() || !event->mimeData()->hasFormat(QLatin1String(NodeRef::mimeType()))) {
        event->ignore();
        return;
    }
    if (d->dropRegion.contains(event->pos()))
        event->acceptProposedAction();
}

void CSubCircuitItem::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    handleDrag(event);
}

void CSubCircuitItem::dragLeaveEvent(QGraphicsSceneDragDropEvent *event)
{
    handleDrag(event);
}

void CSubCircuitItem::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    handleDrag(event);
}

void CSubCircuitItem::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(NodeRef::mimeType()))) {
        event->ignore();
        return;
    }
    // A drop off the band returns without accepting it.
    if (!d->dropRegion.contains(event->pos()))
        return;
    // The payload holds raw addresses: only a drag started by a widget of
    // this process may be trusted with them.
    if (!event->source()) {
        event->ignore();
        return;
    }
    NodeRef ref;
    // Rejects payloads that fail to decode or that name neither a node nor a terminal.
    if (!NodeRef::fromPayload(mime->data(QLatin1String(NodeRef::mimeType())), &ref)
            || (!ref.node && !ref.elementNode)) {
        event->ignore();
        return;
    }

    // A dropped circuit node binds to a terminal on it, in the form a reader
    // finds it by ("element_terminal"): a node's name binds to nothing inside.
    if (ref.node)
        ref.elementNode = terminalOnNode(ref.node, ref.elementNode);
    // name starts as the circuit node's own name; originalName becomes element_terminal when a
    // terminal with an element is known. For a bare terminal drop both take that form. For a node
    // without a usable terminal both stay the node name.
    QString name = ref.node ? ref.node->nodeName() : QString();
    QString originalName = name;
    if (ref.elementNode) {
        const ICircuitElement *element = ref.elementNode->element();
        originalName = element ? element->elementName() + QLatin1Char('_') + ref.elementNode->nodeName()
                               : ref.elementNode->nodeName();
        if (!ref.node)
            name = originalName;
    }

    // The constructor does not list the item; it is appended below.
    auto *item = new CSubCircuitNodeItem(this);
    item->setNodeRef(ref);
    item->setOriginalName(originalName);
    item->setName(name);

    // The same reference is replaced, not duplicated: the old item leaves the list at once and is
    // deleted later.
    for (CSubCircuitNodeItem *existing : std::as_const(d->nodeItems)) {
        if (existing->nodeRef() == ref) {
            d->nodeItems.removeOne(existing);
            existing->deleteLater();
            break;
        }
    }
    d->nodeItems.append(item);

    // setPos also runs the node item's itemChange, which snaps the point once more.
    item->setPos(snapToBoundary(event->pos()));
    event->acceptProposedAction();
}
