#include "hostterminalitem.h"

#include <icircuitelement.h>
#include <icircuitelementnode.h>

#include <QBrush>
#include <QPen>

namespace {

const qreal radius = 4;
const qreal highlightRadius = 6;
const qreal danglingRadius = 5;

// The base class takes a dot's bounds from its stroked outline, stroked anew
// after each change of size or pen: every terminal placed, connected or
// restyled stroked its dot twice, a third of placing a chain of resistors.
// A dot has one of a few looks; the bounds of each are the base class's own,
// taken once. A look past those kept is left to the base class.
struct Look
{
    QRectF rect;
    QPen pen;
    int startAngle = 0;
    int spanAngle = 0;
    QRectF bounds;
};

// False when the look is not among those kept and there is no room left.
bool boundsOf(const QGraphicsEllipseItem &item, QRectF *bounds)
{
    static QList<Look> looks;
    for (const Look &look : std::as_const(looks)) {
        if (look.rect == item.rect() && look.startAngle == item.startAngle() && look.spanAngle == item.spanAngle()
            && look.pen == item.pen()) {
            *bounds = look.bounds;
            return true;
        }
    }
    if (looks.size() >= 16)
        return false;
    QGraphicsEllipseItem probe(item.rect());
    probe.setPen(item.pen());
    probe.setStartAngle(item.startAngle());
    probe.setSpanAngle(item.spanAngle());
    *bounds = probe.boundingRect();
    looks.append({item.rect(), item.pen(), item.startAngle(), item.spanAngle(), *bounds});
    return true;
}

} // namespace

class HostTerminalItemPrivate
{
public:
    ICircuitElementNode *terminal = nullptr; // not owned
    QPointF symbolPosition;
    QColor color;
    bool highlighted = false;
    bool dangling = false;

    void apply(QGraphicsEllipseItem *item) const
    {
        const qreal r = highlighted ? highlightRadius : dangling ? danglingRadius : radius;
        item->setRect(-r, -r, 2 * r, 2 * r);
        item->setPen(highlighted ? QPen(QColor(255, 140, 0), 2)
                     : dangling  ? QPen(QColor(220, 0, 0), 2)
                                 : QPen(Qt::black, 1));
        item->setBrush(highlighted ? QColor(255, 220, 0) : color);
    }
};

HostTerminalItem::HostTerminalItem(ICircuitElementNode *terminal, QGraphicsItem *parent)
    : QGraphicsEllipseItem(parent)
    , d(new HostTerminalItemPrivate)
{
    d->terminal = terminal;
    // Above elements and wires, so a press on a terminal finds the terminal.
    setZValue(2);
    refresh();
}

HostTerminalItem::~HostTerminalItem()
{
    delete d;
}

ICircuitElementNode *HostTerminalItem::terminal() const
{
    return d->terminal;
}

QPointF HostTerminalItem::symbolPosition() const
{
    return d->symbolPosition;
}

void HostTerminalItem::setHighlighted(bool highlighted)
{
    if (d->highlighted == highlighted)
        return;
    d->highlighted = highlighted;
    d->apply(this);
}

bool HostTerminalItem::isHighlighted() const
{
    return d->highlighted;
}

void HostTerminalItem::setDangling(bool dangling)
{
    if (d->dangling == dangling)
        return;
    d->dangling = dangling;
    d->apply(this);
}

QRectF HostTerminalItem::boundingRect() const
{
    QRectF bounds;
    return boundsOf(*this, &bounds) ? bounds : QGraphicsEllipseItem::boundingRect();
}

bool HostTerminalItem::isDangling() const
{
    return d->dangling;
}

void HostTerminalItem::refresh()
{
    d->symbolPosition = d->terminal->position();
    d->color = d->terminal->color().isValid() ? d->terminal->color() : QColor(Qt::gray);
    const ICircuitElement *element = d->terminal->hasElement() ? d->terminal->element() : nullptr;
    setToolTip(element ? element->caption() + QLatin1Char('.') + d->terminal->nodeName()
                       : d->terminal->nodeName());
    d->apply(this);
}
