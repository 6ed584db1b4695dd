#pragma once

#include <QColor>
#include <QPointF>
#include <QSharedData>
#include <QString>

// What an entry says of one of its terminals: name, type, colour and place on
// the symbol. Shared by that terminal of every element built from the entry
// in one placement (a hierarchy builds an entry thousands of times); a
// terminal changed later gets a copy of its own.
class CSubCircuitTerminalLook : public QSharedData
{
public:
    QString name;         // "ElementNodeName"
    QString description;  // "ElementNodeType"
    QColor color;         // "Color", invalid when not given
    QPointF basePosition; // "X", "Y", before any flip
};
