/*
 * Drives the main window's make-sub-circuit action the way a user would, and checks what it leaves
 * behind. Each test builds a circuit with build() and commits it as one undo step. It records the
 * deck, the undo count and the ngspice results, selects elements by control-click in
 * selectWithMouse and triggers the action, with ModalAnswer or PluginHost answering the dialog. It
 * then checks the library file, the replacing element's nets, the simulated voltages, and that
 * undo and redo restore the circuit. initTestCase fetches the shared circuit, editor, document and
 * project pointers once, and init gives every row an empty project.
 */
#include "hostmainwindow.h"
#include "modalanswer.h"
#include "pluginhost.h"

#include "csubcircuiteditor.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"

#include <ccircuiteditorcomponent.h>
#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostanalysis.h>
#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuitdocument.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostdeckwriter.h>
#include <hostelementitem.h>
#include <hostproject.h>
#include <hostrawfile.h>
#include <hostsimulationresult.h>

#include <icircuitelement.h>
#include <icircuitnode.h>
#include <ielementdesc.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <cmath>

// Make Sub-circuit from Selection in the window: elements picked with the
// mouse, the wizard answered as a person does, and the circuit before and
// after simulated by ngspice, which must give the same voltages on every
// terminal left outside; one undo brings back the deck byte for byte.
class tst_MakeSubCircuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void replacesSelection_data();
    void replacesSelection();
    void cancelChangesNothing();
    void refusedWithoutCrossingNet_data();
    void refusedWithoutCrossingNet();

private:
    // One ngspice run: when error is empty, vectors holds one picked vector per name the deck
    // writer asked for.
    struct Run
    {
        // Empty on success; otherwise the writer's problems, the ngspice output or the raw-file
        // reason that stopped the run.
        QString error;
        QMap<QString, HostSimulationVector> vectors; // "CAPTION:TERMINAL" -> voltage
        // The first vector read from the raw file, the x axis that at() interpolates over (time
        // for a transient).
        HostSimulationVector scale;
    };

    // Places an element of the given type and captions it; answers null, uncaptioned, when placing
    // fails.
    ICircuitElement *place(const QString &type, const QString &caption, const QPointF &at);
    // Joins the named terminal of a non-null element to the net called net; replacesSelection
    // later compares nodeName() with these same names.
    void wire(ICircuitElement *element, const QString &terminal, const QString &net);
    void set(ICircuitElement *element, const QString &group, const QString &name, const QString &value);
    // The circuit named kind; answers the captions to select.
    QStringList build(const QString &kind);
    // Expects the editor to show the circuit; a failed check returns only from this helper, so
    // callers test currentTestFailed().
    void selectWithMouse(const QStringList &captions);
    // The deck without any analysis, for comparing the circuit's text before and after a step.
    QString deck() const;
    Run simulate(const HostAnalysis &analysis) const;

    // Owned by the test: made in initTestCase and deleted in cleanupTestCase.
    HostMainWindow *window = nullptr;
    // These four come from the solver and editor components in initTestCase and stay the same for
    // every test.
    HostCircuit *circuit = nullptr;
    HostCircuitEditor *editor = nullptr;
    HostCircuitDocument *document = nullptr;
    HostProject *project = nullptr;
};

ICircuitElement *tst_MakeSubCircuit::place(const QString &type, const QString &caption, const QPointF &at)
{
    // placeElement may answer null; the caption is only set on an element that exists.
    ICircuitElement *element = circuit->placeElement(type, at);
    if (element)
        circuit->setElementCaption(element, caption);
    return element;
}

void tst_MakeSubCircuit::wire(ICircuitElement *element, const QString &terminal, const QString &net)
{
    // The element must have a terminal of that name; the node is not checked here.
    circuit->connectTerminal(element->elementNode(terminal), net);
}

void tst_MakeSubCircuit::set(ICircuitElement *element, const QString &group, const QString &name, const QString &value)
{
    // Group names are the element's parameter groups: "rparams" holds R, C and DC values,
    // "sparams" the waveform text.
    PluginHost::setParameter(element, group, name, value);
}

