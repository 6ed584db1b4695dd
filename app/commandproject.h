#pragma once

#include <QString>
#include <QTextStream>

class CCircuitSolverComponent;

// A project file loaded into the host's circuit for a command (--simulate,
// --check): refused, with the reason, when the circuit would not be the one
// saved (an element type the host lacks, an entry that cannot be placed
// whole, an element left out); what the project names that its entries no
// longer have is told on err.
class CommandProject final
{
public:
    static bool load(CCircuitSolverComponent *model, const QString &projectFile, QTextStream &err, QString *reason);
};
