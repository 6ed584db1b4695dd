#pragma once

#include "icontainer.h"

class QTextStream;
class ICircuit;
class ICircuitOutputVariable;

// An element that stands for a block of elements writes the solver lines of
// output variables that name its exposed variables.
class ICircuitBlockOutputVariablesPartWriter : virtual public IContainer
{
public:
    virtual void beginOutputVariablesPart(QTextStream &stream, ICircuit *circuit) = 0;
    virtual void writeOutputVariablesPart(QTextStream &stream, ICircuitOutputVariable *variable) = 0;
};

Q_DECLARE_INTERFACE(ICircuitBlockOutputVariablesPartWriter,
                    "com.tarnwick.ICircuitBlockOutputVariablesPartWriter/1.0")