QStringList tst_MakeSubCircuit::build(const QString &kind)
{
    // A 10 V source stepping up at t = 0, its ground, and a 2k load on the
    // net the part drives: the part's edge is crossed on every side.
    ICircuitElement *v = place(QStringLiteral("voltage_source"), QStringLiteral("V1"), QPointF(0, 100));
    ICircuitElement *g = place(QStringLiteral("ground"), QStringLiteral("G1"), QPointF(0, 300));
    set(v, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("10"));
    set(v, QStringLiteral("sparams"), QStringLiteral("Waveform"), QStringLiteral("PULSE(0 10 0 1n 1n 1 2)"));
    // V1's positive side is net in and its negative side gnd, where G1 joins too, so every row has
    // the same source.
    wire(v, QStringLiteral("p"), QStringLiteral("in"));
    wire(v, QStringLiteral("n"), QStringLiteral("gnd"));
    wire(g, QStringLiteral("gnd"), QStringLiteral("gnd"));
    // Places a resistor of the given value between nets p and n.
    const auto resistor = [this](const QString &caption, const QString &value, const QPointF &at, const QString &p,
                                 const QString &n) {
        ICircuitElement *r = place(QStringLiteral("resistor"), caption, at);
        set(r, QStringLiteral("rparams"), QStringLiteral("R"), value);
        wire(r, QStringLiteral("p"), p);
        wire(r, QStringLiteral("n"), n);
    };
    // Places a 100n capacitor from net p to gnd.
    const auto capacitor = [this](const QString &caption, const QPointF &at, const QString &p) {
        ICircuitElement *c = place(QStringLiteral("capacitor"), caption, at);
        set(c, QStringLiteral("rparams"), QStringLiteral("C"), QStringLiteral("100n"));
        wire(c, QStringLiteral("p"), p);
        wire(c, QStringLiteral("n"), QStringLiteral("gnd"));
    };
    // Selecting R1 and R2 leaves in (V1), mid (Rload) and gnd (V1, G1, Rload) crossing the part's
    // edge.
    if (kind == QLatin1String("divider")) {
        resistor(QStringLiteral("R1"), QStringLiteral("3k"), QPointF(200, 100), QStringLiteral("in"), QStringLiteral("mid"));
        resistor(QStringLiteral("R2"), QStringLiteral("2k"), QPointF(200, 200), QStringLiteral("mid"), QStringLiteral("gnd"));
        resistor(QStringLiteral("Rload"), QStringLiteral("2k"), QPointF(400, 150), QStringLiteral("mid"), QStringLiteral("gnd"));
        return {QStringLiteral("R1"), QStringLiteral("R2")};
    }
    // With R1, C1, R2 and C2 selected, net a touches only R1, C1 and R2 and goes inside; b also
    // reaches R3, and in and gnd reach the source.
    if (kind == QLatin1String("rc ladder")) {
        resistor(QStringLiteral("R1"), QStringLiteral("1k"), QPointF(150, 100), QStringLiteral("in"), QStringLiteral("a"));
        capacitor(QStringLiteral("C1"), QPointF(200, 200), QStringLiteral("a"));
        resistor(QStringLiteral("R2"), QStringLiteral("1k"), QPointF(250, 100), QStringLiteral("a"), QStringLiteral("b"));
        capacitor(QStringLiteral("C2"), QPointF(300, 200), QStringLiteral("b"));
        resistor(QStringLiteral("R3"), QStringLiteral("1k"), QPointF(450, 100), QStringLiteral("b"), QStringLiteral("out"));
        capacitor(QStringLiteral("C3"), QPointF(500, 200), QStringLiteral("out"));
        resistor(QStringLiteral("Rload"), QStringLiteral("2k"), QPointF(600, 150), QStringLiteral("out"), QStringLiteral("gnd"));
        return {QStringLiteral("R1"), QStringLiteral("C1"), QStringLiteral("R2"), QStringLiteral("C2")};
    }
    // A placed library RC low-pass and a second RC section after it.
    ICircuitElement *x = place(QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QPointF(200, 150));
    wire(x, QStringLiteral("in"), QStringLiteral("in"));
    wire(x, QStringLiteral("out"), QStringLiteral("mid"));
    wire(x, QStringLiteral("gnd"), QStringLiteral("gnd"));
    // Net mid joins only X1 and R2, so it goes inside; out also reaches Rload and crosses.
    resistor(QStringLiteral("R2"), QStringLiteral("1k"), QPointF(350, 100), QStringLiteral("mid"), QStringLiteral("out"));
    capacitor(QStringLiteral("C2"), QPointF(400, 200), QStringLiteral("out"));
    resistor(QStringLiteral("Rload"), QStringLiteral("2k"), QPointF(550, 150), QStringLiteral("out"), QStringLiteral("gnd"));
    return {QStringLiteral("X1"), QStringLiteral("R2"), QStringLiteral("C2")};
}

