// Projects at scale, as users meet them: `subckt-host --simulate --op` of a
// saved project beside ngspice's own run of the deck that very run wrote
// (both whole processes: processor time and peak memory); opening a project
// in the window until it is drawn; one edit with its undo step, and one
// undo, in the window's document.
//
//     subckt-bench-project [simulate|window|open] [SIZES...]     (default: both parts; 1000 10000 50000)
//
// "open" is the window's part without the edits: the opening alone, to profile.
//
// Projects simulated: a chain of SIZE resistors with a source and one RC
// low-pass entry placed (from 10,000 on), 1,000 RC low-pass instances in a
// ladder, and the 14-level hierarchy as a flat and a hierarchical deck.
// SUBCKT_BENCH_KEEP=1 keeps the projects and the application folder;
// SUBCKT_BENCH_SHOT=FOLDER saves the window as each opening drew it there.

#include "benchsupport.h"

#include "ccircuiteditorcomponent.h"
#include "hostcanvasview.h"
#include "hostcircuitdocument.h"
#include "hostcircuiteditor.h"
#include "hostcircuitscene.h"
#include "hostelementitem.h"
#include "hostelementplacement.h"
#include "hostmainwindow.h"
#include "hostprojectfile.h"

#include "abstractcomponent.h"
#include "iqobjectloadsave.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>
#include <QUndoStack>

#include <algorithm>

using namespace Bench;

