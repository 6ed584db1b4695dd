#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

class ICircuitElementNode;

// A terminal's binding as a file gave it, when the circuit holds no terminal
// that it names: written back as it was rather than stripped.
struct SubCircuitKeptBinding
{
    int elementId = -1; // ElementID; -1: nothing kept
    QString type;       // ElementNodeType
    QString color;      // Color, as written

    bool isValid() const { return elementId >= 0; }
};

// One terminal placed on a symbol, as the writer needs it.
struct SubCircuitSymbolNode
{
    QPointF position;                        // in the symbol's own coordinates, origin at the body's centre
    ICircuitElementNode *terminal = nullptr; // null: unbound, or kept below
    QString originalName;
    QString name;
    SubCircuitKeptBinding kept;              // written when terminal is null
};

// A symbol as the user designed it.
struct SubCircuitSymbol
{
    QList<SubCircuitSymbolNode> nodes;
    QImage picture; // null: no picture
    QSize size{5, 5}; // grid points
    bool zoomFit = true;
};