// Control-click on each element, as a person picks several.
void tst_MakeSubCircuit::selectWithMouse(const QStringList &captions)
{
    HostCanvasView *view = editor->canvasView();
    // Fitting the whole circuit in view keeps every element's body inside the viewport, where
    // itemAt and the click can reach it.
    view->zoomToFit();
    // Control-click adds to the selection, so it is cleared first and only the listed captions end
    // up selected.
    editor->circuitScene()->clearSelection();
    for (const QString &caption : captions) {
        HostElementItem *item = editor->circuitScene()->elementItem(circuit->elementByCaption(caption));
        QVERIFY2(item, qPrintable(caption));
        // A point of the body that no terminal, wire or junction covers.
        const QRectF bounds = item->sceneBoundingRect();
        QPointF free;
        // Tries the 7 by 7 inner grid points at eighths of the bounds, e.g. x offsets 10 to 70 for
        // an 80-wide body, and keeps the first point where this item is topmost.
        for (int i = 1; i < 8 && free.isNull(); ++i) {
            for (int k = 1; k < 8 && free.isNull(); ++k) {
                const QPointF p(bounds.left() + bounds.width() * i / 8, bounds.top() + bounds.height() * k / 8);
                if (view->itemAt(view->mapFromScene(p)) == item)
                    free = p;
            }
        }
        // No such point means the body is fully covered, and the element cannot be picked by
        // mouse.
        QVERIFY2(!free.isNull(), qPrintable(caption));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->mapFromScene(free));
        QVERIFY2(item->isSelected(), qPrintable(caption));
    }
    // An empty list expects nothing selected, which the "nothing" row of refusedWithoutCrossingNet
    // relies on.
    QCOMPARE(editor->circuitScene()->selectedElements().size(), captions.size());
}

QString tst_MakeSubCircuit::deck() const
{
    QString text;
    QTextStream stream(&text);
    HostDeckWriter writer(circuit);
    writer.write(stream);
    return text;
}

// The flat deck with a vector per terminal, run by ngspice in a folder of
// its own; the vectors by name.
tst_MakeSubCircuit::Run tst_MakeSubCircuit::simulate(const HostAnalysis &analysis) const
{
    Run run;
    QTemporaryDir folder;
    HostDeckWriter writer(circuit);
    // Makes the writer add a vector for every terminal, named "CAPTION:TERMINAL", which become the
    // keys of Run::vectors.
    writer.setTerminalVoltages(true);
    QString text;
    QTextStream stream(&text);
    // The raw file is named relative to the folder that ngspice runs in.
    writer.write(stream, analysis, QStringLiteral("out.raw"));
    // Deck problems stop the run before ngspice starts.
    if (!writer.problems().isEmpty()) {
        run.error = writer.problems().join(QLatin1Char('\n'));
        return run;
    }
    QFile file(folder.filePath(QStringLiteral("deck.cir")));
    // QFile::write answers -1 on failure, so a short deck is not reported here.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
        run.error = QStringLiteral("deck not written");
        return run;
    }
    file.close();
    QProcess ngspice;
    ngspice.setWorkingDirectory(folder.path());
    // -b runs the deck in batch mode, with no interactive prompt.
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), QStringLiteral("deck.cir")});
    // After 60 s the process is killed and waited for again, so it does not outlive the folder.
    if (!ngspice.waitForFinished(60000)) {
        ngspice.kill();
        ngspice.waitForFinished();
        run.error = QStringLiteral("ngspice did not finish");
        return run;
    }
    // Both streams are joined so the checks below see every message.
    const QString said = QString::fromLocal8Bit(ngspice.readAllStandardError() + ngspice.readAllStandardOutput());
    // Any "singular" or "error" in the output, in any case, counts as a failed run.
    if (said.contains(QLatin1String("singular"), Qt::CaseInsensitive) || said.contains(QLatin1String("error"), Qt::CaseInsensitive)) {
        run.error = said;
        return run;
    }
    // The names the writer asked for, in deck order; pick fills picked in this same order.
    const QList<HostDeckVector> asked = writer.vectors();
    QFile raw(folder.filePath(QStringLiteral("out.raw")));
    QList<HostSimulationVector> found;
    QList<HostSimulationVector> picked;
    // read parses every vector in the file; pick then matches the asked names.
    if (!raw.open(QIODevice::ReadOnly) || !HostRawFile::read(&raw, &found, &run.error)
        || !HostRawFile::pick(found, asked, &picked, &run.error)) {
        // The ngspice output is added to the reason read or pick gave.
        run.error += QStringLiteral("\nno results: ") + said;
        return run;
    }
    run.scale = found.first();
    for (qsizetype i = 0; i < asked.size(); ++i)
        run.vectors.insert(asked.at(i).name, picked.at(i));
    return run;
}

