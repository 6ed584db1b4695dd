/*
 * Draws one net of the schematic: its junction dots, a lone terminal's stub, a dot at the anchor
 * for a net with no terminals and, where no label is placed, its name. Wire segments and name
 * labels are separate child items that it keeps in lists. setDrawing takes the net's whole
 * geometry and rebuilds only what changed, reusing wire items whose segment is unchanged and
 * remaking labels only when their places change. refresh reads the name from the ICircuitNode,
 * measures it, places it again and remakes the labels, which carry the name. The name goes at the
 * first spot around the stub or a long segment's middle that meets no keepClear rect.
 */
#include "hostnodeitem.h"

#include "hostcanvastext.h"
#include "hostnetlabelitem.h"
#include "hostwireitem.h"

#include <icircuitnode.h>

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QMultiHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace {

const qreal junctionRadius = 3;
const int maxPlaces = 8; // segments tried for the name

HostCanvasText &nameText()
{
    static HostCanvasText text(9, false);
    return text;
}

} // namespace

class HostNodeItemPrivate
{
public:
    ICircuitNode *node = nullptr; // not owned; the scene drops the item first
    QString name;
    QList<QLineF> segments;
    QList<QPointF> junctions;
    QList<QPointF> labels;
    QList<QPointF> terminals;
    QPointF anchor;
    QPointF stub; // the far end of a lone terminal's stub; the anchor otherwise
    QRectF nameRect;
    QSizeF nameSize; // measured when the name changes
    bool highlighted = false;
    QList<HostWireItem *> wireItems;     // children
    QList<HostNetLabelItem *> labelItems; // children

    // A segment's item stays while the drawing keeps the segment, unselected
    // as a new one would be; only those of segments gone or new go or come.
    // A net redrawn after an edit mostly keeps all but a few: made anew, its
    // every segment left and entered the scene's index.
    using SegmentKey = QPair<QPair<qreal, qreal>, QPair<qreal, qreal>>;
    // The key is the exact coordinates with both ends in order, so a segment drawn reversed gets a
    // new item.
    static SegmentKey keyOf(const QLineF &s) { return {{s.x1(), s.y1()}, {s.x2(), s.y2()}}; }
    void rewire(HostNodeItem *net)
    {
        // A multi-hash, so duplicate segments each match their own existing item; each match is
        // erased so that it is used only once.
        QMultiHash<SegmentKey, HostWireItem *> old;
        for (HostWireItem *w : std::as_const(wireItems))
            old.insert(keyOf(w->segment()), w);
        QList<HostWireItem *> made;
        made.reserve(segments.size());
        for (const QLineF &s : std::as_const(segments)) {
            const auto found = old.find(keyOf(s));
            if (found != old.end()) {
                HostWireItem *kept = found.value();
                old.erase(found);
                kept->setSelected(false);
                made.append(kept);
            } else {
                made.append(new HostWireItem(s, net));
            }
        }
        // Whatever is left in old matched no segment of the new drawing.
        QList<QGraphicsItem *> gone;
        for (HostWireItem *w : std::as_const(old))
            gone.append(w);
        discard(gone);
        // wireItems follows the order of segments.
        wireItems = made;
    }
    void relabel(HostNodeItem *net)
    {
        // Labels are always remade, since each one carries the name and place it was built with.
        QList<QGraphicsItem *> gone;
        for (HostNetLabelItem *l : std::as_const(labelItems))
            gone.append(l);
        discard(gone);
        labelItems.clear();
        for (const QPointF &at : std::as_const(labels))
            labelItems.append(new HostNetLabelItem(at, name, net));
    }
    // Out of the scene before they are deleted: an item deleted in the scene
    // leaves its index a sweep of its whole tree.
    static void discard(const QList<QGraphicsItem *> &items)
    {
        for (QGraphicsItem *item : items) {
            if (QGraphicsScene *scene = item->scene())
                scene->removeItem(item);
            delete item;
        }
    }

