// XML readers on the same files: Qt's DOM (the way in that hands out
// QDomDocuments), pugixml's compact tree and the description's own scanner
// (the quick pass of CSubCircuitDesc, which reads what registration needs
// and no tree). Library entries small and large, and project files; time
// and the memory a tree holds while it is kept.
//
//     subckt-bench-xml [SIZES...]        (default 1000 10000; elements per large file)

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

// One file: the DOM parse, the compact tree, and for an entry the scanner's
// description read; ratios to the DOM.
void compare(Table &table, QTextStream &out, int size, const QString &what, const QStringList &paths, bool entry)
{
    QList<QByteArray> files;
    qint64 bytes = 0;
    for (const QString &path : paths) {
        files.append(contents(path));
        bytes += files.constLast().size();
    }
    const int runs = runsFor(size);
    const double dom = best(runs, [&] {
        for (const QByteArray &file : std::as_const(files)) {
            QDomDocument doc;
            Dorn::DomAccess::parse(file, &doc);
        }
    });
    const double tree = best(runs, [&] {
        for (const QByteArray &file : std::as_const(files)) {
            pugi::xml_document doc;
            Dorn::DomAccess::parseTree(file, &doc);
        }
    });
    table.row(size, what + QStringLiteral(": DOM"), dom, dom);
    table.row(size, what + QStringLiteral(": pugixml"), tree, dom);
    if (entry) {
        const double scanner = best(runs, [&] {
            for (const QString &path : paths)
                CSubCircuitDesc desc(path);
        });
        table.row(size, what + QStringLiteral(": scanner"), scanner, dom);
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
    const QList<int> largeSizes = sizes(argc, argv, {1000, 10000});
    const QString directory = CSubCircuitComponent::subCircuitsDirectory();

    out << "XML readers on the same files; ratio: to the DOM parse (Dorn::DomAccess::parse, with its depth\n"
        << "check). scanner: the description's own reader (what registration needs, no tree).\n\n";
    Table table(out, QStringLiteral("to the DOM"));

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
