/*
 * Draws a net's name as a flag whose tip sits on the wire: a box above and right of the anchor,
 * joined to it by a line, with a dot at the tip. The item is a child of its net's HostNodeItem,
 * and it asks that net whether it is highlighted when choosing its colour. The box is computed
 * once in the constructor from the text's width.
 */
#include "hostnetlabelitem.h"

#include "hostcanvastext.h"
#include "hostnodeitem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

const qreal rise = 6; // the flag sits above the wire, clear of it

HostCanvasText &labelText()
{
    // Shared by every label and made on first use, so all flags are measured and drawn with the
    // same text settings.
    static HostCanvasText text(11, true);
    return text;
}

} // namespace

class HostNetLabelItemPrivate
{
public:
    HostNodeItem *net = nullptr;
    QPointF anchor;
    QString text;
    QRectF box; // the flag, in scene coordinates
};

HostNetLabelItem::HostNetLabelItem(const QPointF &at, const QString &text, HostNodeItem *net)
    : QGraphicsItem(net)
    , d(new HostNetLabelItemPrivate)
{
    d->net = net;
    d->anchor = at;
    d->text = text;
    const HostCanvasText &words = labelText();
    const qreal height = words.metrics().height() + 2;
    // The box starts 2 right of the tip, its bottom lies rise above it, and its width is the
    // text's advance plus 8. For example, a tip at (100, 50) with text height 12 and advance 30
    // gives a 38 by 14 box at (102, 30).
    d->box = QRectF(at.x() + 2, at.y() - rise - height, words.advance(text) + 8, height);
    setFlag(ItemIsSelectable);
    setToolTip(text);
}

HostNetLabelItem::~HostNetLabelItem()
{
    delete d;
}

HostNodeItem *HostNetLabelItem::net() const
{
    return d->net;
}

QPointF HostNetLabelItem::anchor() const
{
    return d->anchor;
}

QString HostNetLabelItem::text() const
{
    return d->text;
}

QRectF HostNetLabelItem::boundingRect() const
{
    // Covers the box, the tip (a 1 by 1 rect at the anchor) and so the line between them, padded
    // by 3 so the pen and the tip's dot of radius 1.5 are not clipped.
    return d->box.united(QRectF(d->anchor, QSizeF(1, 1))).adjusted(-3, -3, 3, 3);
}

QPainterPath HostNetLabelItem::shape() const
{
    // Only the box is hit-testable, so a click on the line or the tip does not select the label.
    QPainterPath path;
    path.addRect(d->box);
    return path;
}

void HostNetLabelItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = option->state & QStyle::State_Selected;
    // The net's highlight wins over selection; otherwise the label uses a darker wire green.
    const QColor color = d->net->isHighlighted() ? HostNodeItem::highlightColor()
        : selected                               ? QColor(Qt::blue)
                                                 : HostNodeItem::wireColor().darker(130);
    painter->setPen(QPen(color, 1));
    // The line runs from the tip to the box's bottom-left corner.
    painter->drawLine(d->anchor, QPointF(d->box.left(), d->box.bottom()));
    painter->setBrush(QColor(255, 255, 225));
    painter->drawRect(d->box);
    labelText().draw(painter, d->box, Qt::AlignCenter, d->text);
    painter->setBrush(color);
    painter->drawEllipse(d->anchor, 1.5, 1.5);
}
