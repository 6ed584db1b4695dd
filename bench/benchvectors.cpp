// The window's Simulate on N RC low-pass instances, each with a load of its
// own (4N + 1 vectors: every net, output variable and current inside, more
// than the 999 names ngspice's write takes), an operating point through the
// window's controller up to the results window, against ngspice alone on
// the deck that run wrote.
//
//     subckt-bench-vectors [SIZES...]        (default 300 1000 3000)

#include "benchsupport.h"

#include <hostresultswindow.h>
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

using namespace Bench;

namespace {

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

} // namespace

int main(int argc, char *argv[])
{
    const auto session = start(argc, argv, "subckt-bench-vectors");
    if (!session->started)
        return 1;
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    if (!QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"),
                     CSubCircuitComponent::subCircuitsDirectory() + QStringLiteral("/rc_lowpass.subckt"))) {
        err << "subckt-bench-vectors: cannot put rc_lowpass.subckt in the library\n";
        return 1;
    }
    session->component->registerSubCircuitFile(CSubCircuitComponent::subCircuitsDirectory()
                                               + QStringLiteral("/rc_lowpass.subckt"));
    const QList<int> counts = sizes(argc, argv, {300, 1000, 3000});

    out << "The window's Simulate (operating point, every vector shown) on N RC instances with loads, wall time.\n"
        << "ratio: to ngspice alone on the deck the run wrote.\n\n";
    Table table(out, QStringLiteral("to ngspice alone"), QStringLiteral("but here wall time: ngspice runs in a process of its own; the best of 3 runs"));
    int failed = 0;
    for (int count : counts) {
        build(circuit, count);
        double window = -1, alone = -1;
        for (int r = 0; r < 3; ++r) {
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
            if (started && !ended)
                loop.exec();
            const bool ok = started && succeeded && controller.resultsWindow()
                && controller.resultsWindow()->result().vectors.size() == 4 * count + 1;
            const double ms = timer.nsecsElapsed() / 1e6;
            if (!ok) {
                err << "subckt-bench-vectors: the run of " << count << " instances failed: "
                    << controller.simulation()->errorString() << '\n';
                ++failed;
                break;
            }
            window = window < 0 ? ms : std::min(window, ms);
            QTemporaryDir folder;
            QFile deck(folder.filePath(QStringLiteral("deck.cir")));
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
    const int faster = table.growth();
    out.flush();
    circuit->clear();
    PluginHost::stop();
    return failed == 0 && faster == 0 ? 0 : 2;
}
