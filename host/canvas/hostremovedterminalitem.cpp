/*
 * Builds the red cross that marks a lost terminal and keeps what the scene needs to find the mark
 * and remove it again. The constructor draws two diagonals around the item's origin with a 2-pixel
 * cosmetic pen and stacks the item at z 3. shape widens the hit area to the square the cross
 * spans. The accessors return the stored position, terminal name, node name and tag unchanged.
 */
#include "hostremovedterminalitem.h"

#include <QCoreApplication>
#include <QPen>

namespace {

// Half the cross's size in item units: each diagonal runs from -5 to 5, so the cross spans 10 by
// 10 around the origin.
const qreal arm = 5;

} // namespace

class HostRemovedTerminalItemPrivate
{
public:
    QPointF symbolPosition;
    QString terminal;
    QString node;
    const void *tag = nullptr;
};

HostRemovedTerminalItem::HostRemovedTerminalItem(const QPointF &symbolPosition, const QString &terminal,
                                                 const QString &node, const void *tag, QGraphicsItem *parent)
    : QGraphicsPathItem(parent)
    , d(new HostRemovedTerminalItemPrivate{symbolPosition, terminal, node, tag})
{
    QPainterPath cross;
    cross.moveTo(-arm, -arm);
    cross.lineTo(arm, arm);
    cross.moveTo(-arm, arm);
    cross.lineTo(arm, -arm);
    setPath(cross);
    QPen pen(QColor(0xd0, 0x20, 0x20), 2);
    // Cosmetic: stays 2 pixels wide at any zoom of the view.
    pen.setCosmetic(true);
    setPen(pen);
    setFlag(ItemIsSelectable);
    // Above the element and its terminals.
    setZValue(3);
    setToolTip(QCoreApplication::translate("HostRemovedTerminalItem",
                                           "Terminal %1 is gone from the element's entry; it was connected to %2.\n"
                                           "Draw a wire here to connect to %2 again, or delete this mark.")
                   .arg(terminal, node));
}

HostRemovedTerminalItem::~HostRemovedTerminalItem()
{
    delete d;
}

QPainterPath HostRemovedTerminalItem::shape() const
{
    QPainterPath square;
    square.addRect(-arm, -arm, 2 * arm, 2 * arm);
    return square;
}

QPointF HostRemovedTerminalItem::symbolPosition() const
{
    return d->symbolPosition;
}

QString HostRemovedTerminalItem::terminal() const
{
    return d->terminal;
}

QString HostRemovedTerminalItem::node() const
{
    return d->node;
}

const void *HostRemovedTerminalItem::tag() const
{
    return d->tag;
}
