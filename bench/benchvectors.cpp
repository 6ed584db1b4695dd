// The window's Simulate on N RC low-pass instances, each with a load of its
// own (4N + 1 vectors: every net, output variable and current inside, more
// than the 999 names ngspice's write takes), an operating point through the
// window's controller up to the results window, against ngspice alone on
// the deck that run wrote.
//
//     subckt-bench-vectors [SIZES...]        (default 300 1000 3000)
//
// Then a long transient of a chain of 10N resistors (3,000 to 30,000 by
// default) with one output variable asked for, through HostSimulation
// (deck, ngspice, results), against ngspice alone on the deck it wrote:
// what a run pays for the nodes nobody asked for.

#include "benchsupport.h"

#include <hostresultswindow.h>
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Bench;

namespace {

// The nets are in, gnd and out0 to out(count-1). Each instance sits between in and its own out
// net, with a load resistor from that net to gnd.
void build(HostCircuit *circuit, int count)
{
    circuit->clear();
    ICircuitElement *v = circuit->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *g = circuit->placeElement(QStringLiteral("ground"));
    PluginHost::setParameter(v, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("1"));
    circuit->connectTerminal(v->elementNode(QStringLiteral("p")), QStringLiteral("in"));
    circuit->connectTerminal(v->elementNode(QStringLiteral("n")), QStringLiteral("gnd"));
    circuit->connectTerminal(g->elementNode(QStringLiteral("gnd")), QStringLiteral("gnd"));
    for (int i = 0; i < count; ++i) {
        ICircuitElement *x = circuit->placeElement(QStringLiteral("rc_lowpass.subckt"));
        ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
        // R is 100(i + 1), so instance 0 gets 100 and instance 2 gets 300, and no two instances
        // share a value.
        PluginHost::setParameter(x, QStringLiteral("rparams"), QStringLiteral("R"), QString::number(100 * (i + 1)));
        const QString out = QStringLiteral("out%1").arg(i);
        circuit->connectTerminal(x->elementNode(QStringLiteral("in")), QStringLiteral("in"));
        circuit->connectTerminal(x->elementNode(QStringLiteral("out")), out);
        circuit->connectTerminal(x->elementNode(QStringLiteral("gnd")), QStringLiteral("gnd"));
        circuit->connectTerminal(load->elementNode(QStringLiteral("p")), out);
        circuit->connectTerminal(load->elementNode(QStringLiteral("n")), QStringLiteral("gnd"));
    }
    settle();
}

// 1 V stepped onto a chain of count resistors ending in a capacitor; one
// output variable, the capacitor's voltage.
void buildChain(HostCircuit *circuit, int count)
{
    // Nets run from n0 to n(count), and resistor i joins n(i) to n(i+1). With count = 3 that gives
    // n0 to n3, with the source on n0 and the capacitor on n3.
    circuit->clear();
    ICircuitElement *v = circuit->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *g = circuit->placeElement(QStringLiteral("ground"));
    PluginHost::setParameter(v, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("1"));
    PluginHost::setParameter(v, QStringLiteral("sparams"), QStringLiteral("Waveform"), QStringLiteral("PULSE(0 1 0 1u 1u 1 2)"));
    circuit->connectTerminal(v->elementNode(QStringLiteral("p")), QStringLiteral("n0"));
    circuit->connectTerminal(v->elementNode(QStringLiteral("n")), QStringLiteral("gnd"));
    circuit->connectTerminal(g->elementNode(QStringLiteral("gnd")), QStringLiteral("gnd"));
    for (int i = 0; i < count; ++i) {
        ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
        // Every resistor is 1 ohm, so the chain's total resistance times 10n grows with count:
        // 3000 resistors give 3000 × 10n = 30 µs.
        PluginHost::setParameter(r, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1"));
        circuit->connectTerminal(r->elementNode(QStringLiteral("p")), QStringLiteral("n%1").arg(i));
        circuit->connectTerminal(r->elementNode(QStringLiteral("n")), QStringLiteral("n%1").arg(i + 1));
    }
    ICircuitElement *c = circuit->placeElement(QStringLiteral("capacitor"));
    PluginHost::setParameter(c, QStringLiteral("rparams"), QStringLiteral("C"), QStringLiteral("10n"));
    circuit->connectTerminal(c->elementNode(QStringLiteral("p")), QStringLiteral("n%1").arg(count));
    circuit->connectTerminal(c->elementNode(QStringLiteral("n")), QStringLiteral("gnd"));
    // Vc is the only output variable, which is why longTransient demands exactly one vector in the
    // result.
    circuit->addOutputVariable(QStringLiteral("Vc"), c, QStringLiteral("v"), false);
    settle();
}

// The long transient's table; the number of steps that grew too fast, or
// -1 when a run failed.
int longTransient(HostCircuit *circuit, const QList<int> &counts, QTextStream &out, QTextStream &err)
{
    const HostAnalysis tran = HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("300u"));
    out << "\nA transient (1u to 300u) of a chain of N resistors and a capacitor, one output variable,\n"
        << "through HostSimulation (deck, ngspice, results) against ngspice alone on the deck it wrote.\n\n";
    Table table(out, QStringLiteral("to ngspice alone"), QStringLiteral("but here wall time: ngspice runs in a process of its own; the best of 3 runs"));
    QStringList memory;
    for (int count : counts) {
        buildChain(circuit, count);
        double ours = -1, alone = -1;
        qint64 peakKb = -1, rawBytes = -1;
        // Three runs per size. ours and alone keep their fastest figures, seeded by the first run
        // through the < 0 test, while peakKb and rawBytes are overwritten each run and so report
        // the last run.
        for (int r = 0; r < 3; ++r) {
            HostSimulation simulation(circuit);
            QElapsedTimer timer;
            timer.start();
            // A run counts only if it starts, finishes and yields exactly one vector with more
            // than 300 entries. The timer covers all of that but not the deck written afterwards.
            // Any failure abandons the whole table with -1.
            const bool ok = simulation.start(tran) && simulation.waitForFinished()
                && simulation.result().vectors.size() == 1 && simulation.result().vectors.constFirst().size() > 300;
            const double ms = timer.nsecsElapsed() / 1e6;
            if (!ok) {
                err << "subckt-bench-vectors: the transient of " << count << " resistors failed: " << simulation.errorString() << '\n';
                return -1;
            }
            ours = ours < 0 ? ms : std::min(ours, ms);
            // The deck the run produced goes into a fresh temporary directory and ngspice runs
            // there with -b. That is why results.raw is looked for in the same directory, which is
            // removed when folder goes out of scope.
            QTemporaryDir folder;
            QFile deck(folder.filePath(QStringLiteral("deck.cir")));
            if (!deck.open(QIODevice::WriteOnly) || deck.write(simulation.deck().toUtf8()) < 0)
                return -1;
            deck.close();
            const ProcessFigures peer = runIn(folder.path(), QStringLiteral("ngspice"), {QStringLiteral("-b"), deck.fileName()});
            alone = alone < 0 ? peer.wallMs : std::min(alone, peer.wallMs);
            peakKb = peer.peakKb;
            rawBytes = QFileInfo(folder.filePath(QStringLiteral("results.raw"))).size();
        }
        table.row(count, QStringLiteral("ngspice alone"), alone, alone);
        table.row(count, QStringLiteral("tran, one vector"), ours, alone);
        // Kilobytes over 1024 give megabytes with one decimal, so a 51200 KB peak prints as 50.0
        // MB.
        memory << QStringLiteral("  %1 resistors: ngspice alone peaks at %2 MB, its raw file %3 KB")
                      .arg(count)
                      .arg(peakKb / 1024.0, 0, 'f', 1)
                      .arg(rawBytes / 1024.0, 0, 'f', 1);
    }
    out << '\n' << memory.join(QLatin1Char('\n')) << "\n\n";
    return table.growth();
}

} // namespace

