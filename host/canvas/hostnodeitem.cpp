#include "hostnodeitem.h"

#include <icircuitnode.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>

namespace {

const qreal junctionRadius = 4;

QFont labelFont()
{
    QFont font;
    font.setPixelSize(9);
    return font;
}

} // namespace

class HostNodeItemPrivate
{
public:
    ICircuitNode *node = nullptr; // not owned; the scene drops the item first
    QString name;
    QList<QPointF> ends; // in item coordinates
    QRectF labelRect;
    bool highlighted = false;

    QPainterPath wires() const
    {
        QPainterPath path;
        for (const QPointF &end : ends) {
            path.moveTo(0, 0);
            path.lineTo(end);
        }
        return path;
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

void HostNodeItem::setGeometry(const QPointF &junction, const QList<QPointF> &wireEnds)
{
    prepareGeometryChange();
    setPos(junction);
    d->ends.clear();
    for (const QPointF &end : wireEnds)
        d->ends.append(end - junction);
    update();
}

QList<QPointF> HostNodeItem::wireEnds() const
{
    QList<QPointF> ends;
    for (const QPointF &end : std::as_const(d->ends))
        ends.append(mapToScene(end));
    return ends;
}

void HostNodeItem::setHighlighted(bool highlighted)
{
    if (d->highlighted == highlighted)
        return;
    d->highlighted = highlighted;
    update();
}

bool HostNodeItem::isHighlighted() const
{
    return d->highlighted;
}

QRectF HostNodeItem::boundingRect() const
{
    const qreal r = junctionRadius + 3;
    return d->wires().boundingRect().united(QRectF(-r, -r, 2 * r, 2 * r)).united(d->labelRect).adjusted(-3, -3, 3, 3);
}

QPainterPath HostNodeItem::shape() const
{
    QPainterPathStroker stroker;
    stroker.setWidth(4);
    QPainterPath path = stroker.createStroke(d->wires());
    path.addEllipse(QPointF(0, 0), junctionRadius + 1, junctionRadius + 1);
    path.addRect(d->labelRect);
    return path.simplified();
}

void HostNodeItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QColor color(0, 110, 0);
    qreal width = 1.5;
    if (d->highlighted) {
        color = QColor(255, 140, 0);
        width = 3;
    } else if (option->state & QStyle::State_Selected) {
        color = Qt::blue;
    }
    painter->setPen(QPen(color, width));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(d->wires());
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    const qreal r = d->highlighted ? junctionRadius + 2 : junctionRadius;
    painter->drawEllipse(QPointF(0, 0), r, r);
    painter->setPen(color.darker());
    painter->setFont(labelFont());
    painter->drawText(d->labelRect, Qt::AlignLeft | Qt::AlignVCenter, d->name);
}

void HostNodeItem::refresh()
{
    const QString name = d->node->nodeName();
    const QFontMetricsF metrics(labelFont());
    prepareGeometryChange();
    d->name = name;
    d->labelRect = QRectF(junctionRadius + 2, -junctionRadius - metrics.height(),
                          metrics.horizontalAdvance(name) + 2, metrics.height());
    setToolTip(name);
    update();
    emit refreshed();
}
