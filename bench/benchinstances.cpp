// Cost of sub-circuit elements as their internal circuit grows: resistor
// chains of N elements are written with the plugin's writer; the
// description's read is timed against a plain QDomDocument parse of the
// file, and placing instances against the host's own floor, placing and
// connecting the same resistors directly in the host circuit.
//
//     subckt-bench-instances [SIZES...]        (default 1000 10000 50000)

#include "benchsupport.h"

#include "csubcircuitdesc.h"
#include "hostcircuitscene.h"

#include "ielementdescnodeinfo.h"

#include <QDomDocument>
#include <QFileInfo>

using namespace Bench;

namespace {

// The host's floor: the resistors of a chain placed and connected directly.
void placeResistorChain(HostCircuit *circuit, int count)
{
    // Joins n of each resistor to p of the next, so the floor places the same series chain that
    // the entry holds.
    ICircuitElement *previous = nullptr;
    for (int i = 0; i < count; ++i) {
        ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
        if (previous)
            circuit->connectTerminals(previous->elementNode(QStringLiteral("n")), r->elementNode(QStringLiteral("p")));
        previous = r;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    const auto session = start(argc, argv, "subckt-bench-instances");
    if (!session->started)
        return 1;
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    CSubCircuitComponent *component = session->component;
    // Each command-line argument is one chain size; with none given, the listed sizes are used.
    const QList<int> counts = sizes(argc, argv, {1000, 10000, 50000});

    out << "Sub-circuit instances: a chain of N resistors as one library entry.\n"
           "ratio: description read and listing to the DOM parse of the file; the\n"
           "instance steps to the host floor (the same resistors placed and connected\n"
           "directly in the host circuit).\n\n";
    Table table(out, QStringLiteral("see above"));
    // Kept per size for the goals, which are checked after every size has run.
    QMap<int, double> firstMs, tenthMs, createMs, floorMs, readMs, parseMs;
    for (int count : counts) {
        const QString path = writeChain(circuit, count, QStringLiteral("chain_%1").arg(count));
        if (path.isEmpty()) {
            err << "subckt-bench-instances: could not write the chain of " << count << '\n';
            return 1;
        }
        const QString type = QFileInfo(path).fileName();
        const int runs = runsFor(count);

        const double parse = best(runs, [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QDomDocument doc;
            doc.setContent(&file);
        });
        const double read = best(runs, [&] { CSubCircuitDesc desc(path); });
        // Reads what a library listing asks of an entry: each node's type, the parameters and the
        // output variables.
        const double listing = best(runs, [&] {
            CSubCircuitDesc desc(path);
            for (const QString &node : desc.nodeNames())
                desc.nodeType(node);
            desc.rParams();
            desc.outputVariables();
        });
        // The host floor that the instance rows are divided by; the tidy clears the chain outside
        // the timer.
        const double floor = best(runs, [&] {
            placeResistorChain(circuit, count);
            settle();
        }, [&] { circuit->clear(); settle(); }, QStringLiteral("host floor"));

        // The window's canvas has its item index built (on a timer, once the
        // user pauses): clearing the floor's chain with that index in place.
        double indexedClear = 0;
        {
            HostCircuitScene scene;
            scene.setCircuit(circuit);
            // Used as the tidy, so every timed clear finds a freshly placed chain with the scene's
            // index brought up to date.
            const auto placeIndexed = [&] {
                placeResistorChain(circuit, count);
                settle();
                scene.items(QPointF()); // a question brings the index up to date
            };
            // Placed once before the first timed clear, since the tidy only runs after each
            // timing.
            placeIndexed();
            indexedClear = best(runs, [&] { circuit->clear(); settle(); }, placeIndexed,
                                QStringLiteral("canvas clear, indexed"));
            circuit->clear(); // the chain the last tidy placed, untimed
            settle();
            // Detached before the scene goes out of scope.
            scene.setCircuit(nullptr);
        }

        component->registerSubCircuitFile(path);
        component->createElement(type)->containerObject()->deleteLater(); // the document, built once
        // Flushes the deferred delete, so the throwaway element is gone before the timed creations
        // begin.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ICircuitElement *made = nullptr;
        const double create = best(runs, [&] { made = component->createElement(type); },
                                   [&] { delete made->containerObject(); });
        // Times one instance placed in an empty circuit; the clear after each run keeps it the
        // only one.
        const double first = best(runs, [&] { circuit->placeElement(type); settle(); },
                                  [&] { circuit->clear(); settle(); }, QStringLiteral("first instance"));
        double tenth = 0;
        double ten = 0;
        double clear = 0;
        double removal = 0;
        // Each run times nine placements, the tenth alone, and its removal. It then puts one back
        // so that the timed clear removes ten.
        for (int r = 0; r < runs; ++r) {
            Stopwatch timer;
            double nine = 0, one = 0, removed = 0, cleared = 0;
            {
                const Window window(QStringLiteral("ten instances"));
                timer.start();
                for (int i = 0; i < 9; ++i)
                    circuit->placeElement(type);
                settle();
                nine = timer.nsecsElapsed() / 1e6;
            }
            ICircuitElement *last = nullptr;
            {
                const Window window(QStringLiteral("tenth instance"));
                timer.restart();
                last = circuit->placeElement(type);
                settle();
                one = timer.nsecsElapsed() / 1e6;
            }
            {
                const Window window(QStringLiteral("removal of one"));
                timer.restart();
                circuit->removeElement(last);
                settle();
                removed = timer.nsecsElapsed() / 1e6;
            }
            circuit->placeElement(type);
            settle();
            {
                const Window window(QStringLiteral("clear of ten"));
                timer.restart();
                circuit->clear();
                settle();
                cleared = timer.nsecsElapsed() / 1e6;
            }
            tenth = r == 0 ? one : std::min(tenth, one);
            // Ten instances is nine plus one from the same run, taken as the best over runs.
            ten = r == 0 ? nine + one : std::min(ten, nine + one);
            removal = r == 0 ? removed : std::min(removal, removed);
            clear = r == 0 ? cleared : std::min(clear, cleared);
        }

        // The last argument is the divisor of the ratio: parse rows against the DOM parse,
        // instance rows against the host floor.
        table.row(count, QStringLiteral("QDomDocument parse"), parse, parse);
        table.row(count, QStringLiteral("description read"), read, parse);
        table.row(count, QStringLiteral("library listing"), listing, parse);
        table.row(count, QStringLiteral("host floor"), floor, floor);
        table.row(count, QStringLiteral("one createElement"), create, floor);
        table.row(count, QStringLiteral("first instance"), first, floor);
        table.row(count, QStringLiteral("tenth instance"), tenth, floor);
        table.row(count, QStringLiteral("ten instances"), ten, floor);
        table.row(count, QStringLiteral("removal of one"), removal, floor);
        table.row(count, QStringLiteral("clear of ten"), clear, floor);
        table.row(count, QStringLiteral("canvas clear, indexed"), indexedClear, floor);
        firstMs.insert(count, first);
        tenthMs.insert(count, tenth);
        createMs.insert(count, create);
        floorMs.insert(count, floor);
        readMs.insert(count, read);
        parseMs.insert(count, parse);
        // Removed after each size so the chain's entry does not stay in the library.
        QFile::remove(path);
    }

    out << '\n';
    int failures = table.growth();
    out << "\ngoals:\n";
    for (int count : counts) {
        // Read over parse must stay at most 0.2: a 1 ms read of a file that parses in 10 ms gives
        // 0.1 and passes.
        const double registration = readMs.value(count) / parseMs.value(count);
        const double instance = createMs.value(count) / floorMs.value(count);
        const double tenth = tenthMs.value(count) / firstMs.value(count);
        out << "  " << QString::number(count).rightJustified(6) << "  registration " << QString::number(registration, 'f', 2)
            << "x parse (limit 0.2)  createElement " << QString::number(instance, 'f', 2)
            << "x floor (limit 2)  tenth/first " << QString::number(tenth, 'f', 2) << " (limit 1)\n";
        // One failure is counted per goal missed: registration above 0.2, createElement above
        // twice the floor, or the tenth instance above 1.1 times the first.
        failures += (registration > 0.2) + (instance > 2) + (tenth > 1.1);
    }
    out.flush();
    circuit->clear();
    PluginHost::stop();
    // Exit 2 means a growth or goal limit was missed; exit 1 is kept for setup errors.
    return failures == 0 ? 0 : 2;
}
