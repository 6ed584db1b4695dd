// Cost of sub-circuit elements as their internal circuit grows: resistor
// chains of N elements are written with the plugin's writer, then the
// description's read, one createElement and ten instances placed in the
// host's circuit are timed against a plain QDomDocument parse of the file.
//
//     subckt-bench-element [SIZES...]        (default 100 1000 10000)

#include "pluginhost.h"

#include "csubcircuitdesc.h"
#include "csubcircuitwriter.h"

#include "icircuitelementnode.h"

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <functional>

namespace {

// Best of a few runs, in milliseconds: the least disturbed one.
double best(int runs, const std::function<void()> &work, const std::function<void()> &tidy = {})
{
    // Holds the best time so far; the first run seeds it and each later run can only lower it.
    double fastest = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        // Taken before tidy runs, so the clean-up after each run is never part of the figure.
        const double ms = timer.nsecsElapsed() / 1e6;
        if (tidy)
            tidy();
        // Five runs of 4, 3, 6, 3.5 and 5 ms give 3 ms.
        fastest = i == 0 ? ms : std::min(fastest, ms);
    }
    return fastest;
}

QString writeChain(HostCircuit *circuit, int count)
{
    // Cleared first so the written entry holds only this chain, whatever an earlier size left in
    // the host.
    circuit->clear();
    QList<ICircuitElement *> chain;
    chain.reserve(count);
    for (int i = 0; i < count; ++i) {
        chain.append(circuit->placeElement(QStringLiteral("resistor")));
        // Joins n of each resistor to p of the next, so the count resistors end up in series.
        if (i > 0)
            circuit->connectTerminals(chain.at(i - 1)->elementNode(QStringLiteral("n")),
                                      chain.at(i)->elementNode(QStringLiteral("p")));
    }
    // Each symbol pin sits on the x axis at the given offset and is tied to one terminal;
    // originalName is built from the element's caption and terminal.
    auto symbolNode = [](ICircuitElement *element, const QString &terminal, const QString &name, qreal x) {
        SubCircuitSymbolNode node;
        node.position = QPointF(x, 0);
        node.terminal = element->elementNode(terminal);
        node.originalName = element->caption() + QLatin1Char('_') + terminal;
        node.name = name;
        return node;
    };
    SubCircuitContents contents;
    // The pins are the chain's two free ends: p of the first resistor as "in", n of the last as
    // "out".
    contents.symbol.nodes = {symbolNode(chain.first(), QStringLiteral("p"), QStringLiteral("in"), -30),
                             symbolNode(chain.last(), QStringLiteral("n"), QStringLiteral("out"), 30)};
    // Exposes a parameter of the first resistor only, so the parameter list stays one entry at
    // every size.
    contents.parameters = {{chain.first(), QStringLiteral("rparams"), QStringLiteral("Rfirst"),
                            QStringLiteral("Rfirst"), QStringLiteral("R"), 0}};
    contents.outputVariables = {{chain.last(), QStringLiteral("Vout"), QStringLiteral("Vout"),
                                 QStringLiteral("OutVar"), QStringLiteral("v")}};
    const QString name = QStringLiteral("chain_%1").arg(count);
    CSubCircuitWriter writer(circuit, CSubCircuitComponent::subCircuitsDirectory());
    const bool written = writer.writeSubCircuit(name, contents) == CSubCircuitWriter::Result::Written;
    // Cleared again so the timed steps begin on an empty host circuit.
    circuit->clear();
    // Any writer result other than Written gives an empty path, which main treats as a fatal
    // error.
    return written ? writer.filePath(name) : QString();
}

// Best times in ms for one chain size, one field per printed step.
struct Figures
{
    double parse = 0;
    double read = 0;
    double create = 0;
    double ten = 0;
    double add = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    // Falls back to the offscreen platform so the program runs without a display; a platform
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {100, 1000, 10000};

