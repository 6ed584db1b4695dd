// A library of many entries: what registering them costs at start-up, in
// time against a plain QDomDocument parse of the same files and in memory
// against their size, and the start-up of a whole process with that library
// against one with an empty library.
//
//     subckt-bench-library [ENTRIES]        (default 1000; entries of about 16 KB)
//     subckt-bench-library --start          (starts the host and stops: the child)
//
// SUBCKT_BENCH_KEEP=1 keeps the entries in the library afterwards.

#include "benchsupport.h"

#include "csubcircuitdesc.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

using namespace Bench;

namespace {

// An entry of about 16 KB: a chain of resistors.
constexpr int ChainLength = 24;

} // namespace

// Returns 0 when every goal is met, 1 when the host cannot start or the model entry cannot be
// written, and 2 when any goal is missed.
int main(int argc, char *argv[])
{
    // The parent's whole-process runs start this same program with --start; start() then skips the
    // spawner and keeps the library as the parent left it, so the child's time is the host's
    // start-up alone.
    const bool child = argc > 1 && QByteArray(argv[1]) == "--start";
    const auto session = start(argc, argv, "subckt-bench-library", child);
    if (child || !session->started) {
        PluginHost::stop();
        return session->started ? 0 : 1;
    }
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    CSubCircuitComponent *component = session->component;
    // Only positive integer arguments count, so "--start" is ignored; with none given the default
    // of 1000 entries is used.
    const int entries = sizes(argc, argv, {1000}).constFirst();

    // The entries are made by this host; it registers them itself afterwards.
    const QString model = writeChain(circuit, ChainLength, QStringLiteral("model"));
    if (model.isEmpty()) {
        err << "subckt-bench-library: could not write an entry\n";
        return 1;
    }
    const QString directory = CSubCircuitComponent::subCircuitsDirectory();
    QStringList paths;
    for (int i = 0; i < entries; ++i) {
        // The number is zero-padded to five digits, so entry 7 becomes entry_00007.subckt.
        const QString path = QStringLiteral("%1/entry_%2.subckt").arg(directory).arg(i, 5, 10, QLatin1Char('0'));
        QFile::copy(model, path);
        paths << path;
    }
    // The model was written into the library folder itself; removing it leaves only the numbered
    // copies there.
    QFile::remove(model);
    // Every copy has the model's size, so the first file's size stands for all of them.
    const qint64 fileSize = QFileInfo(paths.constFirst()).size();

    out << "Library of " << entries << " entries of " << fileSize << " bytes each (a chain of "
        << ChainLength << " resistors).\n\n";
    Table table(out, QStringLiteral("to the DOM parse of all files"));

    // This parse time is the reference that every later row's ratio, and the registration and
    // start-up limits, are measured against.
    const double parse = best(3, [&] {
        for (const QString &path : std::as_const(paths)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QDomDocument doc;
            doc.setContent(&file);
        }
    });
    table.row(entries, QStringLiteral("QDomDocument parse"), parse, parse);

    const double read = best(3, [&] {
        for (const QString &path : std::as_const(paths))
            CSubCircuitDesc desc(path);
    });
    table.row(entries, QStringLiteral("description read"), read, parse);
    int quick = 0;
    for (const QString &path : std::as_const(paths))
        quick += CSubCircuitDesc(path).readQuickly();
    // With the quick pass off, the constructor reads through Qt's reader; it is turned back on
    // before the timed registration.
    CSubCircuitDesc::setQuickPass(false);
    const double qtRead = best(3, [&] {
        for (const QString &path : std::as_const(paths))
            CSubCircuitDesc desc(path);
    });
    CSubCircuitDesc::setQuickPass(true);
    table.row(entries, QStringLiteral("read by Qt's reader"), qtRead, parse);

    // Resident memory is sampled only around registration, so its growth is what the registered
    // entries keep.
    const qint64 before = residentKb();
    Stopwatch timer;
    timer.start();
    for (const QString &path : std::as_const(paths))
        component->registerSubCircuitFile(path);
    const double registration = timer.nsecsElapsed() / 1e6;
    const qint64 after = residentKb();
    table.row(entries, QStringLiteral("registration"), registration, parse);

    timer.restart();
    for (const QString &path : std::as_const(paths))
        component->createElement(QFileInfo(path).fileName())->containerObject()->deleteLater();
    // The deferred deletions run here, inside the timed span, so their cost belongs to this row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    table.row(entries, QStringLiteral("first createElement"), timer.nsecsElapsed() / 1e6, parse);
    PluginHost::stop();

    // For example, growth of 32000 KB over 1000 entries gives 32768 bytes per entry, which is
    // 2.00x a 16384-byte file and exactly at the limit.
    const double perEntry = (after - before) * 1024.0 / entries;
    out << "\nentries the quick pass read (the rest by Qt's reader): " << quick << " of " << entries << '\n';
    out << "memory kept per registered, unplaced entry: " << qRound64(perEntry) << " bytes, "
        << QString::number(perEntry / fileSize, 'f', 2) << "x its file (limit 2x); "
        << QString::number((after - before) / 1024.0, 'f', 1) << " MB for " << entries << " entries\n";

    // Whole processes: the same start-up with this library and without.
    const QString self = QCoreApplication::applicationFilePath();
    const QString aside = directory + QStringLiteral(".aside");
    const ProcessFigures full = bestProcess(5, self, {QStringLiteral("--start")});
    // The library is moved aside and an empty folder is made at the same path, so the second child
    // starts from the same place with nothing in it.
    QDir().rename(directory, aside);
    QDir().mkpath(directory);
    const ProcessFigures empty = bestProcess(5, self, {QStringLiteral("--start")});
    // The empty folder is removed first so that the library can take its name back.
    QDir(directory).removeRecursively();
    QDir().rename(aside, directory);
    // For example, an empty start-up of 200 ms and a parse of 500 ms give a limit of 300 + 100 =
    // 400 ms.
    const double limit = 1.5 * empty.ms + 0.2 * parse;
    out << "start-up, whole process: empty library " << QString::number(empty.ms, 'f', 1) << " ms ("
        << empty.peakKb / 1024 << " MB peak), " << entries << " entries " << QString::number(full.ms, 'f', 1)
        << " ms (" << full.peakKb / 1024 << " MB peak): " << QString::number(full.ms / empty.ms, 'f', 2)
        << "x; limit 1.5 x empty + 0.2 x parse = " << QString::number(limit, 'f', 1) << " ms\n";

    // The commands that list the library, whole processes: the memory they
    // take above the same command on an empty library, against the files.
    const qint64 libraryBytes = qint64(fileSize) * entries;
    int commandFailures = 0;
    {
        // Both folders are removed when this block ends unless SUBCKT_BENCH_KEEP is set.
        AppFolder app(QStringLiteral("library"));
        AppFolder emptyApp(QStringLiteral("library-empty"));
        for (const QString &path : std::as_const(paths))
            QFile::copy(path, app.library() + QLatin1Char('/') + QFileInfo(path).fileName());
        for (const QString &command : {QStringLiteral("--list-types"), QStringLiteral("--library")}) {
            const ProcessFigures withEntries = bestProcess(3, app.program(), {command});
            const ProcessFigures without = bestProcess(3, emptyApp.program(), {command});
            // This is the peak above the empty library per byte of entry files. For example, 40 MB
            // against 20 MB over 1000 files of 16384 bytes gives 20480 KB × 1024 / 16384000 ≈
            // 1.28.
            const double above = (withEntries.peakKb - without.peakKb) * 1024.0 / libraryBytes;
            // A command fails if the folder could not be linked, if it exits non-zero, or if its
            // memory above empty exceeds 2x.
            const bool met = app.isValid() && withEntries.exitCode == 0 && above <= 2.0;
            commandFailures += !met;
            out << "subckt-host " << command << ": peak " << withEntries.peakKb / 1024 << " MB with " << entries
                << " entries, " << without.peakKb / 1024 << " MB empty: " << QString::number(above, 'f', 2)
                << "x the files above empty (limit 2x)" << (met ? "  met" : "  NOT MET") << '\n';
        }
    }

    // Each missed goal adds one failure, and any failure makes the exit code 2.
    int failures = commandFailures;
    failures += registration > 0.2 * parse;
    failures += perEntry > 2.0 * fileSize;
    failures += full.ms > limit;
    out << "goals: registration " << QString::number(registration / parse, 'f', 2) << "x parse (limit 0.2), memory "
        << QString::number(perEntry / fileSize, 'f', 2) << "x file (limit 2), start-up "
        << QString::number(full.ms, 'f', 0) << " ms (limit " << QString::number(limit, 'f', 0) << ")\n";
    out.flush();
    if (qEnvironmentVariableIsEmpty("SUBCKT_BENCH_KEEP"))
        PluginHost::cleanLibrary();
    return failures == 0 ? 0 : 2;
}
