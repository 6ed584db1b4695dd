/*
 * Declares a Qt object implementing ICircuitSolver for one HostCircuit. It hands that circuit out
 * both as the generic ICircuit and as the typed HostCircuit, and it writes the solver input to a
 * text stream. Its state sits behind the private pointer d.
 */
#pragma once

#include "subckthost_export.h"

#include <icircuitsolver.h>

#include <QObject>

class HostCircuit;
class HostSolverPrivate;

// The host's solver front: the circuit being edited and its input deck.
class SUBCKTHOST_EXPORT HostSolver final : public QObject, public virtual ICircuitSolver
{
    Q_OBJECT
    Q_INTERFACES(ICircuitSolver)

public:
    explicit HostSolver(HostCircuit *circuit, QObject *parent = nullptr);
    ~HostSolver() override;

    // Returns the solver itself, so interface lookups through qt_metacast go to this QObject,
    // which Q_INTERFACES registers as an ICircuitSolver.
    QObject *containerObject() override { return this; }

    bool writeSolverInput(QTextStream &stream) override;
    ICircuit *circuit() const override;
    HostCircuit *hostCircuit() const;

private:
    HostSolverPrivate *const d;
};