int main(int argc, char *argv[])
{
    const auto session = start(argc, argv, "subckt-bench-vectors");
    if (!session->started)
        return 1;
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    // QFile::copy does not overwrite, so an rc_lowpass.subckt already in the library directory
    // also ends the run with 1.
    if (!QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"),
                     CSubCircuitComponent::subCircuitsDirectory() + QStringLiteral("/rc_lowpass.subckt"))) {
        err << "subckt-bench-vectors: cannot put rc_lowpass.subckt in the library\n";
        return 1;
    }
    // Registered from its library copy, under the type name build() places.
    session->component->registerSubCircuitFile(CSubCircuitComponent::subCircuitsDirectory()
                                               + QStringLiteral("/rc_lowpass.subckt"));
    const QList<int> counts = sizes(argc, argv, {300, 1000, 3000});

    out << "The window's Simulate (operating point, every vector shown) on N RC instances with loads, wall time.\n"
        << "ratio: to ngspice alone on the deck the run wrote.\n\n";
    Table table(out, QStringLiteral("to ngspice alone"), QStringLiteral("but here wall time: ngspice runs in a process of its own; the best of 3 runs"));
    int failed = 0;
    for (int count : counts) {
        // The circuit is built once per size and reused by all three runs.
        build(circuit, count);
        double window = -1, alone = -1;
        for (int r = 0; r < 3; ++r) {
            // A fresh controller per run; its finished signal records the outcome and quits the
            // local loop.
            HostSimulationController controller(circuit, nullptr);
            QEventLoop loop;
            bool succeeded = false, ended = false;
            QObject::connect(&controller, &HostSimulationController::finished, &loop, [&](bool ok) {
                succeeded = ok;
                ended = true;
                loop.quit();
            });
            QElapsedTimer timer;
            timer.start();
            const bool started = controller.start(HostAnalysis::operatingPoint());
            // finished may already have fired inside start(), and ended keeps the code from
            // entering a loop that nothing would quit.
            if (started && !ended)
                loop.exec();
            // The results window must hold 4N + 1 vectors: 1201 for N = 300.
            const bool ok = started && succeeded && controller.resultsWindow()
                && controller.resultsWindow()->result().vectors.size() == 4 * count + 1;
            const double ms = timer.nsecsElapsed() / 1e6;
            // A failure counts once and ends this size's runs. If the first run failed, window is
            // still -1 and the size gets no rows; if a later run failed, the earlier best is still
            // reported.
            if (!ok) {
                err << "subckt-bench-vectors: the run of " << count << " instances failed: "
                    << controller.simulation()->errorString() << '\n';
                ++failed;
                break;
            }
            window = window < 0 ? ms : std::min(window, ms);
            QTemporaryDir folder;
            QFile deck(folder.filePath(QStringLiteral("deck.cir")));
            // A deck that cannot be written ends the program at once with 1.
            if (!deck.open(QIODevice::WriteOnly) || deck.write(controller.simulation()->deck().toUtf8()) < 0)
                return 1;
            deck.close();
            const ProcessFigures peer = runIn(folder.path(), QStringLiteral("ngspice"), {QStringLiteral("-b"), deck.fileName()});
            alone = alone < 0 ? peer.wallMs : std::min(alone, peer.wallMs);
        }
        if (window < 0)
            continue;
        table.row(count, QStringLiteral("ngspice alone"), alone, alone);
        table.row(count, QStringLiteral("window Simulate"), window, alone);
    }
    out << '\n';
    // faster adds up the measurements flagged as growing too fast, from both tables.
    int faster = table.growth();
    QList<int> chains;
    // Chains are ten times each size, so 300, 1000 and 3000 become 3000, 10000 and 30000
    // resistors.
    for (int count : counts)
        chains << 10 * count;
    const int transient = longTransient(circuit, chains, out, err);
    // A -1 from longTransient counts as a failure, not as growth.
    if (transient < 0)
        ++failed;
    else
        faster += transient;
    out.flush();
    circuit->clear();
    PluginHost::stop();
    // Exits 0 only when no run failed and neither table flagged growth; otherwise it exits 2.
    return failed == 0 && faster == 0 ? 0 : 2;
}