namespace {

// The value of v at time t, straight between the points around it.
double at(const HostSimulationVector &scale, const HostSimulationVector &v, double t)
{
    // Only the samples both vectors have are used.
    const qsizetype n = qMin(scale.size(), v.size());
    if (n == 0)
        return NAN;
    // Times at or before the first sample, or a scale without real values, give v's first value.
    if (scale.real.isEmpty() || t <= scale.real.first())
        return v.real.first();
    for (qsizetype i = 1; i < n; ++i) {
        if (scale.real.at(i) >= t) {
            const double t0 = scale.real.at(i - 1), t1 = scale.real.at(i);
            // Linear weight between the samples around t, e.g. scale 0 and 2e-6 with v 0 and 4
            // give 2 at t = 1e-6; equal times take the later sample.
            const double w = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
            return v.real.at(i - 1) + w * (v.real.at(i) - v.real.at(i - 1));
        }
    }
    // Times past the last shared sample give v's last value.
    return v.real.at(n - 1);
}

QString typeOf(ICircuitElement *element)
{
    // Empty for a null element or one without a description, so it never matches a type name.
    return element && element->elementDesc() ? element->elementDesc()->elementTypeName() : QString();
}

} // namespace

void tst_MakeSubCircuit::initTestCase()
{
    // The library is cleaned before the RC low-pass is copied in and before the host starts.
    PluginHost::usePrivateTempDir();
    PluginHost::cleanLibrary();
    // The library's RC low-pass, for a part that holds a sub-circuit itself.
    const QString source = qEnvironmentVariable("SUBCKT_SOURCE_DIR") + QStringLiteral("/examples/rc_lowpass.subckt");
    QVERIFY2(QFile::copy(source, PluginHost::libraryDirectory() + QStringLiteral("/rc_lowpass.subckt")), qPrintable(source));
    QVERIFY(PluginHost::start());
    // Both components are found by name; qobject_cast answers null when one is missing or of
    // another type, which the check below catches.
    auto &factory = Dorn::ComponentFactory::instance();
    auto *model = qobject_cast<CCircuitSolverComponent *>(factory.findComponent(QStringLiteral("CCircuitSolverComponent")));
    auto *component = qobject_cast<CCircuitEditorComponent *>(factory.findComponent(QStringLiteral("CCircuitEditorComponent")));
    QVERIFY(model && component);
    circuit = model->circuit();
    project = model->project();
    editor = component->circuitEditor();
    document = component->document();
    // Shown and exposed because selectWithMouse clicks in its canvas viewport.
    window = new HostMainWindow;
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Every test triggers the action by this object name.
    QVERIFY(window->action(QStringLiteral("makeSubCircuitAction")));
}

void tst_MakeSubCircuit::cleanupTestCase()
{
    // The window goes before the host stops.
    delete window;
    PluginHost::stop();
}

void tst_MakeSubCircuit::init()
{
    // Each row starts on an empty circuit.
    QVERIFY(window->newProject());
    QCOMPARE(circuit->elementCount(), 0);
    // Removing part1 and part2 left by an earlier row keeps the file-exists checks meaningful.
    for (const QString &file : QDir(PluginHost::libraryDirectory()).entryList({QStringLiteral("part*.subckt")}))
        QFile::remove(PluginHost::libraryDirectory() + QLatin1Char('/') + file);
}

