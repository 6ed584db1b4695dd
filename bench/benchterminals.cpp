// One library entry with many terminals: every terminal of N/2 unconnected
// resistors is exposed. Listing the entry, placing it, placing it with the
// host canvas showing the circuit, connecting every terminal, removing it
// and clearing the circuit (on the canvas also with two such elements, the
// second removed first), each timed as N grows.
//
//     subckt-bench-terminals [SIZES...]        (default 1000 10000 50000)

#include "benchsupport.h"

#include "csubcircuitdesc.h"
#include "hostcircuitscene.h"

#include "ielementdescdict.h"

#include <QDomDocument>
#include <QFileInfo>

using namespace Bench;

namespace {

// Places terminals/2 resistors and exposes both terminals of each, so an odd count drops one: 1001
// gives 500 resistors and 1000 nodes. It returns the written file's path. When the writer reports
// anything but Written, it returns an empty string, which main treats as fatal.
QString writeTerminals(HostCircuit *circuit, int terminals, const QString &name)
{
    // Cleared first so the circuit handed to the writer holds only the resistors placed below,
    // whatever an earlier size left behind.
    circuit->clear();
    SubCircuitContents contents;
    for (int i = 0; i < terminals / 2; ++i) {
        ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
        for (const char *t : {"p", "n"}) {
            SubCircuitSymbolNode node;
            node.terminal = r->elementNode(QString::fromLatin1(t));
            node.originalName = r->caption() + QLatin1Char('_') + QLatin1String(t);
            // Name and position both key on the node count before this append, so names run t0,
            // t1, … without gaps. Resistor i puts p at (-30, 10i) and n at (30, 10i); for i = 2,
            // nodes 4 and 5 land at (-30, 20) and (30, 20).
            node.name = QStringLiteral("t%1").arg(contents.symbol.nodes.size());
            // Down the two sides of a tall symbol, one grid point apart.
            node.position = QPointF(-30 + 60 * (contents.symbol.nodes.size() % 2), 10 * i);
            contents.symbol.nodes.append(node);
        }
    }
    CSubCircuitWriter writer(circuit, CSubCircuitComponent::subCircuitsDirectory());
    const bool written = writer.writeSubCircuit(name, contents) == CSubCircuitWriter::Result::Written;
    // Cleared again so main's timed placements start from an empty circuit.
    circuit->clear();
    return written ? writer.filePath(name) : QString();
}

// Gives each terminal its own net, n_ followed by the terminal name. The name depends only on the
// terminal, so two elements of the same type connected this way share the nets n_t0, n_t1 and so
// on.
void connectAll(HostCircuit *circuit, ICircuitElement *element)
{
    const QStringList names = element->elementNodeNames();
    for (const QString &terminal : names)
        circuit->connectTerminal(element->elementNode(terminal), QStringLiteral("n_") + terminal);
}

} // namespace

