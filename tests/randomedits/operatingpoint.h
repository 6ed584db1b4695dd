#pragma once

#include "circuitsnapshot.h"

#include "hostdeckwriter.h"

#include <QMap>
#include <QString>

// ngspice's operating point of a snapshot's deck, read from its own ASCII
// raw file, as values of leaf terminals ("X1/0:p", volts) and of leaf
// voltage sources ("V1#i", amperes): comparable between two decks of the
// same circuit whatever names they gave the nodes. Every node gets a 1 GΩ
// shunt to ground in the run (added to the deck for the run only),
// so a floating net has a value instead of a singular matrix; what still
// does not solve is a failure with ngspice's reason.
struct OperatingPoint
{
    bool solved = false;
    QString failure;
    QMap<QString, double> values;

    static OperatingPoint of(const CircuitSnapshot &snapshot, const QString &workDirectory);
    // The operating point as the host's deck of the given form asks for it:
    // every output variable and the voltage of every leaf terminal not on
    // ground, by the writer's vector names ("X1/R1:p"), which both forms
    // share. No shunts: where the circuit alone has no operating point
    // (a floating net) both forms must fail; shunts would carry the
    // current of a floating net and the results depend on how many nodes
    // a form names, not on the circuit.
    static OperatingPoint ofDeck(HostCircuit *circuit, HostDeckWriter::Form form, const QString &workDirectory);
    // Empty when both solved with the same values (relative, or absolute
    // below floor) or both failed.
    static QString difference(const OperatingPoint &a, const OperatingPoint &b, double relative = 1e-6,
                              double floor = 1e-9);
};
