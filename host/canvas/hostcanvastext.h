#pragma once

#include "subckthost_export.h"

#include <QSizeF>
#include <QString>

class QFont;
class QFontMetricsF;
class QPainter;
class QRectF;
class HostCanvasTextPrivate;

// Words on the circuit editor's canvas in one font: the font made once (its
// engine looked up once), each distinct text measured once (shaping text was
// most of what showing an item cost, and names and values repeat), and drawn
// as a bar where the view shows them too small to read: zoomed out over a
// large project, shaping every word again for each paint cost more than
// everything else drawn, and such words are specks.
class SUBCKTHOST_EXPORT HostCanvasText final
{
public:
    HostCanvasText(int pixels, bool bold);
    ~HostCanvasText();
    HostCanvasText(const HostCanvasText &) = delete;
    HostCanvasText &operator=(const HostCanvasText &) = delete;

    const QFont &font() const;
    const QFontMetricsF &metrics() const;
    // The text's advance, as the font's metrics give it for the whole text.
    qreal advance(const QString &text) const;
    // The widest line's advance and the lines' height; empty for no text.
    QSizeF size(const QString &text) const;
    // Whether the words are drawn as words at that level of detail (device
    // pixels per item unit): at least smallestReadable pixels high.
    bool readable(qreal levelOfDetail) const;
    // Draws text into rect with the painter's pen as QPainter::drawText
    // does with these flags; where it would not read, a faint bar in the
    // pen's colour over each line's place instead.
    void draw(QPainter *painter, const QRectF &rect, int flags, const QString &text) const;

    static constexpr qreal smallestReadable = 3;

private:
    HostCanvasTextPrivate *const d;
};
