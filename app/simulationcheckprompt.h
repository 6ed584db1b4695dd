#pragma once

class QWidget;
class HostCircuit;

// Before the window simulates: what the check before simulating finds,
// listed in a box that lets the user go on or stop. Nothing found, nothing
// shown.
class SimulationCheckPrompt final
{
public:
    // True when the run may go on: nothing was found, or the user chose to.
    static bool confirm(HostCircuit *circuit, QWidget *parent);
};