    // The plugin's refusal, if any, is printed by the host start.
    if (!PluginHost::start())
        return 1;
    HostCircuit *circuit = PluginHost::circuit();
    CSubCircuitComponent *component = CSubCircuitComponent::instance();
    if (!circuit || !component) {
        err << "subckt-bench-element: no host circuit or no component\n";
        return 1;
    }

    QMap<int, Figures> results;
    out << "elements  step                  ms        x parse\n";
    for (int count : sizes) {
        const QString path = writeChain(circuit, count);
        if (path.isEmpty()) {
            err << "subckt-bench-element: could not write the chain of " << count << '\n';
            return 1;
        }
        const QString type = QFileInfo(path).fileName();
        // Fewer runs for the largest chains keep the whole program's time in bounds.
        const int runs = count >= 10000 ? 3 : 5;
        Figures f;

        // The baseline: every row's "x parse" column divides by this time.
        f.parse = best(runs, [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QDomDocument doc;
            doc.setContent(&file);
        });
        f.read = best(runs, [&] { CSubCircuitDesc desc(path); });

        // Registered before createElement so the file name resolves as a type.
        component->registerSubCircuitFile(path);
        ICircuitElement *made = nullptr;
        // The tidy deletes the element's container after each timed creation, so runs do not pile
        // up elements.
        f.create = best(runs, [&] { made = component->createElement(type); },
                        [&] { delete made->containerObject(); });

        // What the circuit adds to a creation: captions and node renaming.
        for (int i = 0; i < runs; ++i) {
            // Created outside the timer, so the timed step below is addElement alone; the clear
            // after it is not timed either.
            made = component->createElement(type);
            const double ms = best(1, [&] { circuit->addElement(made); }, [&] { circuit->clear(); });
            f.add = i == 0 ? ms : std::min(f.add, ms);
        }
        // The ten placements are timed together, and the circuit is cleared after each run.
        f.ten = best(runs, [&] {
            for (int i = 0; i < 10; ++i)
                circuit->placeElement(type);
        }, [&] { circuit->clear(); });

        results.insert(count, f);
        auto line = [&](const char *step, double ms) {
            // The last column is ms / f.parse: a 2 ms read against an 8 ms parse prints 0.25.
            out << QString::number(count).rightJustified(8) << "  " << QString::fromLatin1(step).leftJustified(20)
                << QString::number(ms, 'f', 2).rightJustified(9) << "  "
                << QString::number(ms / f.parse, 'f', 2).rightJustified(9) << '\n';
        };
        line("QDomDocument parse", f.parse);
        line("description read", f.read);
        line("one createElement", f.create);
        line("add to the circuit", f.add);
        line("ten instances", f.ten);
        out.flush();
    }

    int failures = 0;
    // The growth check needs both 1,000 and 10,000 among the sizes; otherwise it is skipped and no
    // failure is counted.
    if (results.contains(1000) && results.contains(10000)) {
        const Figures a = results.value(1000);
        const Figures b = results.value(10000);
        out << "\ngrowth from 1,000 to 10,000 elements (limit 12x):\n";
        auto growth = [&](const char *step, double from, double to) {
            // Ten times the elements, with up to 12x allowed: 5 ms at 1,000 growing to 70 ms at
            // 10,000 is 14x and counts as a failure.
            const double g = to / from;
            out << "  " << QString::fromLatin1(step).leftJustified(20) << QString::number(g, 'f', 1) << "x"
                << (g > 12 ? "  TOO FAST A GROWTH" : "") << '\n';
            if (g > 12)
                ++failures;
        };
        growth("QDomDocument parse", a.parse, b.parse);
        growth("description read", a.read, b.read);
        growth("one createElement", a.create, b.create);
        growth("add to the circuit", a.add, b.add);
        growth("ten instances", a.ten, b.ten);
    }
    out.flush();
    circuit->clear();
    Dorn::ComponentFactory::instance().stopComponents();
    // Exit 2 means a growth limit was passed; exit 1 is reserved for setup errors.
    return failures == 0 ? 0 : 2;
}
