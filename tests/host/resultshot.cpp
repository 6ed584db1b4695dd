// Draws the results window of the example project's transient run (a step
// into a divider, two RC low-passes of one entry and a nested filter) for a
// screenshot:
//
//     xvfb-run -a -s "-screen 0 1000x700x24" build/bin/tests/resultshot/resultshot shot.png

#include "pluginhost.h"

#include <ccircuitsolvercomponent.h>
#include <hostobjectloadsave.h>
#include <hostprojectfile.h>
#include <hostresultswindow.h>
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTextStream>

// Exits with 2 when no output file is given, 1 when the host or the run fails, and 0 only when the
// image was saved.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc < 2) {
        err << "usage: resultshot FILE.png\n";
        return 2;
    }
    // QFile::copy does not overwrite existing files, so the library is emptied first; the example
    // entries are copied before start so the host finds them.
    PluginHost::cleanLibrary();
    for (const char *entry : {"voltage_divider.subckt", "rc_lowpass.subckt", "nested_rc_filter.subckt"})
        QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + QLatin1String(entry),
                    PluginHost::libraryDirectory() + QLatin1Char('/') + QLatin1String(entry));
    if (!PluginHost::start())
        return 1;
    HostCircuit *circuit = PluginHost::circuit();
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    // The example project is applied through the solver model's load/save object, so the circuit
    // holds the project's elements before the run.
    HostProjectFile::apply(HostProjectFile::read(QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj")), circuit,
                           model->objectLoadSave());

    int code = 1;
    {
        HostSimulationController controller(circuit, nullptr);
        QEventLoop loop;
        // The loop exits with the value that finished carries, and the run counts as a success
        // only when that value is nonzero.
        QObject::connect(&controller, &HostSimulationController::finished, &loop, &QEventLoop::exit);
        if (controller.start(HostAnalysis::transient(QStringLiteral("2u"), QStringLiteral("600u"))) && loop.exec()) {
            HostResultsWindow *results = controller.resultsWindow();
            results->resize(900, 600);
            results->show();
            // Pending events are processed so the resized window is laid out and painted before
            // grab takes the picture.
            QApplication::processEvents();
            code = results->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        } else {
            err << "resultshot: " << controller.simulation()->errorString() << '\n';
        }
    }
    // The circuit is cleared before PluginHost::stop.
    circuit->clear();
    PluginHost::stop();
    return code;
}
