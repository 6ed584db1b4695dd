#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class HostCircuit;

// The circuit as the checks see it at one moment: the deck the host writes,
// and every primitive element reached through the hierarchy (a leaf) with
// the deck node of each of its terminals. Leaves are named by path: the
// caption of a top-level element, then the index of each internal element
// ("X1/0/2"), so that names the host generates never enter a comparison.
//
// Nets are worked out twice, independently: from the object graph (the
// terminals each node object joins, sub-circuit terminals joined to the
// internal terminal they are bound to, ground terminals and nodes called "0"
// joined as ground) and from the deck (terminals on the same node name, a
// measuring 0 V source joining its two nodes).
struct CircuitSnapshot
{
    struct Leaf
    {
        QString path;
        QString type;
        QString deckName;          // the first word of its deck line
        QStringList terminals;     // in the order its line names them
        QStringList deckNodes;     // the same order
        QString values;            // the rest of its line
    };

    QString deck;
    QList<Leaf> leaves;
    // "path:terminal" of every leaf terminal -> net, by the object graph
    // and by the deck; the numbers mean nothing across the two.
    QHash<QString, int> graphNet;
    QHash<QString, int> deckNet;
    int graphGround = -1;
    // Every node name of the deck but ground, lower case.
    QStringList deckNodeNames;
    // Terminals of placed sub-circuits bound to no internal terminal.
    QStringList unboundTerminals;
    // What could not be read back from the deck.
    QStringList unreadable;

    static CircuitSnapshot take(HostCircuit *circuit);

    // Empty when both ways give the same nets; otherwise the first
    // terminals they disagree on.
    QString netDisagreement() const;
    // Leaves with their values and the nets they share (the deck's), with no
    // node or generated name in it: equal for the same circuit.
    QString connections() const;
};
