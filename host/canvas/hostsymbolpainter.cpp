/*
 * Holds vector drawings of element symbols, keyed by type name, and draws them. Each symbol is two
 * paths in item coordinates centred near the origin: strokes outlined with the pen and fills
 * painted solid in the same ink. Builder functions run once to fill a static table on first use.
 * Every public method looks the name up there: an unknown name gives empty paths, an empty
 * rectangle, no drawing, or a null pixmap.
 */
#include "hostsymbolpainter.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QtMath>

namespace {

struct Symbol
{
    QPainterPath strokes;
    QPainterPath fills;
};

// Starts a new subpath, so consecutive calls draw separate segments, while a following lineTo
// continues from (x2, y2).
void line(QPainterPath &path, qreal x1, qreal y1, qreal x2, qreal y2)
{
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
}

// A small + or -, centred on (x, y).
void plus(QPainterPath &path, qreal x, qreal y)
{
    line(path, x - 3, y, x + 3, y);
    line(path, x, y - 3, x, y + 3);
}

void minus(QPainterPath &path, qreal x, qreal y)
{
    line(path, x - 3, y, x + 3, y);
}

// Text as outlines, centred on (x, y): it scales and turns as the lines do.
void text(QPainterPath &path, const QString &s, qreal x, qreal y, int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(true);
    QPainterPath glyphs;
    glyphs.addText(0, 0, font, s);
    const QRectF r = glyphs.boundingRect();
    path.addPath(glyphs.translated(x - r.center().x(), y - r.center().y()));
}

// Two terminals at (-30, 0) and (30, 0).
Symbol resistor()
{
    Symbol s;
    line(s.strokes, -30, 0, -15, 0);
    s.strokes.lineTo(-12.5, -6);
    // Zigzag corners at x -7.5, -2.5, 2.5, 7.5, 12.5, alternating between y 6 and -6: i 1 gives
    // (-7.5, 6), i 5 gives (12.5, 6).
    for (int i = 1; i < 6; ++i)
        s.strokes.lineTo(-12.5 + 5 * i, i % 2 ? 6 : -6);
    s.strokes.lineTo(15, 0);
    s.strokes.lineTo(30, 0);
    return s;
}

Symbol capacitor()
{
    Symbol s;
    line(s.strokes, -30, 0, -4, 0);
    line(s.strokes, 4, 0, 30, 0);
    // Plates from x -5 to -2.5 and 2.5 to 5; the leads stop at ±4, inside the plates, so no gap
    // shows.
    s.fills.addRect(-5, -11, 2.5, 22);
    s.fills.addRect(2.5, -11, 2.5, 22);
    return s;
}

Symbol inductor()
{
    Symbol s;
    line(s.strokes, -30, 0, -16, 0);
    // Four half circles of diameter 8 from x -16 to 16; starting at 180° and sweeping -180° puts
    // each hump above the axis.
    for (int i = 0; i < 4; ++i)
        s.strokes.arcTo(QRectF(-16 + 8 * i, -4, 8, 8), 180, -180);
    s.strokes.lineTo(30, 0);
    return s;
}

// Terminals at (0, -30) (p) and (0, 30) (n).
Symbol sourceCircle()
{
    // The leads stop at the circle's radius of 14.
    Symbol s;
    line(s.strokes, 0, -30, 0, -14);
    line(s.strokes, 0, 14, 0, 30);
    s.strokes.addEllipse(QPointF(0, 0), 14, 14);
    return s;
}

Symbol voltageSource()
{
    Symbol s = sourceCircle();
    plus(s.strokes, 0, -6);
    minus(s.strokes, 0, 7);
    return s;
}

// SPICE's current flows from p through the source to n: the arrow points at n.
Symbol currentSource()
{
    Symbol s = sourceCircle();
    // Shaft from y -8 to 4, and a filled head whose tip at y 9 points down toward n.
    line(s.strokes, 0, -8, 0, 4);
    QPainterPath head;
    head.moveTo(0, 9);
    head.lineTo(-4.5, 1);
    head.lineTo(4.5, 1);
    head.closeSubpath();
    s.fills.addPath(head);
    return s;
}

// Terminal at (0, -20).
Symbol ground()
{
    Symbol s;
    line(s.strokes, 0, -20, 0, 0);
    line(s.strokes, -12, 0, 12, 0);
    line(s.strokes, -7, 4, 7, 4);
    line(s.strokes, -2, 8, 2, 8);
    return s;
}

// A voltmeter: in (-30, -10) and ref (-30, 10) measured, out (30, 0) gives it.
Symbol voltageProbe()
{
    Symbol s;
    const qreal r = 13;
    // Where the leads at y ±10 meet the circle: x = -sqrt(13² - 10²) = -sqrt(69), about -8.3.
    const qreal edge = -std::sqrt(r * r - 100);
    s.strokes.addEllipse(QPointF(0, 0), r, r);
    line(s.strokes, -30, -10, edge, -10);
    line(s.strokes, -30, 10, edge, 10);
    line(s.strokes, r, 0, 30, 0);
    plus(s.strokes, -22, -16);
    minus(s.strokes, -22, 16);
    text(s.fills, QStringLiteral("V"), 0, 0, 14);
    return s;
}

// ANSI AND: a (-30, -10), b (-30, 10), y (30, 0), supply vdd (0, -30).
Symbol andGate()
{
    Symbol s;
    s.strokes.moveTo(-15, -15);
    s.strokes.lineTo(0, -15);
    // Right half of the circle of radius 15, from the top sweeping to the bottom; the closed path
    // gives the D with its flat back at x -15.
    s.strokes.arcTo(QRectF(-15, -15, 30, 30), 90, -180);
    s.strokes.lineTo(-15, 15);
    s.strokes.closeSubpath();
    line(s.strokes, -30, -10, -15, -10);
    line(s.strokes, -30, 10, -15, 10);
    line(s.strokes, 15, 0, 30, 0);
    line(s.strokes, 0, -30, 0, -15);
    return s;
}

// IEC box with the thermistor's slanted stroke: hot (-30, 0), cold (30, 0).
Symbol thermalResistor()
{
    Symbol s;
    line(s.strokes, -30, 0, -15, 0);
    s.strokes.addRect(-15, -6, 30, 12);
    line(s.strokes, 15, 0, 30, 0);
    // A short flat foot from (-19, 11) to (-12, 11), then the slant up across the box to (12,
    // -11).
    s.strokes.moveTo(-19, 11);
    s.strokes.lineTo(-12, 11);
    s.strokes.lineTo(12, -11);
    return s;
}

// A two-cell battery: vdd (0, -30) on the long plate, gnd (0, 30).
Symbol powerSupply()
{
    Symbol s;
    line(s.strokes, 0, -30, 0, -9);
    line(s.strokes, -12, -9, 12, -9);
    line(s.strokes, -12, 1, 12, 1);
    line(s.strokes, 0, 7, 0, 30);
    // Short thick plates below each long line; the lower lead starts at y 7, the lower plate's
    // bottom edge.
    s.fills.addRect(-6, -5.5, 12, 2.5);
    s.fills.addRect(-6, 4.5, 12, 2.5);
    plus(s.strokes, 12, -16);
    return s;
}

// Assigns a supply to what it is placed with: vdd (-20, 0), gnd (20, 0).
Symbol assignPower()
{
    Symbol s;
    line(s.strokes, -20, 0, -9, 0);
    line(s.strokes, 9, 0, 20, 0);
    s.strokes.addRoundedRect(QRectF(-9, -9, 18, 18), 3, 3);
    QPainterPath bolt;
    bolt.moveTo(2, -7);
    bolt.lineTo(-4.5, 1);
    bolt.lineTo(-0.5, 1);
    bolt.lineTo(-2, 7);
    bolt.lineTo(4.5, -1);
    bolt.lineTo(0.5, -1);
    bolt.closeSubpath();
    s.fills.addPath(bolt);
    return s;
}

const QHash<QString, Symbol> &symbols()
{
    // Built on the first call; every later call returns the same table.
    static const QHash<QString, Symbol> all{
        {QStringLiteral("resistor"), resistor()},
        {QStringLiteral("capacitor"), capacitor()},
        {QStringLiteral("inductor"), inductor()},
        {QStringLiteral("voltage_source"), voltageSource()},
        {QStringLiteral("current_source"), currentSource()},
        {QStringLiteral("ground"), ground()},
        {QStringLiteral("voltage_probe"), voltageProbe()},
        {QStringLiteral("and_gate"), andGate()},
        {QStringLiteral("thermal_resistor"), thermalResistor()},
        {QStringLiteral("power_supply"), powerSupply()},
        {QStringLiteral("assign_power"), assignPower()},
    };
    return all;
}

} // namespace

