// XML readers on the same files: Qt's DOM (the way in that hands out
// QDomDocuments), pugixml's compact tree (DomAccess::parseTree), and what
// the library does with an entry: the description's read (CSubCircuitDesc,
// through parseTree) and a listing of it (every answer a listing asks for),
// each also through the DOM alone. Library entries small and large, and
// project files; time (medians) and the memory a tree holds while it is kept.
//
//     subckt-bench-xml [SIZES...]        (default 1000 10000 50000; elements per large file)

#include "benchsupport.h"

#include "csubcircuitdesc.h"
#include "hostprojectfile.h"
#include "hostprojectreader.h"

#include "domaccess.h"
#include "iqobjectloadsave.h"

#include <QDir>

#include <malloc.h>

#include <pugixml.hpp>

using namespace Bench;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Heap in use, in bytes: resident memory would not see a tree made in
// pages that an earlier one freed.
qint64 heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Memory a reader's tree holds, in KB: made and kept, measured, then dropped.
template<typename Tree>
qint64 heldKb(const QByteArray &bytes, bool (*parse)(const QByteArray &, Tree *, QString *))
{
    const qint64 before = heapBytes();
    auto tree = std::make_unique<Tree>();
    parse(bytes, tree.get(), nullptr);
    return (heapBytes() - before) / 1024;
}

bool domParse(const QByteArray &bytes, QDomDocument *doc, QString *error)
{
    return Dorn::DomAccess::parse(bytes, doc, error);
}

bool treeParse(const QByteArray &bytes, pugi::xml_document *doc, QString *error)
{
    return Dorn::DomAccess::parseTree(bytes, doc, error);
}

// The median of a few runs, in milliseconds: on a machine shared with other
// work the best run flatters, the median says what a user meets.
double median(int runs, const std::function<void()> &work)
{
    QList<double> figures;
    for (int i = 0; i < runs; ++i) {
        Stopwatch timer;
        work();
        figures << timer.nsecsElapsed() / 1e6;
    }
    std::sort(figures.begin(), figures.end());
    return figures.at(figures.size() / 2);
}

// What a listing of the library asks of an entry (--library, the explorer).
qsizetype list(const CSubCircuitDesc &desc)
{
    qsizetype answers = desc.readError().size() + desc.rParams().count() + desc.iParams().count()
        + desc.sParams().count() + desc.stParams().count() + desc.igParams().count()
        + desc.outputVariables().count() + desc.acOutputVariables().count();
    for (const QString &node : desc.nodeNames())
        answers += desc.nodeType(node).size();
    return answers;
}