void tst_MakeSubCircuit::replacesSelection_data()
{
    // The circuit passed to build().
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("terminals"); // in the order the wizard shows them
    QTest::addColumn<QStringList>("nets");      // the net each is joined to outside
    QTest::addColumn<QString>("inner");         // a net of the part alone: it goes with the part

    // The divider has no inner net, so no probe terminal is added.
    QTest::newRow("divider: in, mid and gnd cross")
        << QStringLiteral("divider") << QStringList{QStringLiteral("in"), QStringLiteral("mid"), QStringLiteral("gnd")}
        << QStringList{QStringLiteral("in"), QStringLiteral("mid"), QStringLiteral("gnd")} << QString();
    QTest::newRow("rc ladder: two sections of three, net a inside")
        << QStringLiteral("rc ladder") << QStringList{QStringLiteral("in"), QStringLiteral("gnd"), QStringLiteral("b")}
        << QStringList{QStringLiteral("in"), QStringLiteral("gnd"), QStringLiteral("b")} << QStringLiteral("a");
    QTest::newRow("a placed sub-circuit and a section after it, net mid inside")
        << QStringLiteral("nested") << QStringList{QStringLiteral("in"), QStringLiteral("gnd"), QStringLiteral("out")}
        << QStringList{QStringLiteral("in"), QStringLiteral("gnd"), QStringLiteral("out")} << QStringLiteral("mid");
}