bool HostSymbolPainter::hasSymbol(const QString &typeName)
{
    return symbols().contains(typeName);
}

QPainterPath HostSymbolPainter::strokes(const QString &typeName)
{
    return symbols().value(typeName).strokes;
}

QPainterPath HostSymbolPainter::fills(const QString &typeName)
{
    return symbols().value(typeName).fills;
}

// Kept symmetric about the origin so the symbol stays centred when turned. With pen width p,
// ground's strokes (y -20 to 8) widen to -20-p/2 to 8+p/2, so h = 20+p/2 and the rectangle spans
// ±h.
QRectF HostSymbolPainter::boundingRect(const QString &typeName)
{
    const auto it = symbols().constFind(typeName);
    if (it == symbols().cend())
        return {};
    const qreal half = penWidth / 2;
    const QRectF r = it->strokes.boundingRect().adjusted(-half, -half, half, half).united(it->fills.boundingRect());
    const qreal w = qMax(-r.left(), r.right());
    const qreal h = qMax(-r.top(), r.bottom());
    return QRectF(-w, -h, 2 * w, 2 * h);
}

// Painter state is saved and restored, so the caller's pen, brush and hints are unchanged
// afterwards.
void HostSymbolPainter::paint(QPainter *painter, const QString &typeName, const QColor &ink, qreal width)
{
    const auto it = symbols().constFind(typeName);
    if (it == symbols().cend())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(it->strokes);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawPath(it->fills);
    painter->restore();
}

// Fits the symbol's bounding box into side minus 2 pixels, centred. For bounds 60 wide and side
// 32, scale = 30/60 = 0.5 and the width is max(penWidth, 3) symbol units, at least 1.5 pixels.
QPixmap HostSymbolPainter::pixmap(const QString &typeName, int side)
{
    if (!hasSymbol(typeName) || side <= 0)
        return {};
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QRectF bounds = boundingRect(typeName);
    const qreal scale = (side - 2) / qMax(bounds.width(), bounds.height());
    painter.translate(side / 2.0, side / 2.0);
    painter.scale(scale, scale);
    paint(&painter, typeName, Qt::black, qMax(penWidth, 1.5 / scale));
    painter.end();
    return picture;
}
