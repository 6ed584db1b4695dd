// A deep hierarchy: entry k holds two of entry k-1 in series, down to an RC
// low-pass (entry 0); the top one, L levels up, holds 2^(L+1) primitive
// elements. Placing
// the top entry in the host is measured side by side with ngspice expanding
// the same hierarchy written as nested .subckt definitions (ngspice -b, no
// analysis), each as a whole process: time and peak memory.
//
//     subckt-bench-hierarchy [LEVELS]        (default 14)
//     subckt-bench-hierarchy --place TYPE FILE   (the child: places TYPE, writes ms to FILE)
//
// SUBCKT_BENCH_KEEP=1 keeps the entries in the library afterwards.

#include "benchsupport.h"

#include <QDir>
#include <QStandardPaths>

using namespace Bench;

namespace {

QString level(int k)
{
    return hierarchyLevel(k);
}

QString ngspiceDeck(int levels)
{
    QString deck = QStringLiteral("* %1 levels of two in series, down to an RC low-pass\n").arg(levels);
    deck += QStringLiteral(".subckt %1 in out gnd\nR1 in out 1k\nC1 out gnd 1n\n.ends\n").arg(level(0));
    for (int k = 1; k <= levels; ++k) {
        deck += QStringLiteral(".subckt %1 in out gnd\nX1 in mid gnd %2\nX2 mid out gnd %2\n.ends\n")
                    .arg(level(k), level(k - 1));
    }
    deck += QStringLiteral("X1 in out 0 %1\nV1 in 0 DC 1\n.end\n").arg(level(levels));
    return deck;
}

// The host is started: places type and ends the process.
int placeChild(const QString &type, const QString &figureFile)
{
    Stopwatch timer;
    timer.start();
    ICircuitElement *element = type.isEmpty() ? nullptr : PluginHost::circuit()->placeElement(type);
    const double ms = timer.nsecsElapsed() / 1e6;
    QFile file(figureFile);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray::number(ms, 'f', 2));
    file.close();
    // The process ends here: what the placement built is measured as it stands.
    std::fflush(nullptr);
    _exit(type.isEmpty() || element ? 0 : 1);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool child = argc > 3 && QByteArray(argv[1]) == "--place";
    const auto session = start(argc, argv, "subckt-bench-hierarchy", child);
    if (!session->started)
        return 1;
    if (child)
        return placeChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    const int levels = sizes(argc, argv, {14}).constFirst();
    for (int k = 0; k <= levels; ++k) {
        if (!writeHierarchyLevel(circuit, k)) {
            err << "subckt-bench-hierarchy: could not write " << level(k) << '\n';
            return 1;
        }
    }
    PluginHost::stop();

    const QString work = QDir::tempPath() + QStringLiteral("/subckt-bench-hierarchy-%1").arg(getpid());
    QDir().mkpath(work);
    const QString deckPath = work + QStringLiteral("/hierarchy.cir");
    QFile deck(deckPath);
    if (!deck.open(QIODevice::WriteOnly) || deck.write(ngspiceDeck(levels).toUtf8()) < 0) {
        err << "subckt-bench-hierarchy: could not write the deck\n";
        return 1;
    }
    deck.close();
    const QString ngspice = QStandardPaths::findExecutable(QStringLiteral("ngspice"));
    if (ngspice.isEmpty()) {
        err << "subckt-bench-hierarchy: ngspice is not installed\n";
        return 1;
    }

    const QString self = QCoreApplication::applicationFilePath();
    const QString figure = work + QStringLiteral("/placement-ms");
    const QString top = level(levels) + QStringLiteral(".subckt");
    auto placementMs = [&] {
        QFile file(figure);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toDouble() : -1.0;
    };

    // In turn, so that a drift of the machine's speed reaches all alike.
    const int runs = 3;
    ProcessFigures spice, ours, empty;
    double placement = -1;
    for (int r = 0; r < runs; ++r) {
        const ProcessFigures s = runProcess(ngspice, {QStringLiteral("-b"), deckPath});
        const ProcessFigures o = runProcess(self, {QStringLiteral("--place"), top, figure});
        const double p = placementMs();
        const ProcessFigures e = runProcess(self, {QStringLiteral("--place"), QString(), figure});
        if (r == 0 || s.ms < spice.ms)
            spice = s;
        if (r == 0 || o.ms < ours.ms)
            ours = o;
        if (r == 0 || e.ms < empty.ms)
            empty = e;
        if (r == 0 || p < placement)
            placement = p;
    }
    QDir(work).removeRecursively();
    // Without an analysis ngspice says "no simulations run" and exits 1.
    if (spice.exitCode < 0 || spice.exitCode > 1 || ours.exitCode != 0) {
        err << "subckt-bench-hierarchy: ngspice exited " << spice.exitCode << ", the placement " << ours.exitCode
            << '\n';
        return 1;
    }

    const int primitives = 2 << levels;
    out << levels << " levels, " << primitives << " primitive elements; ratio: to ngspice -b on the same "
        << "hierarchy as nested .subckt definitions (whole process).\n\n";
    Table table(out, QStringLiteral("to ngspice"));
    table.row(levels, QStringLiteral("ngspice -b, whole"), spice.ms, spice.ms);
    table.row(levels, QStringLiteral("host start, no place"), empty.ms, spice.ms);
    table.row(levels, QStringLiteral("placement alone"), placement, spice.ms);
    table.row(levels, QStringLiteral("host start and place"), ours.ms, spice.ms);
    out << "\npeak memory: ngspice " << spice.peakKb / 1024 << " MB, host without placing " << empty.peakKb / 1024
        << " MB, host with the placed hierarchy " << ours.peakKb / 1024 << " MB: "
        << QString::number(double(ours.peakKb) / spice.peakKb, 'f', 2) << "x ngspice (limit 3x)\n";
    out << "goals: placement " << QString::number(placement / spice.ms, 'f', 2) << "x ngspice's time (limit 3x), "
        << "memory " << QString::number(double(ours.peakKb) / spice.peakKb, 'f', 2) << "x (limit 3x)\n";
    out.flush();
    // Kept on request, to place them again under a profiler.
    if (qEnvironmentVariableIsEmpty("SUBCKT_BENCH_KEEP"))
        PluginHost::cleanLibrary();
    const bool met = placement <= 3 * spice.ms && ours.peakKb <= 3 * spice.peakKb;
    return met ? 0 : 2;
}