// One file: the DOM parse, the compact tree, and for an entry the
// description's read and listing, quick and through the DOM; ratios to the DOM.
void compare(Table &table, QTextStream &out, int size, const QString &what, const QStringList &paths, bool entry)
{
    QList<QByteArray> files;
    qint64 bytes = 0;
    for (const QString &path : paths) {
        files.append(contents(path));
        bytes += files.constLast().size();
    }
    const int runs = std::max(runsFor(size), 5);
    const double dom = median(runs, [&] {
        for (const QByteArray &file : std::as_const(files)) {
            QDomDocument doc;
            Dorn::DomAccess::parse(file, &doc);
        }
    });
    const double tree = median(runs, [&] {
        for (const QByteArray &file : std::as_const(files)) {
            pugi::xml_document doc;
            Dorn::DomAccess::parseTree(file, &doc);
        }
    });
    table.row(size, what + QStringLiteral(": DOM"), dom, dom);
    table.row(size, what + QStringLiteral(": pugixml"), tree, dom);
    if (entry) {
        int quick = 0;
        for (const QString &path : paths)
            quick += CSubCircuitDesc(path).readQuickly();
        if (quick != paths.size())
            out << "    " << what << ": only " << quick << " of " << paths.size() << " read by pugixml alone\n";
        for (const bool throughDom : {false, true}) {
            CSubCircuitDesc::setQuickPass(!throughDom);
            const QString how = throughDom ? QStringLiteral(" (DOM)") : QString();
            const double read = median(runs, [&] {
                for (const QString &path : paths)
                    CSubCircuitDesc desc(path);
            });
            qsizetype answers = 0;
            const double listing = median(runs, [&] {
                for (const QString &path : paths)
                    answers += list(CSubCircuitDesc(path));
            });
            table.row(size, what + QStringLiteral(": read") + how, read, dom);
            table.row(size, what + QStringLiteral(": listing") + how, listing, dom);
        }
        CSubCircuitDesc::setQuickPass(true);
    }
    // Memory of one file's tree: the largest of the set.
    const QByteArray &one = files.constFirst();
    const qint64 domKb = heldKb<QDomDocument>(one, domParse);
    const qint64 treeKb = heldKb<pugi::xml_document>(one, treeParse);
    out << "    " << what << ", one file of " << one.size() / 1024 << " KB held as a tree: DOM " << domKb << " KB ("
        << QString::number(domKb * 1024.0 / one.size(), 'f', 1) << "x the file), pugixml " << treeKb << " KB ("
        << QString::number(treeKb * 1024.0 / one.size(), 'f', 1) << "x); " << paths.size() << " files, "
        << bytes / 1024 << " KB in all\n";
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    const auto session = start(argc, argv, "subckt-bench-xml");
    if (!session->started)
        return 1;
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    auto *loadSave = PluginHost::service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
    const QList<int> largeSizes = sizes(argc, argv, {1000, 10000, 50000});
    const QString directory = CSubCircuitComponent::subCircuitsDirectory();

    out << "XML readers on the same files; ratio: to the DOM parse (Dorn::DomAccess::parse, with its depth\n"
        << "check). pugixml: DomAccess::parseTree. read: a CSubCircuitDesc of the entry (file read, parseTree,\n"
        << "what registration keeps); listing: the same and every answer a listing asks for; (DOM): through\n"
        << "the DOM alone.\n\n";
    Table table(out, QStringLiteral("to the DOM"), QStringLiteral("the median of five runs or more"));

    // A library of small entries, as the start-up reads it.
    const QString model = writeChain(circuit, 24, QStringLiteral("model"));
    if (model.isEmpty()) {
        err << "subckt-bench-xml: could not write an entry\n";
        return 1;
    }
    QStringList small;
    for (int i = 0; i < 1000; ++i) {
        const QString path = QStringLiteral("%1/entry_%2.subckt").arg(directory).arg(i, 5, 10, QLatin1Char('0'));
        QFile::copy(model, path);
        small << path;
    }
    compare(table, out, 1000, QStringLiteral("16 KB entries"), small, true);
    for (const QString &path : std::as_const(small))
        QFile::remove(path);

    for (const int size : largeSizes) {
        const QString entry = writeChain(circuit, size, QStringLiteral("chain_%1").arg(size));
        compare(table, out, size, QStringLiteral("an entry"), {entry}, true);
        QFile::remove(entry);

        // A project of the same chain, as the host saves it.
        circuit->clear();
        ICircuitElement *previous = nullptr;
        for (int i = 0; i < size; ++i) {
            ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
            if (previous)
                circuit->connectTerminals(previous->elementNode(QStringLiteral("n")), r->elementNode(QStringLiteral("p")));
            previous = r;
        }
        const QString project = directory + QStringLiteral("/chain_%1.vmproj").arg(size);
        HostProjectFile::write(circuit, loadSave, project);
        circuit->clear();
        compare(table, out, size, QStringLiteral("a project"), {project}, false);
        // The whole read as a command does it: file to placed circuit.
        const double viaDom = best(runsFor(size), [&] {
            HostProjectFile::apply(HostProjectFile::read(project), circuit, loadSave);
        }, [&] { circuit->clear(); });
        const double viaTree = best(runsFor(size), [&] {
            HostProjectReader(project).apply(circuit, loadSave);
        }, [&] { circuit->clear(); });
        table.row(size, QStringLiteral("project placed: DOM"), viaDom, viaDom);
        table.row(size, QStringLiteral("project placed: pugixml"), viaTree, viaDom);
        QFile::remove(project);
    }
    out << '\n';
    table.growth();
    PluginHost::stop();
    if (qEnvironmentVariableIsEmpty("SUBCKT_BENCH_KEEP"))
        PluginHost::cleanLibrary();
    out.flush();
    return 0;
}
