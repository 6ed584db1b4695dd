/*
 * Draws and hit-tests one straight wire segment that belongs to a net item. The segment is stored
 * as it is given and is not moved here. How it looks is chosen when it is painted, from the net's
 * highlight and the item's own selection.
 */
#include "hostwireitem.h"

#include "hostnodeitem.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

class HostWireItemPrivate
{
public:
    QLineF segment; // in the net item's coordinates, which are the scene's
    HostNodeItem *net = nullptr;
};

HostWireItem::HostWireItem(const QLineF &segment, HostNodeItem *net)
    : QGraphicsItem(net)
    , d(new HostWireItemPrivate)
{
    d->segment = segment;
    d->net = net;
    setFlag(ItemIsSelectable);
}

HostWireItem::~HostWireItem()
{
    delete d;
}

HostNodeItem *HostWireItem::net() const
{
    return d->net;
}

QLineF HostWireItem::segment() const
{
    return d->segment;
}

bool HostWireItem::isHorizontal() const
{
    // Adding 1 to both sides lets qFuzzyCompare, which compares relatively, treat y values near
    // zero sensibly; 0 and 1e-13 then count as equal.
    return qFuzzyCompare(d->segment.y1() + 1, d->segment.y2() + 1);
}

QRectF HostWireItem::boundingRect() const
{
    // Four units on each side cover half of the 6-wide hit shape and the 3-wide highlight pen.
    // They also keep a horizontal or vertical line's box from having zero height or width.
    return QRectF(d->segment.p1(), d->segment.p2()).normalized().adjusted(-4, -4, 4, 4);
}

QPainterPath HostWireItem::shape() const
{
    QPainterPath path;
    path.moveTo(d->segment.p1());
    path.lineTo(d->segment.p2());
    QPainterPathStroker stroker;
    stroker.setWidth(6);
    return stroker.createStroke(path);
}

void HostWireItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    QColor color = HostNodeItem::wireColor();
    qreal width = 1.5;
    // The net's highlight takes precedence over selection.
    if (d->net->isHighlighted()) {
        color = HostNodeItem::highlightColor();
        width = 3;
    } else if (option->state & QStyle::State_Selected) {
        color = Qt::blue;
        width = 2.5;
    }
    painter->setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap));
    painter->drawLine(d->segment);
}
