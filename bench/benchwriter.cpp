// Writing a library entry as the circuit grows: a chain of N resistors
// saved with the plugin's writer, against a plain QDomDocument parse of the
// file it wrote.
//
//     subckt-bench-writer [SIZES...]        (default 1000 10000 50000)

#include "benchsupport.h"

#include <QDomDocument>

using namespace Bench;

// Exits 1 when the host does not start or a write fails, 2 when the growth check returns failures,
// and 0 otherwise.
int main(int argc, char *argv[])
{
    const auto session = start(argc, argv, "subckt-bench-writer");
    if (!session->started)
        return 1;
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    const QList<int> counts = sizes(argc, argv, {1000, 10000, 50000});

    out << "Writing a chain of N resistors. ratio: to the DOM parse of the file written.\n\n";
    Table table(out, QStringLiteral("to the DOM parse"));
    for (int count : counts) {
        // Every run rebuilds the chain from an empty circuit, so each write sees the same N
        // elements and only the fastest write is kept.
        const int runs = runsFor(count);
        QString path;
        double write = 0;
        for (int r = 0; r < runs; ++r) {
            circuit->clear();
            QList<ICircuitElement *> chain;
            // Each resistor's n joins the next one's p, so N resistors make N - 1 connections:
            // 1000 resistors, 999.
            for (int i = 0; i < count; ++i) {
                chain.append(circuit->placeElement(QStringLiteral("resistor")));
                if (i > 0)
                    circuit->connectTerminals(chain.at(i - 1)->elementNode(QStringLiteral("n")),
                                              chain.at(i)->elementNode(QStringLiteral("p")));
            }
            SubCircuitContents contents;
            // The symbol exposes a single terminal, the first resistor's p, named in.
            SubCircuitSymbolNode in;
            in.terminal = chain.first()->elementNode(QStringLiteral("p"));
            in.originalName = chain.first()->caption() + QStringLiteral("_p");
            in.name = QStringLiteral("in");
            contents.symbol.nodes = {in};
            CSubCircuitWriter writer(circuit, CSubCircuitComponent::subCircuitsDirectory());
            const QString name = QStringLiteral("written_%1").arg(count);
            settle(); // the canvas catches up with the chain, untimed
            bool written = false;
            double ms = 0;
            {
                // The block bounds the window and the timer to the write call alone; checking the
                // result falls outside them.
                const Window window(QStringLiteral("write"));
                Stopwatch timer;
                written = writer.writeSubCircuit(name, contents) == CSubCircuitWriter::Result::Written;
                ms = timer.nsecsElapsed() / 1e6;
            }
            // A failed write ends the program with 1, leaving later sizes unmeasured.
            if (!written) {
                err << "subckt-bench-writer: could not write " << count << '\n';
                return 1;
            }
            settle(); // the library reads the entry written: not the writer's work
            path = writer.filePath(name);
            // Keeps the best of the runs: writes of 12.0, 9.5 and 10.1 ms give 9.5.
            write = r == 0 ? ms : std::min(write, ms);
        }
        circuit->clear();
        // The parse reads the file the last run wrote, opening it anew on each run.
        const double parse = best(runs, [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QDomDocument doc;
            doc.setContent(&file);
        });
        table.row(count, QStringLiteral("QDomDocument parse"), parse, parse);
        table.row(count, QStringLiteral("write"), write, parse);
        // Each size's file is removed once both rows are printed.
        QFile::remove(path);
    }
    out << '\n';
    const int failures = table.growth();
    out.flush();
    PluginHost::stop();
    return failures == 0 ? 0 : 2;
}
