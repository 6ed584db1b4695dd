#include "hostelementitem.h"

#include <icircuitelement.h>
#include <icircuitelementsymbol.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

const QSizeF fallbackSize(40, 40);

QFont captionFont()
{
    QFont font;
    font.setPixelSize(10);
    return font;
}

// An element that draws itself (a sub-circuit, whose picture follows its
// flip) answers the symbol id on its own object; others hand out the
// symbol of their type.
ICircuitElementSymbol *symbolOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    if (void *own = object ? object->qt_metacast("com.tarnwick.ICircuitElementSymbol/1.0") : nullptr)
        return static_cast<ICircuitElementSymbol *>(own);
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
    bool highlighted = false;
};

HostElementItem::HostElementItem(ICircuitElement *element, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , d(new HostElementItemPrivate)
{
    d->element = element;
    setFlag(ItemIsSelectable);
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
    return d->symbolRect.united(d->captionRect).adjusted(-3, -3, 3, 3);
}

QPainterPath HostElementItem::shape() const
{
    QPainterPath path;
    path.addRect(d->symbolRect);
    path.addRect(d->captionRect);
    return path;
}

void HostElementItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (d->picture.isNull()) {
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::white);
        painter->drawRect(d->symbolRect);
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(d->symbolRect, d->picture, QRectF(d->picture.rect()));
    }
    painter->setFont(captionFont());
    painter->setPen(Qt::black);
    painter->drawText(d->captionRect, Qt::AlignCenter, d->caption);

    if (d->highlighted) {
        painter->setPen(QPen(QColor(255, 140, 0), 2));
        painter->setBrush(QColor(255, 220, 0, 70));
        painter->drawRect(d->symbolRect.adjusted(-1, -1, 1, 1));
    } else if (option->state & QStyle::State_Selected) {
        painter->setPen(QPen(Qt::blue, 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(d->symbolRect.adjusted(-1, -1, 1, 1));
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

    const QFontMetricsF metrics(captionFont());
    const qreal width = metrics.horizontalAdvance(caption) + 4;
    const QRectF symbolRect(QPointF(-size.width() / 2, -size.height() / 2), size);
    const QRectF captionRect(-width / 2, symbolRect.bottom() + 2, width, metrics.height());

    if (symbolRect != d->symbolRect || captionRect != d->captionRect)
        prepareGeometryChange();
    d->picture = picture;
    d->caption = caption;
    d->symbolRect = symbolRect;
    d->captionRect = captionRect;
    setToolTip(caption);
    update();
    emit refreshed();
}
