#include "hostelementitem.h"

#include "hostcanvastext.h"
#include "hostelementlabels.h"
#include "hostsymbolpainter.h"

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitelementsymbol.h>
#include <ielementdesc.h>

#include <QFontMetricsF>
#include <QHash>
#include <QGraphicsScene>
#include <QMetaMethod>
#include <QTransform>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>

namespace {

const QSizeF fallbackSize(40, 40);
const qreal grid = 10;

const int referenceKind = 2; // ground: its symbol says all, its name stays in the tool tip

// The words beside the symbols, one font each; a text is measured once
// whichever item shows it.
HostCanvasText &captionMeasure()
{
    static HostCanvasText measure(10, true);
    return measure;
}

HostCanvasText &valueMeasure()
{
    static HostCanvasText measure(9, false);
    return measure;
}

HostCanvasText &terminalMeasure()
{
    static HostCanvasText measure(8, false);
    return measure;
}

// A name or value's place: its words and a little room.
QSizeF labelSize(const HostCanvasText &measure, const QString &text)
{
    if (text.isEmpty())
        return {};
    const QSizeF words = measure.size(text);
    return QSizeF(words.width() + 4, words.height());
}

// One label per terminal of a sub-circuit, just inside the body from its
// terminal, so the names read upright whatever the turn.
struct TerminalLabel
{
    QString text;
    QRectF rect;
    int alignment = Qt::AlignCenter;
};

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
    QString typeName;     // drawn as its vector symbol when it has one
    bool vector = false;
    bool showCaption = true;
    QPixmap picture;
    QRectF symbolRect;
    // For a block (an element drawing its own symbol) both are placed with
    // its terminal names, when first painted or asked for.
    mutable QRectF captionRect;
    QString valueText;
    mutable QRectF valueRect;
    QSizeF captionSize;
    QSizeF valueSize;
    // Made when first painted or asked for: a large sub-circuit changes
    // once per terminal while it is wired, and names each of them.
    mutable QList<TerminalLabel> terminalLabels;
    mutable bool labelsMade = true;
    QTransform transform;
    bool highlighted = false;
    QRectF keepOut;

    const QList<TerminalLabel> &labels() const;
    void placeBlockLabels(const QList<QRectF> &keepClear) const;

    QRectF labelsRect() const
    {
        labels();
        QRectF r = showCaption ? captionRect : QRectF();
        if (!valueText.isEmpty())
            r = r.isNull() ? valueRect : r.united(valueRect);
        for (const TerminalLabel &label : terminalLabels)
            r = r.isNull() ? label.rect : r.united(label.rect);
        return r;
    }

    QRectF bodyRect() const { return transform.mapRect(symbolRect); }
    // Where a press takes the element: its body, and at least a square
    // around its centre, so a thin symbol (a coil, a lead) is easy to take.
    QRectF hitRect() const { return bodyRect().united(QRectF(-10, -10, 20, 20)); }
};