    // The name shows where no label does.
    bool showsName() const { return labels.isEmpty(); }
    // With no terminal the anchor gets a larger dot, so the net can still be seen and clicked.
    bool isLoose() const { return terminals.isEmpty(); }
    // Rects the name must not overlap; when this is empty the name stays at its first spot beside
    // the stub.
    QList<QRectF> keepClear;
    void placeName()
    {
        const QSizeF &size = nameSize;
        const qreal gap = junctionRadius + 2;
        // Four spots around a point, each gap away from it: above-right, below-right, above-left,
        // below-left. With gap 5 and a 20 by 10 name at (0, 0), the first spot runs from (5, -15)
        // to (25, -5).
        const auto spots = [&](const QPointF &at) {
            return QList<QRectF>{QRectF(QPointF(at.x() + gap, at.y() - gap - size.height()), size),
                                 QRectF(QPointF(at.x() + gap, at.y() + gap), size),
                                 QRectF(QPointF(at.x() - gap - size.width(), at.y() - gap - size.height()), size),
                                 QRectF(QPointF(at.x() - gap - size.width(), at.y() + gap), size)};
        };
        // Used when no search is made or nothing fits: above-right of the stub.
        nameRect = spots(stub).first();
        // No search is made when nothing must be kept clear, or when labels show the name instead.
        if (keepClear.isEmpty() || !showsName())
            return;
        QList<QPointF> places{stub};
        // The middles of its longer segments: a name reads best on a run.
        QList<QLineF> runs = segments;
        // Longest first; stable_sort keeps segments of equal length in their drawing order.
        std::stable_sort(runs.begin(), runs.end(), [](const QLineF &a, const QLineF &b) { return a.length() > b.length(); });
        // The stub and at most maxPlaces segment middles are tried, the stub first.
        for (int i = 0; i < runs.size() && i < maxPlaces; ++i)
            places.append(runs.at(i).center());
        for (const QPointF &at : std::as_const(places)) {
            for (const QRectF &spot : spots(at)) {
                // The first spot that meets no keepClear rect wins; if none does, the default
                // stays.
                if (std::none_of(keepClear.cbegin(), keepClear.cend(), [&](const QRectF &k) { return k.intersects(spot); })) {
                    nameRect = spot;
                    return;
                }
            }
        }
    }
};