void tst_MakeSubCircuit::replacesSelection()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, terminals);
    QFETCH(QStringList, nets);
    QFETCH(QString, inner);

    const QStringList part = build(kind);
    // The built circuit becomes one undo step, so the make step must add exactly one more.
    document->commit(QStringLiteral("Build"));
    const int steps = document->undoStack()->count();
    const QString deckBefore = deck();
    const HostAnalysis op = HostAnalysis::operatingPoint();
    // A 2u step up to 400u, long enough for the RC sections to settle after the 10 V step.
    const HostAnalysis tran = HostAnalysis::transient(QStringLiteral("2u"), QStringLiteral("400u"));
    const Run opBefore = simulate(op);
    const Run tranBefore = simulate(tran);
    QVERIFY2(opBefore.error.isEmpty(), qPrintable(opBefore.error));
    QVERIFY2(tranBefore.error.isEmpty(), qPrintable(tranBefore.error));

    selectWithMouse(part);
    // selectWithMouse's failure only left that helper, so this test stops here.
    if (QTest::currentTestFailed())
        return;
    QStringList shown;
    QList<QPointF> places;
    bool onOutline = true;
    // Answers the wizard's modal dialog with the callback below; seen() tells whether it came up
    // at all.
    ModalAnswer wizard;
    // shown, places and onOutline are filled inside the dialog and checked after the action
    // returns.
    wizard.dialog([this, &shown, &places, &onOutline, inner](QDialog *dialog) {
        CSubCircuitItem *symbol = dialog->findChild<CSubCircuitEditor *>(QStringLiteral("subCircuitView"))->symbolItem();
        for (CSubCircuitNodeItem *item : symbol->nodeItems()) {
            shown.append(item->name());
            places.append(item->pos());
            // A terminal counts as on the outline when snapping leaves its position unchanged and
            // it is not at the symbol's origin.
            onOutline = onOutline && symbol->snapToBoundary(item->pos()) == item->pos() && item->pos() != QPointF();
        }
        // The user adds a terminal on a net of the part alone (the circuit
        // in view is the part now): it joins nothing outside.
        if (ICircuitNode *net = circuit->findNodes(inner).value(0)) {
            // The new terminal is a child of the symbol, so the symbol owns it.
            auto *item = new CSubCircuitNodeItem(symbol);
            NodeRef ref;
            ref.kind = NodeRef::ElementNodeKind;
            // The probe refers to the inner net through that net's first element terminal.
            ref.elementNode = net->elementNode(0);
            item->setNodeRef(ref);
            item->setName(QStringLiteral("probe"));
            // At x 0 on the symbol's top edge, a point on the outline.
            item->setPos(0, symbol->rect().top());
            symbol->addNodeItem(item);
        }
        // The entry name part1 gives the part1.subckt file checked below.
        dialog->findChild<QLineEdit *>(QStringLiteral("txtSCFileName"))->setText(QStringLiteral("part1"));
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    // Returns after the wizard has been answered and closed.
    window->action(QStringLiteral("makeSubCircuitAction"))->trigger();
    QVERIFY(wizard.seen());
    QCOMPARE(shown, terminals);
    QVERIFY(onOutline);
    // Each on the side where its net leaves the part: the source is left of
    // every part, what follows the part right of it.
    for (int i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == QLatin1String("in"))
            QVERIFY2(places.at(i).x() < 0, qPrintable(shown.at(i)));
        else if (shown.at(i) != QLatin1String("gnd"))
            QVERIFY2(places.at(i).x() > 0, qPrintable(shown.at(i)));
    }
    QVERIFY(QFile::exists(PluginHost::libraryDirectory() + QStringLiteral("/part1.subckt")));
    // Depth 0 means no sub-circuit is left open after the wizard closes.
    QCOMPARE(project->openedProjectDepth(), 0);

    // The part is gone, one element of the new entry in its place, on the same nets.
    for (const QString &caption : part)
        QVERIFY2(!circuit->elementByCaption(caption), qPrintable(caption));
    ICircuitElement *made = nullptr;
    // Exactly one element of the new entry's type must be present.
    for (int i = 0; i < circuit->elementCount(); ++i) {
        if (typeOf(circuit->element(i)) == QLatin1String("part1.subckt")) {
            QVERIFY(!made);
            made = circuit->element(i);
        }
    }
    QVERIFY(made);
    // terminals and nets are parallel: terminal i must sit on the outer net nets.at(i).
    for (int i = 0; i < terminals.size(); ++i) {
        ICircuitNode *node = circuit->nodeOf(made->elementNode(terminals.at(i)));
        QVERIFY2(node, qPrintable(terminals.at(i)));
        QCOMPARE(node->nodeName(), nets.at(i));
    }
    // The whole replacement is one undo step.
    QCOMPARE(document->undoStack()->count(), steps + 1);
    // The inner net leaves the outer circuit with the part, and the probe terminal exists but
    // joins no outer net.
    if (!inner.isEmpty()) {
        QVERIFY2(circuit->findNodes(inner).isEmpty(), qPrintable(inner));
        QVERIFY(made->elementNode(QStringLiteral("probe")));
        QVERIFY(!circuit->nodeOf(made->elementNode(QStringLiteral("probe"))));
    }

    // ngspice gives every terminal left outside the same voltage.
    const Run opAfter = simulate(op);
    const Run tranAfter = simulate(tran);
    QVERIFY2(opAfter.error.isEmpty(), qPrintable(opAfter.error));
    QVERIFY2(tranAfter.error.isEmpty(), qPrintable(tranAfter.error));
    int compared = 0;
    for (auto it = opBefore.vectors.cbegin(); it != opBefore.vectors.cend(); ++it) {
        // Vectors of the part's elements ("R1:p", "X1/R1:p", "X1.Vout") have gone with it.
        const QString element = it.key().section(QRegularExpression(QStringLiteral("[:/.]")), 0, 0);
        if (part.contains(element))
            continue;
        QVERIFY2(opAfter.vectors.contains(it.key()), qPrintable(it.key()));
        // An operating point has one value per vector; value(0) answers 0 for an empty vector.
        const double before = it.value().real.value(0);
        const double after = opAfter.vectors.value(it.key()).real.value(0);
        // Relative tolerance of 1e-9, with a floor of 1e-9 V absolute: 2.5 V may move by 2.5e-9.
        QVERIFY2(std::abs(after - before) <= 1e-9 * qMax(1.0, std::abs(before)),
                 qPrintable(QStringLiteral("%1: %2 then %3").arg(it.key()).arg(before).arg(after)));
        const HostSimulationVector &was = tranBefore.vectors.value(it.key());
        const HostSimulationVector &now = tranAfter.vectors.value(it.key());
        // The transients are compared every 20 µs, each read through at() because the two runs may
        // use different time points.
        for (double t = 20e-6; t <= 400e-6; t += 20e-6) {
            const double a = at(tranBefore.scale, was, t);
            const double b = at(tranAfter.scale, now, t);
            // An absolute bound of 1e-4 V, that is 1e-5 of the 10 V step.
            QVERIFY2(std::abs(a - b) <= 1e-5 * 10,
                     qPrintable(QStringLiteral("%1 at %2: %3 then %4").arg(it.key()).arg(t).arg(a).arg(b)));
        }
        ++compared;
    }
    // Terminals off ground: the source's and the load's at least.
    QVERIFY(opAfter.vectors.contains(QStringLiteral("V1:p")) && opAfter.vectors.contains(QStringLiteral("Rload:p")));
    QVERIFY2(compared >= 2, qPrintable(QString::number(compared)));
    // The divider by hand: 10 V * (2k || 2k) / (3k + 2k || 2k) = 2.5 V.
    if (kind == QLatin1String("divider"))
        QVERIFY(std::abs(opAfter.vectors.value(QStringLiteral("Rload:p")).real.value(0) - 2.5) < 1e-9);

    // One undo brings the part back exactly; redo makes the step again (its
    // deck names what is inside the new element anew, so only the element
    // and its nets are compared).
    QVERIFY(deck() != deckBefore);
    // The caption is kept to find the element again after redo, which may make a new one.
    const QString caption = made->caption();
    document->undo();
    // Undo makes every element anew from the project form; the deck names
    // what is inside a placed sub-circuit as its entry's file does.
    QCOMPARE(deck(), deckBefore);
    // The same circuit, whatever the insides are called.
    const QRegularExpression generated(QStringLiteral("(resistor|capacitor)_\\d+"));
    // "\\1" keeps the type word, so "resistor_12" and "resistor_3" both become "resistor".
    QCOMPARE(deck().replace(generated, QStringLiteral("\\1")), QString(deckBefore).replace(generated, QStringLiteral("\\1")));
    for (const QString &caption : part)
        QVERIFY2(circuit->elementByCaption(caption), qPrintable(caption));
    // The new element is gone after undo.
    QVERIFY(!circuit->elementByCaption(caption));
    document->redo();
    // made is looked up again, since the redone element is found by caption.
    made = circuit->elementByCaption(caption);
    QCOMPARE(typeOf(made), QStringLiteral("part1.subckt"));
    for (int i = 0; i < terminals.size(); ++i)
        QCOMPARE(circuit->nodeOf(made->elementNode(terminals.at(i)))->nodeName(), nets.at(i));
    for (const QString &caption : part)
        QVERIFY2(!circuit->elementByCaption(caption), qPrintable(caption));
}

