/*
 * Keeps one font and its metrics per instance and remembers measurements: single-line advances in
 * one hash, multi-line block sizes in another. Each hash is emptied wholesale once it holds
 * mostKept entries. size builds block sizes from per-line advances. draw uses size and advance to
 * place the bars it paints when readable, judged from the painter's world transform, says the
 * words would be too small.
 */
#include "hostcanvastext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStringList>
#include <QStyleOptionGraphicsItem>

namespace {

// Bounded: a large project's names are each measured once anyway.
constexpr qsizetype mostKept = 65536;

QFont makeFont(int pixels, bool bold)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

class HostCanvasTextPrivate
{
public:
    // Metrics are built from font, which works because font is declared, and so initialised,
    // before metrics.
    HostCanvasTextPrivate(int pixels, bool bold) : font(makeFont(pixels, bold)), metrics(font), pixels(pixels) {}

    QFont font;
    QFontMetricsF metrics;
    int pixels;
    QHash<QString, qreal> advances;
    QHash<QString, QSizeF> blocks; // of texts of several lines
};

HostCanvasText::HostCanvasText(int pixels, bool bold)
    : d(new HostCanvasTextPrivate(pixels, bold))
{
}

HostCanvasText::~HostCanvasText()
{
    delete d;
}

const QFont &HostCanvasText::font() const
{
    return d->font;
}

const QFontMetricsF &HostCanvasText::metrics() const
{
    return d->metrics;
}

qreal HostCanvasText::advance(const QString &text) const
{
    const auto known = d->advances.constFind(text);
    if (known != d->advances.constEnd())
        return known.value();
    const qreal width = d->metrics.horizontalAdvance(text);
    // At the cap the whole cache is emptied, so it never holds more than mostKept entries; texts
    // are measured again as they come.
    if (d->advances.size() >= mostKept)
        d->advances.clear();
    d->advances.insert(text, width);
    return width;
}

QSizeF HostCanvasText::size(const QString &text) const
{
    if (text.isEmpty())
        return {};
    // Single-line text goes through the advance cache only, never into blocks.
    if (!text.contains(QLatin1Char('\n')))
        return QSizeF(advance(text), d->metrics.height());
    const auto known = d->blocks.constFind(text);
    if (known != d->blocks.constEnd())
        return known.value();
    qreal width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        width = qMax(width, advance(line));
    // Example: "R1\n10k" with line advances 14 and 18 gives width 18 and height twice the line
    // height.
    const QSizeF size(width, d->metrics.height() * lines.size());
    if (d->blocks.size() >= mostKept)
        d->blocks.clear();
    d->blocks.insert(text, size);
    return size;
}

bool HostCanvasText::readable(qreal levelOfDetail) const
{
    // Example: a 12-pixel font at level of detail 0.25 gives 3, drawn as words; at 0.2 it gives
    // 2.4, drawn as bars.
    return d->pixels * levelOfDetail >= smallestReadable;
}

void HostCanvasText::draw(QPainter *painter, const QRectF &rect, int flags, const QString &text) const
{
    if (text.isEmpty())
        return;
    if (readable(QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()))) {
        painter->setFont(d->font);
        painter->drawText(rect, flags, text);
        return;
    }
    // Each line as a bar across the middle of its height, where the
    // words would stand: the drawing keeps its look of labelled parts.
    QColor ink = painter->pen().color();
    ink.setAlphaF(ink.alphaF() * 0.4);
    const qreal lineHeight = d->metrics.height();
    const QSizeF block = size(text);
    // The block's top follows the vertical alignment flag, or the rect's top when none is set, so
    // the bars sit where drawText would put the lines.
    const qreal top = flags & Qt::AlignBottom    ? rect.bottom() - block.height()
                      : flags & Qt::AlignVCenter ? rect.center().y() - block.height() / 2
                                                 : rect.top();
    const auto bar = [&](qsizetype line, qreal width) {
        const qreal left = flags & Qt::AlignRight     ? rect.right() - width
                           : flags & Qt::AlignHCenter ? rect.center().x() - width / 2
                                                      : rect.left();
        // Each bar covers the middle 40% of its line, from 0.3 to 0.7 of the line height.
        painter->fillRect(QRectF(left, top + (line + 0.3) * lineHeight, width, 0.4 * lineHeight), ink);
    };
    if (!text.contains(QLatin1Char('\n'))) {
        bar(0, block.width());
        return;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        bar(i, advance(lines.at(i)));
}