HostNodeItem::HostNodeItem(ICircuitNode *node, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , d(new HostNodeItemPrivate)
{
    d->node = node;
    setFlag(ItemIsSelectable);
    // Above elements, below terminals.
    setZValue(1);
    // Reads and measures the name; the geometry lists are still empty, so no wires or labels exist
    // until setDrawing.
    refresh();
}

HostNodeItem::~HostNodeItem()
{
    delete d;
}

ICircuitNode *HostNodeItem::node() const
{
    return d->node;
}

QString HostNodeItem::nodeName() const
{
    return d->name;
}

void HostNodeItem::setDrawing(const QList<QLineF> &segments, const QList<QPointF> &junctions,
                              const QList<QPointF> &labels, const QList<QPointF> &terminals, const QPointF &anchor,
                              const QPointF &stub, const QList<QRectF> &keepClear)
{
    // Nothing happens when every input equals the current one, so a repeated layout pass causes no
    // geometry change and makes or deletes no items.
    const bool sameWires = segments == d->segments;
    const bool sameLabels = labels == d->labels;
    if (sameWires && sameLabels && junctions == d->junctions && terminals == d->terminals && anchor == d->anchor
        && stub == d->stub && keepClear == d->keepClear)
        return;
    // This must come before the fields change, so the scene still sees the old bounds when it
    // updates its index.
    prepareGeometryChange();
    d->junctions = junctions;
    d->terminals = terminals;
    d->anchor = anchor;
    d->stub = stub;
    d->keepClear = keepClear;
    d->labels = labels;
    // Wire items are diffed only when the segments differ; other changes leave them untouched.
    if (!sameWires) {
        d->segments = segments;
        d->rewire(this);
    }
    // The name is placed again on every change, since stub, segments, labels and keepClear all
    // feed placeName.
    d->placeName();
    // Labels are remade only when their points changed.
    if (!sameLabels)
        d->relabel(this);
    update();
}

QRectF HostNodeItem::nameRect() const
{
    return d->nameRect;
}

QList<QLineF> HostNodeItem::segments() const
{
    return d->segments;
}

QList<QPointF> HostNodeItem::junctions() const
{
    return d->junctions;
}

QList<QPointF> HostNodeItem::labels() const
{
    return d->labels;
}

QList<QPointF> HostNodeItem::wireEnds() const
{
    return d->terminals;
}

QPointF HostNodeItem::anchor() const
{
    return d->anchor;
}

QList<HostWireItem *> HostNodeItem::wireItems() const
{
    return d->wireItems;
}

QList<HostNetLabelItem *> HostNodeItem::labelItems() const
{
    return d->labelItems;
}

void HostNodeItem::setHighlighted(bool highlighted)
{
    if (d->highlighted == highlighted)
        return;
    d->highlighted = highlighted;
    update();
    // Labels read the highlight from this item when they paint, so the children are repainted as
    // well.
    for (QGraphicsItem *child : childItems())
        child->update();
}

bool HostNodeItem::isHighlighted() const
{
    return d->highlighted;
}

QColor HostNodeItem::wireColor()
{
    return QColor(0, 110, 0);
}

QColor HostNodeItem::highlightColor()
{
    return QColor(255, 140, 0);
}

QRectF HostNodeItem::boundingRect() const
{
    // A half-size of 6 covers the largest dot drawn, that of a highlighted loose net, whose radius
    // is 3 + 2 + 1.
    const qreal r = junctionRadius + 3;
    QRectF rect(d->anchor - QPointF(r, r), QSizeF(2 * r, 2 * r));
    rect |= QRectF(d->stub - QPointF(r, r), QSizeF(2 * r, 2 * r));
    if (d->showsName())
        rect |= d->nameRect;
    for (const QPointF &j : std::as_const(d->junctions))
        rect |= QRectF(j - QPointF(r, r), QSizeF(2 * r, 2 * r));
    return rect.adjusted(-3, -3, 3, 3);
}

QPainterPath HostNodeItem::shape() const
{
    QPainterPath path;
    // The hit area is slightly enlarged junction dots, the loose dot, a band 4 wide along the stub
    // and the name's rect.
    const qreal r = junctionRadius + 1;
    for (const QPointF &j : std::as_const(d->junctions))
        path.addEllipse(j, r, r);
    if (d->isLoose())
        path.addEllipse(d->anchor, r + 1, r + 1);
    if (d->stub != d->anchor) {
        QPainterPath line;
        line.moveTo(d->anchor);
        line.lineTo(d->stub);
        QPainterPathStroker stroker;
        stroker.setWidth(4);
        path.addPath(stroker.createStroke(line));
    }
    if (d->showsName())
        path.addRect(d->nameRect);
    // simplified merges the overlapping pieces into one outline.
    return path.simplified();
}

void HostNodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QColor color = wireColor();
    qreal width = 1.5;
    if (d->highlighted) {
        color = highlightColor();
        width = 3;
    } else if (option->state & QStyle::State_Selected) {
        color = Qt::blue;
    }
    if (d->stub != d->anchor) {
        painter->setPen(QPen(color, width));
        painter->drawLine(d->anchor, d->stub);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    // Highlighted dots grow from radius 3 to 5; the loose dot is always one larger.
    const qreal r = d->highlighted ? junctionRadius + 2 : junctionRadius;
    for (const QPointF &j : std::as_const(d->junctions))
        painter->drawEllipse(j, r, r);
    if (d->isLoose())
        painter->drawEllipse(d->anchor, r + 1, r + 1);
    if (d->showsName()) {
        // The name is drawn darker than the wire colour.
        painter->setPen(color.darker());
        nameText().draw(painter, d->nameRect, Qt::AlignLeft | Qt::AlignVCenter, d->name);
    }
}

void HostNodeItem::refresh()
{
    const QString name = d->node->nodeName();
    // An invalid nameSize means the name was never measured, so the first refresh always measures
    // and places it, whether the name changed or not.
    if (name != d->name || !d->nameSize.isValid()) {
        prepareGeometryChange();
        d->name = name;
        // The width is the text's advance plus 2, the height the font's line height.
        d->nameSize = QSizeF(nameText().advance(name) + 2, nameText().metrics().height());
        d->placeName();
        // Labels show the name: made again with it.
        d->relabel(this);
    }
    setToolTip(name);
    update();
    // Emitted on every refresh, whether or not the name changed.
    emit refreshed();
}