namespace {

const QString rcEntry = QStringLiteral("rc_lowpass");
constexpr int hierarchyLevels = 14;

IQObjectLoadSave *loadSave()
{
    return PluginHost::service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
}

// Elements on a grid, as a person would have drawn them: the window draws
// what it opens. Placed there at once: the window's canvas follows this
// circuit while the projects are written, and an element placed without a
// place is set out in rows of a few, far below the drawing; the scene's
// area only grows, and its index was built over a column hundreds of times
// the drawing's height, which no project a person opens has.
QPointF gridPoint(int index)
{
    return QPointF((index % 200) * 60.0, (index / 200) * 60.0);
}

ICircuitElement *placeOnGrid(HostCircuit *circuit, const QString &type, int index)
{
    return circuit->placeElement(type, gridPoint(index));
}

// IN - R - n1 - R - ... - R - 0, a source on IN and, when asked, one RC
// low-pass entry from IN to node 0.
bool writeChainProject(HostCircuit *circuit, int count, bool withEntry, const QString &path)
{
    circuit->clear();
    ICircuitElement *source = placeOnGrid(circuit, QStringLiteral("voltage_source"), 0);
    circuit->connectTerminal(source->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    circuit->connectTerminal(source->elementNode(QStringLiteral("n")), QStringLiteral("0"));
    ICircuitElement *previous = nullptr;
    for (int i = 0; i < count; ++i) {
        ICircuitElement *r = placeOnGrid(circuit, QStringLiteral("resistor"), i + 1);
        if (previous)
            circuit->connectTerminals(previous->elementNode(QStringLiteral("n")), r->elementNode(QStringLiteral("p")));
        else
            circuit->connectTerminal(r->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
        previous = r;
    }
    if (previous)
        circuit->connectTerminal(previous->elementNode(QStringLiteral("n")), QStringLiteral("0"));
    if (withEntry) {
        ICircuitElement *rc = placeOnGrid(circuit, rcEntry + QStringLiteral(".subckt"), count + 1);
        if (!rc)
            return false;
        circuit->connectTerminal(rc->elementNode(QStringLiteral("in")), QStringLiteral("IN"));
        circuit->connectTerminal(rc->elementNode(QStringLiteral("gnd")), QStringLiteral("0"));
    }
    const bool written = HostProjectFile::write(circuit, loadSave(), path);
    circuit->clear();
    return written;
}

// A source and count instances of type in a ladder: instance k from node
// k-1 (IN for the first) to node k, each grounded.
bool writeInstancesProject(HostCircuit *circuit, const QString &type, int count, const QString &path)
{
    circuit->clear();
    ICircuitElement *source = circuit->placeElement(QStringLiteral("voltage_source"));
    circuit->connectTerminal(source->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    circuit->connectTerminal(source->elementNode(QStringLiteral("n")), QStringLiteral("0"));
    for (int k = 0; k < count; ++k) {
        ICircuitElement *x = placeOnGrid(circuit, type, k + 1);
        if (!x)
            return false;
        circuit->connectTerminal(x->elementNode(QStringLiteral("in")),
                                 k == 0 ? QStringLiteral("IN") : QStringLiteral("L%1").arg(k - 1));
        circuit->connectTerminal(x->elementNode(QStringLiteral("out")), QStringLiteral("L%1").arg(k));
        circuit->connectTerminal(x->elementNode(QStringLiteral("gnd")), QStringLiteral("0"));
    }
    const bool written = HostProjectFile::write(circuit, loadSave(), path);
    circuit->clear();
    return written;
}

struct SimulationRow
{
    QString name;
    QString project;
    QString form;
    int elements = 0;
};

QString times(double ratio)
{
    return QString::number(ratio, 'f', 2) + QLatin1Char('x');
}

// The simulation rows: each project simulated by the application, then
// ngspice alone on the deck that run wrote, in turn, a few times.
int simulate(QTextStream &out, QTextStream &err, const AppFolder &app, const QList<SimulationRow> &rows)
{
    const QString ngspice = QStandardPaths::findExecutable(QStringLiteral("ngspice"));
    if (ngspice.isEmpty()) {
        err << "subckt-bench-project: ngspice is not installed\n";
        return -1;
    }
    out << "--simulate --op, whole processes: subckt-host (its ngspice run included) beside ngspice -b on the\n"
        << "deck that run wrote; processor ms and peak MB, the least of 3 runs; goal: at most 3x in both.\n\n";
    out << "    elements  project                          host ms  ngspice ms   time   host MB  ngspice MB  memory\n";
    int unmet = 0;
    QList<QPair<int, double>> chainTimes, chainMemory;
    for (const SimulationRow &row : rows) {
        const QString folder = app.path() + QStringLiteral("/run-") + QFileInfo(row.project).baseName() + row.form;
        QDir().mkpath(folder);
        const QString deck = folder + QStringLiteral("/deck.cir");
        ProcessFigures ours, spice;
        for (int r = 0; r < 3; ++r) {
            const ProcessFigures o = runIn(folder, app.program(),
                                           {QStringLiteral("--simulate"), row.project, QStringLiteral("--op"),
                                            QStringLiteral("--deck"), deck, QStringLiteral("--deck-form"), row.form});
            if (o.exitCode != 0) {
                err << "subckt-bench-project: " << row.name << ": subckt-host exited " << o.exitCode << '\n';
                return -1;
            }
            const ProcessFigures s = runIn(folder, ngspice, {QStringLiteral("-b"), QStringLiteral("-n"), deck});
            if (r == 0 || o.ms < ours.ms)
                ours = o;
            if (r == 0 || s.ms < spice.ms)
                spice = s;
        }
        const double time = ours.ms / std::max(spice.ms, 1.0);
        const double memory = double(ours.peakKb) / std::max<qint64>(spice.peakKb, 1);
        const bool met = time <= 3 && memory <= 3;
        unmet += !met;
        out << QString::number(row.elements).rightJustified(12) << "  " << row.name.leftJustified(30)
            << QString::number(ours.ms, 'f', 0).rightJustified(9) << QString::number(spice.ms, 'f', 0).rightJustified(12)
            << times(time).rightJustified(7) << QString::number(ours.peakKb / 1024.0, 'f', 0).rightJustified(10)
            << QString::number(spice.peakKb / 1024.0, 'f', 0).rightJustified(12) << times(memory).rightJustified(8)
            << (met ? "  met" : "  NOT MET") << '\n';
        out.flush();
        if (row.name.startsWith(QLatin1String("chain"))) {
            chainTimes.append({row.elements, ours.ms});
            chainMemory.append({row.elements, double(ours.peakKb)});
        }
    }
    // Linear: from the smallest chain to the largest, no faster than the size.
    if (chainTimes.size() > 1) {
        const double sizeGrowth = double(chainTimes.constLast().first) / chainTimes.constFirst().first;
        const double timeGrowth = chainTimes.constLast().second / chainTimes.constFirst().second;
        const double memoryGrowth = chainMemory.constLast().second / chainMemory.constFirst().second;
        const bool linear = timeGrowth <= 1.2 * sizeGrowth;
        unmet += !linear;
        out << "\nchain growth " << chainTimes.constFirst().first << " -> " << chainTimes.constLast().first
            << " elements: time " << times(timeGrowth) << ", memory " << times(memoryGrowth) << " (limit "
            << times(1.2 * sizeGrowth) << ")" << (linear ? "  met" : "  NOT MET") << '\n';
    }
    out.flush();
    return unmet;
}

// The window opens the project and draws it; then one edit of each kind
// with its undo step, and an undo.
int window(QTextStream &out, QTextStream &err, HostCircuit *circuit, const QList<int> &sizes, const QString &folder,
           bool editing)
{
    out << "\nThe window: open a project of a chain of resistors until it is drawn; one edit with its\n"
        << "undo step (the edit, its step and the canvas catching up) and one undo; processor ms,\n"
        << "open the least of a few runs, edits and undos the median of five. Goals: open at most 1000 ms\n"
        << "at 10,000, linear to 50,000; "
        << "each edit and undo at most 16 ms at 10,000 and at most 2x from the smallest size to the largest.\n\n";
    Table table(out, QStringLiteral("to the open"));
    HostMainWindow window;
    Dorn::AbstractComponent::setMainWindow(&window);
    window.show();
    HostCircuitDocument *document = nullptr;
    HostCircuitEditor *canvas = nullptr;
    if (auto *editor = qobject_cast<CCircuitEditorComponent *>(
            Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")))) {
        document = editor->document();
        canvas = editor->circuitEditor();
    }
    if (!document || !canvas) {
        err << "subckt-bench-project: the window has no document\n";
        return -1;
    }
    QMap<QString, QMap<int, double>> figures;
    for (const int size : sizes) {
        const QString path = folder + QStringLiteral("/window-%1.vmproj").arg(size);
        if (!writeChainProject(circuit, size, false, path)) {
            err << "subckt-bench-project: could not write " << path << '\n';
            return -1;
        }
        const int runs = size >= 50000 ? 2 : 3;
        const double open = best(
            runs,
            [&] {
                window.openProject(path);
                settle();
                window.grab();
            },
            [&] {
                window.closeProject();
                settle();
            },
            QStringLiteral("open"));
        table.row(size, QStringLiteral("open, drawn"), open, open);
        figures[QStringLiteral("open, drawn")].insert(size, open);
        // The picture the opening draws, to look at: SUBCKT_BENCH_SHOT names a folder.
        if (const QString shots = qEnvironmentVariable("SUBCKT_BENCH_SHOT"); !shots.isEmpty()) {
            window.openProject(path);
            settle();
            window.grab().save(shots + QStringLiteral("/open-%1.png").arg(size));
            HostCanvasView *view = canvas->canvasView();
            // And its first parts as large as drawn, where names, values and wires read.
            view->resetTransform();
            view->centerOn(view->mapToScene(view->viewport()->rect().center())
                           - view->mapToScene(QPoint(0, 0)) + QPointF(-40, -40));
            view->grab().save(shots + QStringLiteral("/open-%1-corner.png").arg(size));
            window.closeProject();
            settle();
        }
        if (!editing)
            continue;

        window.openProject(path);
        settle();
        window.grab();
        // Looked up for each edit: an undo may rebuild what it brings back.
        const int middle = circuit->elementCount() / 2;
        const auto element = [circuit, middle](int offset) { return circuit->element(middle + offset); };
        const int repeats = 5;
        canvas->canvasView()->resetTransform();
        canvas->canvasView()->centerOn(canvas->circuitScene()->elementItem(element(3))->pos());
        settle();
        QList<QPair<QString, std::function<void(int)>>> edits = {
            {QStringLiteral("move"),
             [&](int i) {
                 ICircuitElement *moved = element(0);
                 HostElementPlacement::setPosition(moved, HostElementPlacement::position(moved) + QPointF(10 * (i + 1), 0));
                 document->commit(QStringLiteral("Move"));
             }},
            {QStringLiteral("value"),
             [&](int i) {
                 PluginHost::setParameter(element(1), QStringLiteral("rparams"), QStringLiteral("R"), QString::number(2000 + i));
                 document->commit(QStringLiteral("Set R"));
             }},
            // As a person drags a part on the window's canvas: the press
            // selects it (the property editor shows it), the release keeps
            // its place as one step; then the view is painted.
            {QStringLiteral("drag"),
             [&](int) {
                 HostCanvasView *view = canvas->canvasView();
                 HostElementItem *item = canvas->circuitScene()->elementItem(element(3));
                 const QPoint from = view->mapFromScene(item->sceneBoundingRect().center());
                 const QPoint to = from + QPoint(0, 20);
                 QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
                 QTest::mouseMove(view->viewport(), to);
                 QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
                 view->viewport()->repaint();
             }},
            {QStringLiteral("wire"),
             [&](int) {
                 circuit->connectTerminals(element(2)->elementNode(QStringLiteral("n")),
                                           element(4)->elementNode(QStringLiteral("p")));
                 document->commit(QStringLiteral("Wire"));
             }},
        };
        for (const auto &edit : edits) {
            QList<double> edits, undos;
            for (int i = 0; i < repeats; ++i) {
                Stopwatch timer;
                {
                    const Window profiled(edit.first);
                    edit.second(i);
                    settle();
                }
                const double e = timer.nsecsElapsed() / 1e6;
                timer.restart();
                {
                    const Window profiled(edit.first + QStringLiteral(" undo"));
                    document->undo();
                    settle();
                }
                edits.append(e);
                undos.append(timer.nsecsElapsed() / 1e6);
            }
            // The median: one slow run on a shared machine moves it little, and one fast one not at all.
            const auto median = [](QList<double> v) {
                std::sort(v.begin(), v.end());
                return v.at(v.size() / 2);
            };
            const double editMs = median(edits), undoMs = median(undos);
            table.row(size, edit.first + QStringLiteral(" + step"), editMs, open);
            table.row(size, edit.first + QStringLiteral(" undo"), undoMs, open);
            figures[edit.first + QStringLiteral(" + step")].insert(size, editMs);
            figures[edit.first + QStringLiteral(" undo")].insert(size, undoMs);
        }
        document->undoStack()->setClean();
        window.closeProject();
        settle();
    }
    out << '\n';
    table.growth();
    Dorn::AbstractComponent::setMainWindow(nullptr);

    int unmet = 0;
    out << "\ngoals:\n";
    const int first = sizes.constFirst(), last = sizes.constLast();
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const QMap<int, double> &bySize = it.value();
        const bool isOpen = it.key().startsWith(QLatin1String("open"));
        const double at10k = bySize.value(10000, -1);
        const double limit = isOpen ? 1000 : 16;
        const double growth = bySize.value(last) / std::max(bySize.value(first), 0.001);
        const double growthLimit = isOpen ? 1.2 * double(last) / first : 2.0;
        const bool met = (at10k < 0 || at10k <= limit) && growth <= growthLimit;
        unmet += !met;
        out << "  " << it.key().leftJustified(16) << " at 10000: "
            << (at10k < 0 ? QStringLiteral("-") : QString::number(at10k, 'f', 1) + QStringLiteral(" ms")) << " (limit "
            << limit << " ms), " << first << " -> " << last << ": " << times(growth) << " (limit " << times(growthLimit)
            << ")" << (met ? "  met" : "  NOT MET") << '\n';
    }
    out.flush();
    return unmet;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto session = start(argc, argv, "subckt-bench-project");
    if (!session->started)
        return 1;
    QTextStream &out = session->out;
    QTextStream &err = session->err;
    HostCircuit *circuit = session->circuit;
    const QList<int> chainSizes = sizes(argc, argv, {1000, 10000, 50000});
    const QByteArray part = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool opening = part == "open";
    const bool simulating = part != "window" && !opening, windowing = part != "simulate";

    AppFolder app(QStringLiteral("project"));
    if (!app.isValid()) {
        err << "subckt-bench-project: could not make the application's folder " << app.path() << '\n';
        return 1;
    }
    // The entries the projects place, in this host's library and the application's.
    for (int k = 0; k <= hierarchyLevels; ++k) {
        if (!writeHierarchyLevel(circuit, k)) {
            err << "subckt-bench-project: could not write " << hierarchyLevel(k) << '\n';
            return 1;
        }
    }
    const QString library = CSubCircuitComponent::subCircuitsDirectory();
    QFile::copy(library + QLatin1Char('/') + hierarchyLevel(0) + QStringLiteral(".subckt"),
                library + QLatin1Char('/') + rcEntry + QStringLiteral(".subckt"));
    CSubCircuitComponent::instance()->registerSubCircuitFile(library + QLatin1Char('/') + rcEntry + QStringLiteral(".subckt"));
    for (const QString &file : QDir(library).entryList({QStringLiteral("*.subckt")}, QDir::Files))
        QFile::copy(library + QLatin1Char('/') + file, app.library() + QLatin1Char('/') + file);

    QList<SimulationRow> rows;
    for (const int size : chainSizes) {
        if (size < 10000)
            continue;
        const QString path = app.path() + QStringLiteral("/chain-%1.vmproj").arg(size);
        if (!writeChainProject(circuit, size, true, path)) {
            err << "subckt-bench-project: could not write " << path << '\n';
            return 1;
        }
        rows.append({QStringLiteral("chain of resistors"), path, QStringLiteral("flat"), size + 2});
    }
    const QString ladder = app.path() + QStringLiteral("/ladder.vmproj");
    const QString hierarchy = app.path() + QStringLiteral("/hierarchy.vmproj");
    if (!writeInstancesProject(circuit, rcEntry + QStringLiteral(".subckt"), 1000, ladder)
        || !writeInstancesProject(circuit, hierarchyLevel(hierarchyLevels) + QStringLiteral(".subckt"), 1, hierarchy)) {
        err << "subckt-bench-project: could not write the projects of entries\n";
        return 1;
    }
    rows.append({QStringLiteral("1000 RC low-pass instances"), ladder, QStringLiteral("flat"), 1001});
    rows.append({QStringLiteral("1000 RC low-pass, hier."), ladder, QStringLiteral("hierarchical"), 1001});
    rows.append({QStringLiteral("14-level hierarchy, flat"), hierarchy, QStringLiteral("flat"), 2});
    rows.append({QStringLiteral("14-level hierarchy, hier."), hierarchy, QStringLiteral("hierarchical"), 2});

    out << "Projects at scale. Load average at the start: ";
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        out << loadavg.readAll().split(' ').mid(0, 3).join(' ');
    out << "\n\n";
    const int simulationUnmet = simulating ? simulate(out, err, app, rows) : 0;
    if (simulationUnmet < 0)
        return 1;
    // The window's edits copy the whole project per step: at 50,000
    // elements one size takes a quarter of an hour, so that size is run on
    // request only (SUBCKT_BENCH_WINDOW_ALL=1).
    QList<int> windowSizes;
    for (const int size : chainSizes) {
        if (size <= 10000 || opening || !qEnvironmentVariableIsEmpty("SUBCKT_BENCH_WINDOW_ALL"))
            windowSizes.append(size);
    }
    const int windowUnmet = windowing && !windowSizes.isEmpty() ? window(out, err, circuit, windowSizes, app.path(), !opening) : 0;
    if (windowUnmet < 0)
        return 1;
    PluginHost::stop();
    if (qEnvironmentVariableIsEmpty("SUBCKT_BENCH_KEEP"))
        PluginHost::cleanLibrary();
    out << "\ngoals not met: " << simulationUnmet + windowUnmet << '\n';
    out.flush();
    return simulationUnmet + windowUnmet == 0 ? 0 : 2;
}
