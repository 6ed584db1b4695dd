#pragma once

#include "subcircuit_export.h"

#include <QDomDocument>
#include <QHash>
#include <QString>

// The names an entry's terminals, parameters and output variables had
// before an update renamed them, kept in the entry's own file (a
// "FormerName" child of each). Holders' files, projects and placed elements
// that name the former one find the one it became, wherever they were
// written and whenever they are opened: a rename never makes another circuit.
class SUBCIRCUIT_EXPORT CSubCircuitFormerNames final
{
public:
    enum Kind { Terminal, Parameter, OutputVariable };

    // Former name -> name now, one table for the three kinds (see key()).
    using Table = QHash<QString, QString>;

    static QString key(Kind kind, const QString &formerName);
    static Table read(const QDomDocument &entry);
    // after gets the former names of what it carries on from before, and
    // the name it had there when that changed; a name after uses itself is
    // no former name. True when after changed.
    static bool carryForward(const QDomDocument &before, QDomDocument &after);
};