// One label per terminal, outside the body beside the terminal, clear of
// the wire that leaves it: above a wire leaving sideways, right of one
// leaving up or down. Where a neighbour on the same edge leaves no room
// for it there, the name goes just inside the body instead. The name and
// value then go where no terminal name or wire is.
const QList<TerminalLabel> &HostElementItemPrivate::labels() const
{
    if (labelsMade)
        return terminalLabels;
    labelsMade = true;
    const QRectF body = bodyRect();
    const HostCanvasText &measure = terminalMeasure();
    enum Edge { Left, Right, Top, Bottom };
    struct Placed
    {
        QString name;
        QPointF at;
        Edge edge;
        QSizeF size;
    };
    QList<Placed> placed;
    for (const QString &name : element->elementNodeNames()) {
        ICircuitElementNode *terminal = element->elementNode(name);
        if (!terminal)
            continue;
        const QPointF at = transform.map(terminal->position());
        const qreal toLeft = qAbs(at.x() - body.left());
        const qreal toRight = qAbs(at.x() - body.right());
        const qreal toTop = qAbs(at.y() - body.top());
        const qreal toBottom = qAbs(at.y() - body.bottom());
        const qreal nearest = qMin(qMin(toLeft, toRight), qMin(toTop, toBottom));
        const Edge edge = nearest == toLeft ? Left : nearest == toRight ? Right : nearest == toTop ? Top : Bottom;
        placed.append({name, at, edge, QSizeF(measure.advance(name) + 2, measure.metrics().height())});
    }
    // Terminals by edge, for the room beside each.
    QHash<int, QList<qreal>> along;
    for (const Placed &p : std::as_const(placed))
        along[p.edge].append(p.edge == Left || p.edge == Right ? p.at.y() : p.at.x());
    QList<QRectF> keepClear;
    const qreal lead = 2 * grid; // the first stretch of a terminal's wire
    for (const Placed &p : std::as_const(placed)) {
        TerminalLabel label;
        label.text = p.name;
        const QSizeF &sz = p.size;
        const qreal me = p.edge == Left || p.edge == Right ? p.at.y() : p.at.x();
        // The outside spot runs from the terminal's line up (sideways
        // edges) or right (top and bottom) by the name's height or width.
        const qreal need = p.edge == Left || p.edge == Right ? sz.height() + 1 : sz.width() + 1;
        const QList<qreal> &others = along.value(p.edge);
        const bool room = std::none_of(others.cbegin(), others.cend(), [&](qreal o) {
            return p.edge == Left || p.edge == Right ? o < me && o > me - need : o > me && o < me + need;
        });
        // Outside the body's edge (a picture's terminals lie a little inside it).
        switch (p.edge) {
        case Left:
            label.rect = room ? QRectF(QPointF(body.left() - 2 - sz.width(), p.at.y() - 1 - sz.height()), sz)
                              : QRectF(QPointF(p.at.x() + 3, p.at.y() - sz.height() / 2), sz);
            label.alignment = (room ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            keepClear.append(QRectF(QPointF(body.left() - lead, p.at.y() - 1), QPointF(p.at.x(), p.at.y() + 1)));
            break;
        case Right:
            label.rect = room ? QRectF(QPointF(body.right() + 2, p.at.y() - 1 - sz.height()), sz)
                              : QRectF(QPointF(p.at.x() - 3 - sz.width(), p.at.y() - sz.height() / 2), sz);
            label.alignment = (room ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            keepClear.append(QRectF(QPointF(p.at.x(), p.at.y() - 1), QPointF(body.right() + lead, p.at.y() + 1)));
            break;
        case Top:
            label.rect = room ? QRectF(QPointF(p.at.x() + 2, body.top() - 1 - sz.height()), sz)
                              : QRectF(QPointF(p.at.x() - sz.width() / 2, p.at.y() + 3), sz);
            label.alignment = room ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            keepClear.append(QRectF(QPointF(p.at.x() - 1, body.top() - lead), QPointF(p.at.x() + 1, p.at.y())));
            break;
        case Bottom:
            label.rect = room ? QRectF(QPointF(p.at.x() + 2, body.bottom() + 1), sz)
                              : QRectF(QPointF(p.at.x() - sz.width() / 2, p.at.y() - 3 - sz.height()), sz);
            label.alignment = room ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
            keepClear.append(QRectF(QPointF(p.at.x() - 1, p.at.y()), QPointF(p.at.x() + 1, body.bottom() + lead)));
            break;
        }
        if (!room)
            label.rect &= body;
        keepClear.append(label.rect);
        terminalLabels.append(label);
    }
    placeBlockLabels(keepClear);
    return terminalLabels;
}

// The name above a block (or a lying part) and the value below it:
// centred, to the left, to the right, or beside a wire leaving the middle
// of that edge; next to
// the edge or past the terminal names along it; else beyond everything in
// keepClear.
void HostElementItemPrivate::placeBlockLabels(const QList<QRectF> &keepClear) const
{
    const QRectF body = bodyRect();
    const qreal nameHeight = terminalMeasure().metrics().height() + 1;
    const auto clear = [&](const QRectF &r) {
        return std::none_of(keepClear.cbegin(), keepClear.cend(), [&](const QRectF &k) { return k.intersects(r); });
    };
    const auto pick = [&](const QSizeF &sz, bool above) {
        const qreal edge = above ? body.top() - 1 - sz.height() : body.bottom() + 1;
        QList<QRectF> spots;
        for (const qreal y : {edge, above ? edge - nameHeight : edge + nameHeight}) {
            const qreal middle = body.center().x();
            for (const qreal x : {middle - sz.width() / 2, body.left(), body.right() - sz.width(), middle + 4,
                                  middle - 4 - sz.width()})
                spots.append(QRectF(QPointF(x, y), sz));
        }
        for (const QRectF &spot : std::as_const(spots)) {
            if (clear(spot))
                return spot;
        }
        QRectF spot = spots.first();
        for (const QRectF &k : keepClear) {
            if (k.intersects(spot))
                spot.moveTop(above ? std::min(spot.top(), k.top() - 1 - sz.height()) : std::max(spot.top(), k.bottom() + 1));
        }
        return spot;
    };
    captionRect = showCaption ? pick(captionSize, true) : QRectF();
    valueRect = pick(valueSize, false);
}

HostElementItem::HostElementItem(ICircuitElement *element, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , d(new HostElementItemPrivate)
{
    d->element = element;
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    // A sub-circuit tells of a parameter's new value only by its name.
    // Connected by the signal's place among the class's methods: the text
    // macros parse and look up both ends again for each part shown.
    static const QMetaMethod refreshValue = staticMetaObject.method(staticMetaObject.indexOfSlot("refreshValue()"));
    QObject *object = element->containerObject();
    const int changed = object ? object->metaObject()->indexOfSignal("propertyChanged(QString)") : -1;
    if (changed >= 0)
        connect(object, object->metaObject()->method(changed), this, refreshValue);
    refresh();
}

void HostElementItem::refreshValue()
{
    if (HostElementLabels::valueText(d->element) != d->valueText)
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

QRectF HostElementItem::bodyRect() const
{
    return d->bodyRect();
}

QRectF HostElementItem::keepOutRect() const
{
    return d->keepOut;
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

QString HostElementItem::valueText() const
{
    return d->valueText;
}

QRectF HostElementItem::captionRect() const
{
    d->labels();
    return d->showCaption ? d->captionRect : QRectF();
}

QRectF HostElementItem::valueRect() const
{
    d->labels();
    return d->valueText.isEmpty() ? QRectF() : d->valueRect;
}

QList<QRectF> HostElementItem::terminalLabelRects() const
{
    QList<QRectF> rects;
    for (const TerminalLabel &label : d->labels())
        rects.append(label.rect);
    return rects;
}

QStringList HostElementItem::terminalLabels() const
{
    QStringList texts;
    for (const TerminalLabel &label : d->labels())
        texts.append(label.text);
    return texts;
}

bool HostElementItem::isVectorSymbol() const
{
    return d->vector;
}

QRectF HostElementItem::boundingRect() const
{
    QRectF r = d->hitRect();
    const QRectF labels = d->labelsRect();
    if (!labels.isNull())
        r = r.united(labels);
    return r.adjusted(-3, -3, 3, 3);
}

QPainterPath HostElementItem::shape() const
{
    // The rects overlap: their union, not the odd-even rule's holes.
    d->labels();
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRect(d->hitRect());
    if (d->showCaption)
        path.addRect(d->captionRect);
    if (!d->valueText.isEmpty())
        path.addRect(d->valueRect);
    return path;
}

void HostElementItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    d->labels();
    painter->save();
    painter->setTransform(d->transform, true);
    if (d->vector) {
        HostSymbolPainter::paint(painter, d->typeName);
    } else if (d->picture.isNull()) {
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::white);
        painter->drawRect(d->symbolRect);
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(d->symbolRect, d->picture, QRectF(d->picture.rect()));
    }
    painter->restore();
    if (d->showCaption) {
        painter->setPen(Qt::black);
        captionMeasure().draw(painter, d->captionRect, Qt::AlignLeft | Qt::AlignVCenter, d->caption);
    }
    if (!d->valueText.isEmpty()) {
        painter->setPen(QColor(0, 70, 160));
        valueMeasure().draw(painter, d->valueRect, Qt::AlignLeft | Qt::AlignTop, d->valueText);
    }
    if (!d->labels().isEmpty()) {
        painter->setPen(QColor(60, 60, 60));
        for (const TerminalLabel &label : d->labels())
            terminalMeasure().draw(painter, label.rect, label.alignment, label.text);
    }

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
    IElementDesc *desc = d->element->elementDesc();
    const QString typeName = desc ? desc->elementTypeName() : QString();
    const bool own = ownSymbolOf(d->element) != nullptr;
    const bool vector = !own && HostSymbolPainter::hasSymbol(typeName);
    QPixmap picture;
    QSizeF size;
    if (vector) {
        size = HostSymbolPainter::boundingRect(typeName).size();
    } else {
        ICircuitElementSymbol *symbol = symbolOf(d->element);
        picture = symbol ? symbol->symbolPixmap() : QPixmap();
        size = symbol ? symbol->symbolSize() : QSizeF();
        if (size.isEmpty())
            size = picture.isNull() ? fallbackSize : QSizeF(picture.size());
    }
    const QString caption = d->element->caption();
    const bool showCaption = !desc || desc->elementKind() != referenceKind;
    const QString value = HostElementLabels::valueText(d->element);

    QTransform transform;
    transform.rotate(90 * (((d->element->rotation() % 4) + 4) % 4));
    if (!own) {
        const int flip = d->element->flip();
        transform.scale(flip == 2 ? -1 : 1, flip == 1 ? -1 : 1);
    }

    const QRectF symbolRect(QPointF(-size.width() / 2, -size.height() / 2), size);
    const QRectF body = transform.mapRect(symbolRect);
    const QSizeF captionSize = labelSize(captionMeasure(), caption);
    const QSizeF valueSize = labelSize(valueMeasure(), value);
    QRectF captionRect;
    QRectF valueRect;
    if (body.width() >= body.height() || own) {
        // Lying parts and blocks: the name above, the value below.
        captionRect = QRectF(QPointF(-captionSize.width() / 2, body.top() - 1 - captionSize.height()), captionSize);
        valueRect = QRectF(QPointF(-valueSize.width() / 2, body.bottom() + 1), valueSize);
    } else {
        // Standing parts: both to the right, the name on top.
        const qreal height = captionSize.height() + valueSize.height();
        captionRect = QRectF(QPointF(body.right() + 3, -height / 2), captionSize);
        valueRect = QRectF(QPointF(body.right() + 3, captionRect.bottom()), valueSize);
    }
    if (!showCaption)
        valueRect.moveTop(captionRect.top());

    // A block's labels are placed again (lazily) with its terminal names.
    if (own || symbolRect != d->symbolRect || captionRect != d->captionRect || valueRect != d->valueRect
        || transform != d->transform || showCaption != d->showCaption || value.isEmpty() != d->valueText.isEmpty())
        prepareGeometryChange();
    d->captionSize = captionSize;
    d->valueSize = valueSize;
    d->transform = transform;
    d->typeName = typeName;
    d->vector = vector;
    d->showCaption = showCaption;
    d->picture = picture;
    d->caption = caption;
    d->valueText = value;
    d->symbolRect = symbolRect;
    d->captionRect = captionRect;
    d->valueRect = valueRect;
    d->terminalLabels.clear();
    d->labelsMade = !own;
    // Wires keep out of the body, but may leave a terminal outwards: a side
    // holding terminals (a picture's lie a little inside it) comes in to
    // them, and a drawn symbol's leads, being thin lines, come in by a
    // lead's end more, so a wire may leave one sideways.
    const qreal margin = 6;
    const qreal lead = vector ? grid / 2 : 0;
    qreal left = body.left(), right = body.right(), top = body.top(), bottom = body.bottom();
    // Where a lying part's terminals on its top or bottom send their wires:
    // its name and value keep clear of them.
    QList<QRectF> wiresOut;
    const bool lying = vector && (body.width() >= body.height());
    for (const QString &name : d->element->elementNodeNames()) {
        ICircuitElementNode *terminal = d->element->elementNode(name);
        if (!terminal)
            continue;
        const QPointF at = transform.map(terminal->position());
        if (lying && qAbs(at.y() - body.top()) <= 1)
            wiresOut.append(QRectF(QPointF(at.x() - 2, at.y() - 3 * grid), QPointF(at.x() + 2, at.y())));
        else if (lying && qAbs(at.y() - body.bottom()) <= 1)
            wiresOut.append(QRectF(QPointF(at.x() - 2, at.y()), QPointF(at.x() + 2, at.y() + 3 * grid)));
        if (at.x() >= body.left() && at.x() - body.left() <= margin)
            left = std::max(left, at.x() + lead);
        if (at.x() <= body.right() && body.right() - at.x() <= margin)
            right = std::min(right, at.x() - lead);
        if (at.y() >= body.top() && at.y() - body.top() <= margin)
            top = std::max(top, at.y() + lead);
        if (at.y() <= body.bottom() && body.bottom() - at.y() <= margin)
            bottom = std::min(bottom, at.y() - lead);
    }
    d->keepOut = left < right && top < bottom ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
    if (!wiresOut.isEmpty()) {
        prepareGeometryChange();
        d->placeBlockLabels(wiresOut);
    }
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