// Cancelling the wizard must leave the circuit, the undo stack and the library as they were.
void tst_MakeSubCircuit::cancelChangesNothing()
{
    const QStringList part = build(QStringLiteral("divider"));
    document->commit(QStringLiteral("Build"));
    const int steps = document->undoStack()->count();
    const QString before = deck();
    const int elements = circuit->elementCount();
    selectWithMouse(part);
    if (QTest::currentTestFailed())
        return;
    ModalAnswer wizard;
    wizard.dialog([](QDialog *dialog) {
        // A name is entered before Cancel so the check below shows no file was written under it.
        dialog->findChild<QLineEdit *>(QStringLiteral("txtSCFileName"))->setText(QStringLiteral("part2"));
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    });
    window->action(QStringLiteral("makeSubCircuitAction"))->trigger();
    QVERIFY(wizard.seen());
    QCOMPARE(project->openedProjectDepth(), 0);
    QCOMPARE(circuit->elementCount(), elements);
    QCOMPARE(deck(), before);
    QCOMPARE(document->undoStack()->count(), steps);
    QVERIFY(!QFile::exists(PluginHost::libraryDirectory() + QStringLiteral("/part2.subckt")));
    for (const QString &caption : part)
        QVERIFY(circuit->elementByCaption(caption));
}

// Both rows are refused before any wizard opens: selecting everything leaves no crossing net, and
// selecting nothing has no part.
void tst_MakeSubCircuit::refusedWithoutCrossingNet_data()
{
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("message");
    QTest::newRow("the whole circuit") << QStringList{QStringLiteral("V1"), QStringLiteral("G1"), QStringLiteral("R1"),
                                                      QStringLiteral("R2"), QStringLiteral("Rload")}
                                       << QStringLiteral("No net crosses the edge");
    QTest::newRow("nothing") << QStringList{} << QStringLiteral("Select the elements");
}

void tst_MakeSubCircuit::refusedWithoutCrossingNet()
{
    QFETCH(QStringList, selection);
    QFETCH(QString, message);
    build(QStringLiteral("divider"));
    document->commit(QStringLiteral("Build"));
    const int steps = document->undoStack()->count();
    const QString before = deck();
    selectWithMouse(selection);
    if (QTest::currentTestFailed())
        return;
    QString said;
    // Set before triggering, because the message box is modal; its text is copied into said.
    PluginHost::answerMessageBox(QMessageBox::Ok, &said);
    window->action(QStringLiteral("makeSubCircuitAction"))->trigger();
    // A substring check, so the message may carry more text.
    QVERIFY2(said.contains(message), qPrintable(said));
    QCOMPARE(deck(), before);
    QCOMPARE(document->undoStack()->count(), steps);
    QCOMPARE(project->openedProjectDepth(), 0);
}

QTEST_MAIN(tst_MakeSubCircuit)
#include "tst_makesubcircuit.moc"
