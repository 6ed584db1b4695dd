#pragma once

#include "testbenchsource.h"

#include <hostanalysis.h>

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>

class IElementDescDict;
class TestBenchPrivate;

// One library entry alone on a bench, for the command line
// (--test-bench) and the explorer's "Simulate Alone…" alike: each of the
// entry's terminals is an input driven by a voltage source against ground,
// ground, an output (its voltage probed, a load resistor to ground if one
// is given) or left open. project() is the bench as a project of its own:
// the entry placed once as X1, its sources, ground, loads and probes,
// wired; each output's voltage is an output variable "V(TERMINAL)" beside
// the entry's own ("X1.Vout").
class TestBench final
{
public:
    enum class Role { Output, Input, Ground, Open };

    struct Terminal
    {
        QString name;
        QString type; // the terminal's type letter: "e", "g", ...
        Role role = Role::Output;
        TestBenchSource source; // an input's
        QString load;           // an output's resistance; empty for none
    };

    // The entry of that type in the host's library. Terminals that look
    // like ground (of type "g", else named gnd, ground, 0, vss or agnd) are
    // ground; the others outputs, until told otherwise.
    TestBench(IElementDescDict *dict, const QString &typeName);
    ~TestBench();
    TestBench(const TestBench &) = delete;
    TestBench &operator=(const TestBench &) = delete;

    QString typeName() const;
    // Why the entry cannot be benched (not in the library, damaged, holding
    // what cannot be placed, no terminals); empty when it can.
    QString error() const;
    QList<Terminal> terminals() const;
    // -1 when the entry has no terminal of that name.
    int terminalIndex(const QString &name) const;
    // The entry's own output variables as the results name them ("X1.Vout"),
    // the AC ones apart: only an AC run gives them.
    QStringList outputVariables() const;
    QStringList acOutputVariables() const;
    // Capacitors or inductors inside, at any depth.
    bool isReactive() const;
    // What suits the entry: AC from 1 Hz to 1 MHz for a reactive one, else
    // the operating point.
    HostAnalysis defaultAnalysis() const;

    void setRole(int terminal, Role role);
    void setSource(int terminal, const TestBenchSource &source);
    void setLoad(int terminal, const QString &ohms);
    // Terminals named like inputs (in, input, vin, inp, in1 ...) that are
    // outputs now become inputs driven as suits the entry (ac:1 or dc:1).
    void suggestInputs();
    // A DC sweep names the terminal whose source it sweeps.
    void setAnalysis(const HostAnalysis &analysis);
    HostAnalysis analysis() const;

    // What keeps the bench from being built; empty when it can be.
    QString problem() const;
    // What the run will show that the user may not expect.
    QStringList warnings() const;

    // The bench as a project file's document; null while problem() says
    // something.
    QDomDocument project() const;
    // The analysis as the bench project runs it: a DC sweep names the
    // caption of its source, whose element is the index-th of project().
    HostAnalysis projectAnalysis() const;
    QString sourceCaption(const QString &terminal) const;
    int sourceIndex(const QString &terminal) const;
    // Whether a finding of the check before simulating is about the bench
    // itself (a probe's output, read and joined to nothing by design).
    bool isOwnFinding(const QString &findingText) const;

private:
    TestBenchPrivate *const d;
};
