#pragma once

#include "circuitsnapshot.h"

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
    // Empty when both solved with the same values (1e-6 relative, 1 nV or
    // 1 pA absolute) or both failed.
    static QString difference(const OperatingPoint &a, const OperatingPoint &b);
};