int main(int argc, char *argv[])
{
    const auto session = start(argc, argv, "subckt-bench-terminals");
    // A failed start ends the program with 1, distinct from the 2 returned when a measurement
    // grows too fast.
    if (!session->started)
        return 1;
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    CSubCircuitComponent *component = session->component;
    const QList<int> counts = sizes(argc, argv, {1000, 10000, 50000});

    out << "One entry with N terminals. ratio: to the DOM parse of its file.\n\n";
    Table table(out, QStringLiteral("to the DOM parse"));
    for (int count : counts) {
        const QString path = writeTerminals(circuit, count, QStringLiteral("terminals_%1").arg(count));
        if (path.isEmpty()) {
            err << "subckt-bench-terminals: could not write " << count << " terminals\n";
            return 1;
        }
        // The file name, not the full path, is the type used both to look the entry up and to
        // place it.
        const QString type = QFileInfo(path).fileName();
        // One run count per size, used by every best-of measurement below.
        const int runs = runsFor(count);
        // The DOM parse of the written file is the baseline: it is the last argument of every row
        // below, the figure each ratio is taken against.
        const double parse = best(runs, [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QDomDocument doc;
            doc.setContent(&file);
        });
        table.row(count, QStringLiteral("QDomDocument parse"), parse, parse);
        table.row(count, QStringLiteral("description read"), best(runs, [&] { CSubCircuitDesc desc(path); }), parse);

        // Registered first, then looked up by its type through the dictionary service; the timed
        // listing walks every node name and asks its type.
        component->registerSubCircuitFile(path);
        auto *desc = dynamic_cast<CSubCircuitDesc *>(
            PluginHost::service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0")->elementDesc(type));
        table.row(count, QStringLiteral("library listing"), best(runs, [&] {
            for (const QString &node : desc->nodeNames())
                desc->nodeType(node);
        }, {}, QStringLiteral("library listing")), parse);

        // Each step keeps its fastest time over all runs, and the r == 0 branches below seed each
        // minimum with the first run's figure.
        double placement = 0, connect = 0, removal = 0, clear = 0;
        // A run times placing, connecting and removing one element. Then, untimed, it places and
        // connects a fresh one so the clear step also clears a connected element.
        for (int r = 0; r < runs; ++r) {
            Stopwatch timer;
            double placed = 0, connected = 0, removed = 0, cleared = 0;
            ICircuitElement *element = nullptr;
            {
                const Window window(QStringLiteral("placement"));
                timer.restart();
                element = circuit->placeElement(type);
                // settle() sits inside each timed span, so whatever it waits for counts toward
                // that step.
                settle();
                placed = timer.nsecsElapsed() / 1e6;
            }
            {
                const Window window(QStringLiteral("connect every terminal"));
                timer.restart();
                connectAll(circuit, element);
                settle();
                connected = timer.nsecsElapsed() / 1e6;
            }
            {
                const Window window(QStringLiteral("removal"));
                timer.restart();
                circuit->removeElement(element);
                settle();
                removed = timer.nsecsElapsed() / 1e6;
            }
            connectAll(circuit, circuit->placeElement(type));
            settle();
            {
                const Window window(QStringLiteral("clear"));
                timer.restart();
                circuit->clear();
                settle();
                cleared = timer.nsecsElapsed() / 1e6;
            }
            placement = r == 0 ? placed : std::min(placement, placed);
            connect = r == 0 ? connected : std::min(connect, connected);
            removal = r == 0 ? removed : std::min(removal, removed);
            clear = r == 0 ? cleared : std::min(clear, cleared);
        }
        table.row(count, QStringLiteral("placement"), placement, parse);
        table.row(count, QStringLiteral("connect every terminal"), connect, parse);
        table.row(count, QStringLiteral("removal"), removal, parse);
        table.row(count, QStringLiteral("clear"), clear, parse);

        // The same on the host canvas: placing, connecting and the canvas
        // catching up, then clearing.
        HostCircuitScene scene;
        // The scene watches the same circuit for the rest of this size and is detached with
        // setCircuit(nullptr) before it goes out of scope at the end of the loop body.
        scene.setCircuit(circuit);
        double canvas = 0, canvasClear = 0;
        for (int r = 0; r < runs; ++r) {
            Stopwatch timer;
            double shown = 0, cleared = 0;
            {
                const Window window(QStringLiteral("canvas: place, connect"));
                timer.restart();
                connectAll(circuit, circuit->placeElement(type));
                // Pending events are processed inside the timed span, so events the placement
                // posts, including any the attached scene handles, count toward it.
                QCoreApplication::processEvents();
                shown = timer.nsecsElapsed() / 1e6;
            }
            {
                const Window window(QStringLiteral("canvas: clear"));
                timer.restart();
                circuit->clear();
                QCoreApplication::processEvents();
                // processEvents() does not run deleteLater deletions, so they are flushed here to
                // bring them inside the timing.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                cleared = timer.nsecsElapsed() / 1e6;
            }
            canvas = r == 0 ? shown : std::min(canvas, shown);
            canvasClear = r == 0 ? cleared : std::min(canvasClear, cleared);
        }
        // Two of them, as "--instantiate TYPE --count 2" places them: the
        // canvas's layers hold the terminals and nodes of both.
        double twoClear = 0, secondRemoval = 0;
        // Each run places two connected elements and lets events run untimed, then times removing
        // the second. It then adds a third connected element, so the timed clear again faces two.
        for (int r = 0; r < runs; ++r) {
            connectAll(circuit, circuit->placeElement(type));
            ICircuitElement *second = circuit->placeElement(type);
            connectAll(circuit, second);
            QCoreApplication::processEvents();
            // The elapsed time is read only after each block closes, so the Window's destruction
            // falls inside the measured span.
            Stopwatch timer;
            {
                const Window window(QStringLiteral("canvas: removal of the second of two"));
                timer.restart();
                circuit->removeElement(second);
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            const double removed = timer.nsecsElapsed() / 1e6;
            secondRemoval = r == 0 ? removed : std::min(secondRemoval, removed);
            // As --instantiate does: no events between placing and clearing,
            // so the canvas has yet to polish what it shows.
            connectAll(circuit, circuit->placeElement(type));
            {
                const Window window(QStringLiteral("canvas: clear of two"));
                timer.restart();
                circuit->clear();
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            const double cleared = timer.nsecsElapsed() / 1e6;
            twoClear = r == 0 ? cleared : std::min(twoClear, cleared);
        }
        scene.setCircuit(nullptr);
        table.row(count, QStringLiteral("canvas: place, connect"), canvas, parse);
        table.row(count, QStringLiteral("canvas: clear"), canvasClear, parse);
        table.row(count, QStringLiteral("canvas: removal of the second of two"), secondRemoval, parse);
        table.row(count, QStringLiteral("canvas: clear of two"), twoClear, parse);
        QFile::remove(path);
    }
    out << '\n';
    // growth() gives the number of measurements that grew too fast; any nonzero count makes the
    // exit code 2.
    const int failures = table.growth();
    out.flush();
    PluginHost::stop();
    return failures == 0 ? 0 : 2;
}
