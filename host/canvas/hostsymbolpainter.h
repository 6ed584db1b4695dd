#pragma once

#include "subckthost_export.h"

#include <QPainterPath>
#include <QPixmap>
#include <QString>

class QPainter;

// The standard schematic symbols of the host's primitive element types
// (zig-zag resistor, capacitor plates, coil, source circles with + and - or
// an arrow, ground bars, battery, gate, probe...), as vector paths in symbol
// coordinates: origin at the centre, each lead ending on the terminal
// position the catalog gives, so they stay sharp at any zoom and turn and
// mirror with their element. Types without a drawing here keep their own
// picture.
class SUBCKTHOST_EXPORT HostSymbolPainter final
{
public:
    static bool hasSymbol(const QString &typeName);
    // Lines, drawn with a pen; empty for a type without a symbol.
    static QPainterPath strokes(const QString &typeName);
    // Solid parts (plates, arrow heads, marks), filled with the pen's colour.
    static QPainterPath fills(const QString &typeName);
    // Both, with the pen's width: centred on the origin, so a turned or
    // mirrored symbol keeps its centre.
    static QRectF boundingRect(const QString &typeName);
    // Draws the symbol in symbol coordinates on painter, its lines width wide.
    static void paint(QPainter *painter, const QString &typeName, const QColor &ink = Qt::black,
                      qreal width = penWidth);
    // The symbol scaled into a square picture of that side, for lists; its
    // lines stay at least 1.5 pixels wide.
    static QPixmap pixmap(const QString &typeName, int side);

    static constexpr qreal penWidth = 1.5;
};
