#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPolygonF>
#include <QString>

// What one step of the history changed, each side as the circuit held it.
// Elements are named by caption and nets by name, never by address: an
// undo makes elements anew, and the steps around it still find them.

// An element as the project file writes it, and its place in the list.
struct HostKeptElement
{
    int index = -1;
    QString caption;
    QByteArray xml; // the project file's <Element>, attributes in name order
};

// A net: its terminals in order ("caption", "terminal") and its drawing.
struct HostKeptNode
{
    int index = -1;
    QString name;
    int bendDistance = 0;
    QList<QPair<QString, QString>> terminals;
    QList<QPolygonF> wires;
    QList<QPointF> labels;
};

struct HostKeptGlobal
{
    QString name;
    QString value;
    bool flagged = false;
    bool isString = false;
    bool operator==(const HostKeptGlobal &o) const
    {
        return name == o.name && value == o.value && flagged == o.flagged && isString == o.isString;
    }
};

struct HostKeptOutput
{
    QString name;
    QString caption; // of its element
    QString variable;
    bool ac = false;
};

struct HostCircuitSide
{
    // Taken out and made anew (added, removed, renamed, of another type).
    QList<HostKeptElement> rebuilt; // by index
    // Same caption: their saved properties are loaded again (connections too).
    QList<HostKeptElement> changed;
    // Nets made anew, by index; nets whose drawing alone changed.
    QList<HostKeptNode> nodes;
    QList<HostKeptNode> redrawn;
    // The variables, whole, when the step touched them.
    bool hasVariables = false;
    QList<HostKeptGlobal> globals;
    QList<HostKeptOutput> outputs;
};

struct HostCircuitChange
{
    HostCircuitSide before;
    HostCircuitSide after;
    // A change the parts above cannot hold: the whole project form of each side.
    bool whole = false;
    QByteArray wholeBefore;
    QByteArray wholeAfter;

    bool isEmpty() const
    {
        return !whole && before.rebuilt.isEmpty() && after.rebuilt.isEmpty() && after.changed.isEmpty()
            && before.nodes.isEmpty() && after.nodes.isEmpty() && after.redrawn.isEmpty() && !after.hasVariables;
    }
};
