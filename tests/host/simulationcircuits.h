#pragma once

// Small circuits for the simulation tests, built on the host's circuit.

#include "pluginhost.h"

#include <hostcircuit.h>

#include <icircuitelement.h>

namespace SimulationCircuits {

inline ICircuitElement *place(HostCircuit *circuit, const QString &type, const QString &caption)
{
    ICircuitElement *element = circuit->placeElement(type);
    if (element)
        circuit->setElementCaption(element, caption);
    return element;
}

inline void wire(HostCircuit *circuit, ICircuitElement *element, const QString &terminal, const QString &node)
{
    circuit->connectTerminal(element->elementNode(terminal), node);
}

// V1 from node "in" to ground: dc at its DC value, a 1 V step (pulse at
// t = 0, 1 ns rise) in a transient run, 1 V in an AC one.
inline void source(HostCircuit *circuit, const QString &dc = QStringLiteral("0"))
{
    ICircuitElement *v = place(circuit, QStringLiteral("voltage_source"), QStringLiteral("V1"));
    ICircuitElement *g = place(circuit, QStringLiteral("ground"), QStringLiteral("GND"));
    PluginHost::setParameter(v, QStringLiteral("rparams"), QStringLiteral("DC"), dc);
    PluginHost::setParameter(v, QStringLiteral("rparams"), QStringLiteral("AC"), QStringLiteral("1"));
    PluginHost::setParameter(v, QStringLiteral("sparams"), QStringLiteral("Waveform"), QStringLiteral("PULSE(0 1 0 1n 1n 1 2)"));
    wire(circuit, v, QStringLiteral("p"), QStringLiteral("in"));
    wire(circuit, v, QStringLiteral("n"), QStringLiteral("gnd"));
    wire(circuit, g, QStringLiteral("gnd"), QStringLiteral("gnd"));
}

// A library entry with terminals in, out and gnd, fed from "in".
inline ICircuitElement *instance(HostCircuit *circuit, const QString &type, const QString &caption, const QString &out)
{
    ICircuitElement *x = place(circuit, type, caption);
    if (!x)
        return nullptr;
    wire(circuit, x, QStringLiteral("in"), QStringLiteral("in"));
    wire(circuit, x, QStringLiteral("out"), out);
    wire(circuit, x, QStringLiteral("gnd"), QStringLiteral("gnd"));
    return x;
}

} // namespace SimulationCircuits
