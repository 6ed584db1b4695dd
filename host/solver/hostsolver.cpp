/*
 * Holds a circuit pointer, writes its solver input with a HostDeckWriter, and returns the same
 * pointer both as ICircuit and as HostCircuit.
 */
#include "hostsolver.h"

#include "hostcircuit.h"
#include "hostdeckwriter.h"

class HostSolverPrivate
{
public:
    HostCircuit *circuit = nullptr;
};

HostSolver::HostSolver(HostCircuit *circuit, QObject *parent)
    : QObject(parent)
    , d(new HostSolverPrivate)
{
    d->circuit = circuit;
}

HostSolver::~HostSolver()
{
    delete d;
}

bool HostSolver::writeSolverInput(QTextStream &stream)
{
    return HostDeckWriter(d->circuit).write(stream);
}

ICircuit *HostSolver::circuit() const
{
    return d->circuit;
}

HostCircuit *HostSolver::hostCircuit() const
{
    return d->circuit;
}
