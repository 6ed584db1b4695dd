#pragma once

#include "icontainer.h"

class QTextStream;
class ICircuit;

class ICircuitSolver : virtual public IContainer
{
public:
    // Writes the solver's input deck for the circuit.
    virtual bool writeSolverInput(QTextStream &stream) = 0;
    // The circuit being edited in the host; the same object for the whole run.
    virtual ICircuit *circuit() const = 0;
};

Q_DECLARE_INTERFACE(ICircuitSolver, "com.tarnwick.ICircuitSolver/1.0")
