#pragma once

#include "circuitsnapshot.h"
#include "operatingpoint.h"

#include <QList>
#include <QString>

#include <functional>

class EditSession;

// What every step must keep, as a list: each check looks at the circuit in
// view after the step and answers what is wrong, or nothing. A check may
// change the circuit on its way (undo then redo, a reopening) but leaves it
// as it found it.
class CircuitChecks final
{
public:
    struct Context
    {
        EditSession *session = nullptr;
        QString work;              // a folder for files of the checks
        CircuitSnapshot snapshot;  // of the circuit after the step
        bool solve = false;        // run ngspice this step
        // Operating points already computed, by deck, so an unchanged deck
        // costs no second run.
        QHash<QString, OperatingPoint> *solved = nullptr;
        // ngspice runs made, and those that did not solve.
        int *runs = nullptr;
        int *unsolved = nullptr;
    };
    struct Check
    {
        QString name;
        std::function<QString(Context &)> run;
    };

    static QList<Check> all();
    // How a check's answer starts when the two decks describe one circuit
    // under other generated names.
    static const char onlyNamesDiffer[];
    static OperatingPoint operatingPoint(Context &context, const CircuitSnapshot &snapshot);
};
