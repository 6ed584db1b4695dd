#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

class ICircuitElementNode;

// One terminal placed on a symbol, as the writer needs it.
struct SubCircuitSymbolNode
{
    QPointF position;                        // in the symbol's own coordinates, origin at the body's centre
    ICircuitElementNode *terminal = nullptr; // null: unbound
    QString originalName;
    QString name;
};

// A symbol as the user designed it.
struct SubCircuitSymbol
{
    QList<SubCircuitSymbolNode> nodes;
    QImage picture; // null: no picture
    QSize size{5, 5}; // grid points
    bool zoomFit = true;
};
