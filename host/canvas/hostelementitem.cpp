#include "hostelementitem.h"

#include <icircuitelement.h>
#include <icircuitelementsymbol.h>

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QTransform>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

const QSizeF fallbackSize(40, 40);
const qreal grid = 10;

QFont captionFont()
{
    QFont font;
    font.setPixelSize(10);
    return font;
}

// An element that draws itself (a sub-circuit, whose picture and terminals
// follow its flip) answers the symbol id on its own object; others hand out
// the symbol of their type.
ICircuitElementSymbol *ownSymbolOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    void *own = object ? object->qt_metacast("com.tarnwick.ICircuitElementSymbol/1.0") : nullptr;
    return static_cast<ICircuitElementSymbol *>(own);
}

ICircuitElementSymbol *symbolOf(ICircuitElement *element)
{
    if (ICircuitElementSymbol *own = ownSymbolOf(element))
        return own;
    ICircuitElementSymbol *symbol = element->elementSymbol();
    if (!symbol)
        return nullptr;
    void *out = nullptr;
    if (symbol->queryInterface(QStringLiteral("ICircuitElementSymbol"), &out) && out)
        return static_cast<ICircuitElementSymbol *>(out);
    return symbol;
}

} // namespace

class HostElementItemPrivate
{
public:
    ICircuitElement *element = nullptr; // not owned; the scene drops the item first
    QString caption;
    QPixmap picture;
    QRectF symbolRect;
    QRectF captionRect;
    QTransform transform;
    bool highlighted = false;

    QRectF bodyRect() const { return transform.mapRect(symbolRect); }
};

HostElementItem::HostElementItem(ICircuitElement *element, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , d(new HostElementItemPrivate)
{
    d->element = element;
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    refresh();
}

HostElementItem::~HostElementItem()
{
    delete d;
}

ICircuitElement *HostElementItem::element() const
{
    return d->element;
}

QString HostElementItem::caption() const
{
    return d->caption;
}

QRectF HostElementItem::symbolRect() const
{
    return d->symbolRect;
}

QTransform HostElementItem::symbolTransform() const
{
    return d->transform;
}

QPointF HostElementItem::terminalOffset(const QPointF &symbolPosition) const
{
    return d->transform.map(symbolPosition);
}

void HostElementItem::setHighlighted(bool highlighted)
{
    if (d->highlighted == highlighted)
        return;
    d->highlighted = highlighted;
    update();
}

bool HostElementItem::isHighlighted() const
{
    return d->highlighted;
}

QRectF HostElementItem::boundingRect() const
{
    return d->bodyRect().united(d->captionRect).adjusted(-3, -3, 3, 3);
}

QPainterPath HostElementItem::shape() const
{
    QPainterPath path;
    path.addRect(d->bodyRect());
    path.addRect(d->captionRect);
    return path;
}

void HostElementItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    painter->save();
    painter->setTransform(d->transform, true);
    if (d->picture.isNull()) {
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::white);
        painter->drawRect(d->symbolRect);
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(d->symbolRect, d->picture, QRectF(d->picture.rect()));
    }
    painter->restore();
    painter->setFont(captionFont());
    painter->setPen(Qt::black);
    painter->drawText(d->captionRect, Qt::AlignCenter, d->caption);

    if (d->highlighted) {
        painter->setPen(QPen(QColor(255, 140, 0), 2));
        painter->setBrush(QColor(255, 220, 0, 70));
        painter->drawRect(d->bodyRect().adjusted(-1, -1, 1, 1));
    } else if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(Qt::blue, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(d->bodyRect().adjusted(-1, -1, 1, 1));
    }
}

void HostElementItem::refresh()
{
    ICircuitElementSymbol *symbol = symbolOf(d->element);
    const QPixmap picture = symbol ? symbol->symbolPixmap() : QPixmap();
    QSizeF size = symbol ? symbol->symbolSize() : QSizeF();
    if (size.isEmpty())
        size = picture.isNull() ? fallbackSize : QSizeF(picture.size());
    const QString caption = d->element->caption();

    QTransform transform;
    transform.rotate(90 * (((d->element->rotation() % 4) + 4) % 4));
    if (!ownSymbolOf(d->element)) {
        const int flip = d->element->flip();
        transform.scale(flip == 2 ? -1 : 1, flip == 1 ? -1 : 1);
    }

    const QFontMetricsF metrics(captionFont());
    const qreal width = metrics.horizontalAdvance(caption) + 4;
    const QRectF symbolRect(QPointF(-size.width() / 2, -size.height() / 2), size);
    const QRectF body = transform.mapRect(symbolRect);
    const QRectF captionRect(-width / 2, body.bottom() + 2, width, metrics.height());

    if (symbolRect != d->symbolRect || captionRect != d->captionRect || transform != d->transform)
        prepareGeometryChange();
    d->transform = transform;
    d->picture = picture;
    d->caption = caption;
    d->symbolRect = symbolRect;
    d->captionRect = captionRect;
    setToolTip(caption);
    update();
    emit refreshed();
}

QVariant HostElementItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // The user's drags land on the grid; places given by the program stay.
    if (change == ItemPositionChange && scene() && scene()->mouseGrabberItem()) {
        const QPointF p = value.toPointF();
        return QPointF(qRound(p.x() / grid) * grid, qRound(p.y() / grid) * grid);
    }
    if (change == ItemPositionHasChanged)
        emit moved();
    return QGraphicsObject::itemChange(change, value);
}
