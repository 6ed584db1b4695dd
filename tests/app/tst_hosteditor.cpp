/*
 * Exercises the main window end to end by sending it real drag, mouse, key and action events and
 * checking the circuit, the undo history, the solver input panel and the saved files. initTestCase
 * starts the registered components once and keeps borrowed pointers to the circuit, project,
 * solver, editor and document, which every test shares, while init puts a fresh empty project in
 * place before each test. Tests are written as step strings that run() turns into events on the
 * canvas viewport; placing an element gives it the next alias letter, and describe() renders the
 * circuit as a sorted string to compare. Dialogs raised while an action runs are answered by a
 * ModalAnswer held in modal, which each test sets up before the action that shows them.
 */
#include "hostmainwindow.h"
#include "modalanswer.h"

#include <ccircuiteditorcomponent.h>
#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuitdocument.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementexplorer.h>
#include <hostelementitem.h>
#include <hostelementplacement.h>
#include <hostnodeitem.h>
#include <hostproject.h>
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>
#include <hostpropertyeditor.h>
#include <hostsolver.h>
#include <hostterminalitem.h>
#include <referencehost.h>

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ieditableproperties.h>
#include <ielementdesc.h>

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QLineEdit>
#include <QStandardPaths>
#include <QFileDialog>
#include <QDomDocument>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

// The window as a user works in it: elements dropped from the explorer,
// wired, moved, deleted and rotated with the mouse and keys on the real
// canvas, every step undone and redone; projects saved, closed and opened,
// and unsaved work asked about before it is replaced.
class tst_HostEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void editingSessions_data();
    void editingSessions();
    void deckWrittenWhenSeen_data();
    void deckWrittenWhenSeen();
    void shortcutsUndoAndRedo();
    void refusedValueKeepsTheOldOne_data();
    void refusedValueKeepsTheOldOne();
    void saveCloseOpen();
    void editSavedBeforeTheEventLoop();
    void editThenRedoBeforeTheEventLoop();
    void unsavedWorkQuestion_data();
    void unsavedWorkQuestion();
    void internalCircuitAsksAndComesBack();
    void circuitFromAGoneCopyAsksForAName();
    void closeRequestEndsTheProgram();
    void simulateAsksAfterTheCheck_data();
    void simulateAsksAfterTheCheck();
    void deckFormFromTheMenu();

private:
    void run(const QString &step);
    void setQuietly(const QString &alias, const QString &value);
    QString resistance(const QString &alias) const;
    QPoint viewPoint(const QPointF &scenePoint) const;
    QPointF terminalAt(const QString &ref) const;
    ICircuitElement *element(const QString &alias) const;
    QString describe() const;
    void answer(QMessageBox::StandardButton button);

    // Borrowed from the started components, except window, which this class creates in
    // initTestCase and deletes in cleanupTestCase.
    HostMainWindow *window = nullptr;
    HostCircuit *circuit = nullptr;
    HostCircuitEditor *editor = nullptr;
    HostCanvasView *view = nullptr;
    HostProject *project = nullptr;
    HostCircuitDocument *document = nullptr;
    HostSolver *solver = nullptr;
    // The window's solver input panel text, found by object name; tests compare it with a freshly
    // written deck.
    QPlainTextEdit *deck = nullptr;
    QHash<QString, QString> captions; // alias -> caption
    // The handler answering the next modal dialog; replaced by answer() or directly by a test, and
    // cleared in init so an answer left by one test never meets another test's dialog.
    std::unique_ptr<ModalAnswer> modal;
    // Shared by all tests for the project files they save; tests that reuse a file name write over
    // the earlier one.
    QTemporaryDir files;
};

void tst_HostEditor::initTestCase()
{
    // Test mode makes QStandardPaths point at test locations, so settings read or written by the
    // window stay apart from the user's own.
    QCoreApplication::setOrganizationName(QStringLiteral("subckt-tests"));
    QStandardPaths::setTestModeEnabled(true);
    // The components must be registered before the factory starts them, and started before they
    // can be found by name below.
    ReferenceHost::registerComponents();
    auto &factory = Dorn::ComponentFactory::instance();
    factory.startComponents();
    // findComponent by name, cast to the expected type; either being null fails the whole test
    // case at once.
    auto *model = qobject_cast<CCircuitSolverComponent *>(factory.findComponent(QStringLiteral("CCircuitSolverComponent")));
    auto *component = qobject_cast<CCircuitEditorComponent *>(factory.findComponent(QStringLiteral("CCircuitEditorComponent")));
    QVERIFY(model && component);
    circuit = model->circuit();
    project = model->project();
    solver = model->solver();
    editor = component->circuitEditor();
    document = component->document();
    QVERIFY(document);
    window = new HostMainWindow;
    view = editor->canvasView();
    // The panel is found by its object name, so renaming it in the window breaks every deck
    // comparison.
    deck = window->findChild<QPlainTextEdit *>(QStringLiteral("solverInput"));
    QVERIFY(deck);
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // With an identity transform one scene unit is one viewport pixel, and centering on 150,50
    // keeps the scene points used by the steps (x 0 to 150, y 0 to 120) inside the visible
    // viewport.
    view->resetTransform();
    view->centerOn(150, 50);
}

void tst_HostEditor::cleanupTestCase()
{
    // Clears the modified flag first, so teardown begins with no unsaved work recorded in the
    // project.
    project->setModified(false);
    delete window;
    // Components stop only after the window that uses them is gone.
    Dorn::ComponentFactory::instance().stopComponents();
}

void tst_HostEditor::init()
{
    // Dropped first, so a handler still armed by a failed test cannot answer a dialog raised while
    // this reset runs.
    modal.reset();
    // Internal circuits loaded over the user's raise openedProjectDepth; each closeProject takes
    // one level off until only the user's project is left to replace.
    while (project->openedProjectDepth() > 0)
        project->closeProject();
    project->newProject();
    // Aliases start again at A for each test, matching the fresh empty circuit.
    captions.clear();
    // Restores the mapping set in initTestCase, so the same scene point lands on the same pixel in
    // every test.
    view->resetTransform();
    view->centerOn(150, 50);
}

QPoint tst_HostEditor::viewPoint(const QPointF &scenePoint) const
{
    // Events go to the viewport widget, so every scene point used by a step passes through here.
    return view->mapFromScene(scenePoint);
}

ICircuitElement *tst_HostEditor::element(const QString &alias) const
{
    // An alias never assigned yields an empty caption from QHash::value, and the lookup is made
    // with that.
    return circuit->elementByCaption(captions.value(alias));
}

QPointF tst_HostEditor::terminalAt(const QString &ref) const
{
    // A reference such as "A.p" splits into the alias "A" (section 0) and the terminal name "p"
    // (everything after the first dot).
    ICircuitElement *e = element(ref.section(QLatin1Char('.'), 0, 0));
    ICircuitElementNode *t = e ? e->elementNode(ref.section(QLatin1Char('.'), 1)) : nullptr;
    HostTerminalItem *item = t ? editor->circuitScene()->terminalItem(t) : nullptr;
    // A missing element, terminal or item gives a point far off the canvas, so a drag from or to
    // it lands on nothing.
    return item ? item->scenePos() : QPointF(1e6, 1e6);
}

// One step of a session, as the user makes it:
//   place TYPE X Y     drop TYPE from the explorer at scene point X,Y (alias A, B, ... in order)
//   wire A.p B.n       drag from terminal to terminal
//   wirenode A.p B.n   drag from terminal A.p onto the wire of B.n's node
//   move A DX DY       drag the element by DX,DY
//   select A           click on the element
//   delete, rotate     the Del and R keys on the canvas
//   undo, redo         the Edit menu's actions
//   set A GROUP NAME VALUE   type into the property editor
void tst_HostEditor::run(const QString &step)
{
    // Words are split on single spaces, so extra spaces produce empty words and shift the
    // arguments.
    const QStringList w = step.split(QLatin1Char(' '));
    QWidget *port = view->viewport();
    const QString verb = w.at(0);
    if (verb == QLatin1String("place")) {
        // The explorer list is looked up on each placement rather than cached.
        QListWidget *list = qobject_cast<CCircuitEditorComponent *>(Dorn::ComponentFactory::instance().findComponent(
                                QStringLiteral("CCircuitEditorComponent")))->elementExplorer()->listWidget();
        // The type name must match exactly one explorer entry; otherwise the step fails before any
        // event is sent.
        const QList<QListWidgetItem *> items = list->findItems(w.at(1), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // The model creates the drag data and the caller owns it, hence the unique_ptr kept alive
        // until the drop has been handled.
        std::unique_ptr<QMimeData> data(list->model()->mimeData({list->indexFromItem(items.first())}));
        QVERIFY(data);
        const QPoint at = viewPoint(QPointF(w.at(2).toDouble(), w.at(3).toDouble()));
        // Enter, move, drop in the order a real drag delivers them; the move must be accepted or
        // the view would not take the drop.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QVERIFY(move.isAccepted());
        // The new element is taken to be the one appended at index before, and the count must grow
        // by exactly one.
        const int before = circuit->elementCount();
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &drop);
        QCOMPARE(circuit->elementCount(), before + 1);
        // The alias is the letter after the ones already used: with two aliases taken, the third
        // placement is "C".
        const QString alias(QChar(char16_t(u'A' + captions.size())));
        captions.insert(alias, circuit->element(before)->caption());
    } else if (verb == QLatin1String("wire") || verb == QLatin1String("wirenode")) {
        const QPointF from = terminalAt(w.at(1));
        QPointF to = terminalAt(w.at(2));
        // For wirenode the target becomes the anchor of the node item that B.p already belongs to,
        // so B.p has to be wired by an earlier step.
        if (verb == QLatin1String("wirenode")) {
            const QString ref = w.at(2);
            ICircuitElementNode *t = element(ref.section(QLatin1Char('.'), 0, 0))->elementNode(ref.section(QLatin1Char('.'), 1));
            to = editor->circuitScene()->nodeItem(circuit->nodeOf(t))->anchor();
        }
        // Press, a move to the midpoint, a move to the target, then release, so the scene sees a
        // drag under way before the button comes up.
        QTest::mousePress(port, Qt::LeftButton, {}, viewPoint(from));
        QTest::mouseMove(port, viewPoint((from + to) / 2));
        QTest::mouseMove(port, viewPoint(to));
        QTest::mouseRelease(port, Qt::LeftButton, {}, viewPoint(to));
    } else if (verb == QLatin1String("move")) {
        // The press lands 8 scene units below the element's placement position, a point the select
        // step also uses to hit the element's body.
        const QPointF from = HostElementPlacement::position(element(w.at(1))) + QPointF(0, 8);
        const QPointF to = from + QPointF(w.at(2).toDouble(), w.at(3).toDouble());
        QTest::mousePress(port, Qt::LeftButton, {}, viewPoint(from));
        QTest::mouseMove(port, viewPoint((from + to) / 2));
        QTest::mouseMove(port, viewPoint(to));
        QTest::mouseRelease(port, Qt::LeftButton, {}, viewPoint(to));
    } else if (verb == QLatin1String("select")) {
        QTest::mouseClick(port, Qt::LeftButton, {}, viewPoint(HostElementPlacement::position(element(w.at(1))) + QPointF(0, 8)));
    } else if (verb == QLatin1String("delete")) {
        QTest::keyClick(port, Qt::Key_Delete);
    } else if (verb == QLatin1String("rotate")) {
        QTest::keyClick(port, Qt::Key_R);
    } else if (verb == QLatin1String("undo") || verb == QLatin1String("redo")) {
        // The Edit menu actions are looked up by object name, and the step fails if the action is
        // disabled rather than triggering a no-op.
        QAction *action = window->action(verb == QLatin1String("undo") ? QStringLiteral("actionUndo") : QStringLiteral("actionRedo"));
        QVERIFY(action && action->isEnabled());
        action->trigger();
    } else if (verb == QLatin1String("set")) {
        // Only this element is selected, so the property editor shows its properties and no other
        // element's.
        editor->circuitScene()->clearSelection();
        editor->circuitScene()->elementItem(element(w.at(1)))->setSelected(true);
        auto *properties = window->findChild<HostPropertyEditor *>();
        // The value editor for a group and name must be a line edit; any other widget fails the
        // step.
        auto *edit = qobject_cast<QLineEdit *>(properties->valueEditor(w.at(2), w.at(3)));
        QVERIFY(edit);
        // Selecting all first makes the typed text replace the old value; Return commits it.
        edit->selectAll();
        QTest::keyClicks(edit, w.at(4));
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        // An unrecognised verb fails the test, naming the whole step.
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

// Elements by alias with type, place and rotation; then the terminals each
// node joins. A terminal's "Nodes" property that does not name its node is
// shown with a "!".
QString tst_HostEditor::describe() const
{
    // Reverse map caption to alias; an element placed without run() has no alias and is shown as
    // "?" followed by its caption.
    QHash<QString, QString> aliasOf;
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        aliasOf.insert(it.value(), it.key());
    QStringList elements;
    QStringList nodes;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *e = circuit->element(i);
        const QString alias = aliasOf.value(e->caption(), QStringLiteral("?") + e->caption());
        const QPointF at = HostElementPlacement::position(e);
        // Formats one element such as "B:capacitor@150,0r1": alias, type name, x,y of the
        // placement position, and rotation count.
        elements.append(QStringLiteral("%1:%2@%3,%4r%5").arg(alias, e->elementDesc()->elementTypeName())
                            .arg(at.x()).arg(at.y()).arg(e->rotation()));
        // The property interface is reached through qt_metacast with its interface id; only
        // properties in the "Nodes" group are compared.
        auto *props = static_cast<IEditableProperties *>(e->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
        for (int k = 0; k < props->propertyCount(); ++k) {
            if (props->propertyGroup(k) != QLatin1String("Nodes"))
                continue;
            ICircuitNode *node = circuit->nodeOf(e->elementNode(props->propertyName(k)));
            // An unconnected terminal compares against an empty string, so a named but unjoined
            // terminal gets "!" and its name appended, e.g. "A:resistor@0,0r0!n".
            if (props->propertyValue(k).toString() != (node ? node->nodeName() : QString()))
                elements.last() += QStringLiteral("!") + props->propertyName(k);
        }
    }
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        QStringList joined;
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            ICircuitElementNode *t = node->elementNode(k);
            // Each node lists the terminals it joins as alias.terminal, e.g. {A.n,B.p}.
            joined.append(aliasOf.value(t->element()->caption()) + QLatin1Char('.') + t->nodeName());
        }
        joined.sort();
        nodes.append(QLatin1Char('{') + joined.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    // Sorting both lists makes the result independent of element and node order inside the
    // circuit; with no nodes the string ends in " | ", as the expected rows do.
    elements.sort();
    nodes.sort();
    return elements.join(QLatin1Char(' ')) + QStringLiteral(" | ") + nodes.join(QLatin1Char(' '));
}

void tst_HostEditor::editingSessions_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    // deckHas is a substring the solver input must contain; an empty one always matches.
    QTest::addColumn<QString>("deckHas");

    // Two placements shared by most rows: a resistor at 0,0 and a capacitor at 150,0, aliased A
    // and B.
    const QString r = QStringLiteral("place resistor 0 0");
    const QString c = QStringLiteral("place capacitor 150 0");
    QTest::newRow("place") << QStringList{r, c}
                           << "A:resistor@0,0r0 B:capacitor@150,0r0 | " << "R";
    QTest::newRow("wire terminal to terminal") << QStringList{r, c, "wire A.n B.p"}
                                               << "A:resistor@0,0r0 B:capacitor@150,0r0 | {A.n,B.p}" << "";
    QTest::newRow("wire a terminal to a node")
        << QStringList{r, c, "place resistor 150 100", "wire A.n B.p", "wirenode C.p B.p"}
        << "A:resistor@0,0r0 B:capacitor@150,0r0 C:resistor@150,100r0 | {A.n,B.p,C.p}" << "";
    // Dragging a terminal onto itself creates no node, so the node list stays empty.
    QTest::newRow("wiring to nothing joins nothing") << QStringList{r, "wire A.n A.n"} << "A:resistor@0,0r0 | " << "";
    QTest::newRow("move") << QStringList{r, "move A 50 30"} << "A:resistor@50,30r0 | " << "";
    QTest::newRow("move keeps wires") << QStringList{r, c, "wire A.n B.p", "move B 0 100"}
                                      << "A:resistor@0,0r0 B:capacitor@150,100r0 | {A.n,B.p}" << "";
    QTest::newRow("delete") << QStringList{r, c, "wire A.n B.p", "select A", "delete"}
                            << "B:capacitor@150,0r0 | {B.p}" << "";
    QTest::newRow("rotate") << QStringList{r, "select A", "rotate"} << "A:resistor@0,0r1 | " << "";
    QTest::newRow("rotate twice") << QStringList{r, "select A", "rotate", "rotate"} << "A:resistor@0,0r2 | " << "";
    QTest::newRow("undo place") << QStringList{r, c, "undo"} << "A:resistor@0,0r0 | " << "";
    QTest::newRow("undo and redo place") << QStringList{r, c, "undo", "redo"}
                                         << "A:resistor@0,0r0 B:capacitor@150,0r0 | " << "";
    QTest::newRow("undo wire") << QStringList{r, c, "wire A.n B.p", "undo"}
                               << "A:resistor@0,0r0 B:capacitor@150,0r0 | " << "";
    QTest::newRow("undo delete") << QStringList{r, c, "wire A.n B.p", "select A", "delete", "undo"}
                                 << "A:resistor@0,0r0 B:capacitor@150,0r0 | {A.n,B.p}" << "";
    QTest::newRow("undo move") << QStringList{r, "move A 50 30", "undo"} << "A:resistor@0,0r0 | " << "";
    QTest::newRow("undo rotate, redo") << QStringList{r, "select A", "rotate", "undo", "redo"}
                                       << "A:resistor@0,0r1 | " << "";
    // The typed "4k7" reaches the deck as 4700; the undo row below expects the default, shown as
    // 1000.
    QTest::newRow("edit a value") << QStringList{r, "set A rparams R 4k7"} << "A:resistor@0,0r0 | " << " 4700";
    QTest::newRow("undo a value") << QStringList{r, "set A rparams R 4k7", "undo"} << "A:resistor@0,0r0 | " << " 1000";
    // Giving two terminals the same node name in the Nodes group joins them, with no wire drawn.
    QTest::newRow("join by name") << QStringList{r, c, "set A Nodes n out", "set B Nodes p out"}
                                  << "A:resistor@0,0r0 B:capacitor@150,0r0 | {A.n,B.p}" << " out ";
    // Undoing the second name leaves A.n alone in its named node, so the deck still mentions out.
    QTest::newRow("undo a join by name") << QStringList{r, c, "set A Nodes n out", "set B Nodes p out", "undo"}
                                         << "A:resistor@0,0r0 B:capacitor@150,0r0 | {A.n}" << " out ";
}

void tst_HostEditor::editingSessions()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(QString, deckHas);
    for (const QString &step : std::as_const(steps)) {
        // A failed check inside run() returns only from run(), so the session is stopped here
        // instead of running later steps on a broken state.
        run(step);
        if (QTest::currentTestFailed())
            return;
        // Each edit is its own history entry, on top.
        if (!step.startsWith(QLatin1String("undo")) && !step.startsWith(QLatin1String("redo")))
            QTRY_COMPARE(document->undoStack()->count(), document->undoStack()->index());
    }
    QCOMPARE(describe(), expected);
    // The solver input panel shows what the solver gets now.
    QString now;
    QTextStream stream(&now);
    // The deck is written anew from the solver and the panel must come to show exactly that text.
    solver->writeSolverInput(stream);
    QTRY_COMPARE(deck->toPlainText(), now);
    QVERIFY2(now.contains(deckHas), qPrintable(now));
    // Every row ends with at least one element placed, so the window is modified in each.
    QVERIFY(window->isWindowModified());
}

// The deck is written again only while its panel shows, and is current the
// moment the panel comes back: the edits made while it was hidden show.
void tst_HostEditor::deckWrittenWhenSeen_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("deckHas");
    QTest::newRow("a value") << QStringList{QStringLiteral("set A rparams R 4k7")} << " 4700";
    QTest::newRow("a wire") << QStringList{QStringLiteral("wire A.n B.p")} << "";
    QTest::newRow("a wire, a value undone")
        << QStringList{QStringLiteral("wire A.n B.p"), QStringLiteral("set A rparams R 4k7"), QStringLiteral("undo")}
        << " 1000";
    QTest::newRow("a part placed") << QStringList{QStringLiteral("place capacitor 150 100")} << "CC";
}

void tst_HostEditor::deckWrittenWhenSeen()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, deckHas);
    // Writes the deck the solver would get right now, for comparison with what the panel shows.
    const auto current = [this] {
        QString text;
        QTextStream stream(&text);
        solver->writeSolverInput(stream);
        return text;
    };
    auto *panel = window->findChild<QDockWidget *>(QStringLiteral("solverInputDock"));
    QVERIFY(panel);
    // Both elements exist before the panel is hidden, so the steps can refer to A and B.
    run(QStringLiteral("place resistor 0 0"));
    run(QStringLiteral("place capacitor 150 0"));
    QTRY_COMPARE(deck->toPlainText(), current());
    const QString shown = deck->toPlainText();

    panel->hide();
    for (const QString &step : std::as_const(steps))
        run(step);
    const QString now = current();
    QVERIFY2(now.contains(deckHas), qPrintable(now));
    // Each of these edits changes the deck; hidden, the panel keeps what it showed.
    QVERIFY2(now != shown, qPrintable(now));
    // The 400 ms wait gives any pending timers and queued events time to run; the hidden panel
    // must still show the old deck afterwards.
    QTest::qWait(400);
    QCOMPARE(deck->toPlainText(), shown);

    // Shown again, current before anything is drawn, with no wait.
    panel->show();
    // Compared straight after show with no event processing, so the panel has to bring itself up
    // to date while being shown.
    QCOMPARE(deck->toPlainText(), now);

    // While it shows, the next edit reaches it: a small circuit's deck at the
    // next turn of the event loop, so the panel never shows the circuit
    // before the edit beside the one drawn.
    run(QStringLiteral("set A rparams R 2k2"));
    // The fresh deck already holds the new value before the event loop runs; the panel must match
    // after one processEvents call.
    QVERIFY(current().contains(QLatin1String(" 2200")));
    QCoreApplication::processEvents();
    QCOMPARE(deck->toPlainText(), current());
}

void tst_HostEditor::shortcutsUndoAndRedo()
{
    run(QStringLiteral("place resistor 0 0"));
    run(QStringLiteral("place resistor 150 0"));
    QCOMPARE(circuit->elementCount(), 2);
    // The window must be active and the view focused, or the key shortcuts would not reach the
    // actions.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    view->setFocus();
    // Ctrl+Z undoes one step and Ctrl+Shift+Z redoes it, so the count goes 2, 1, 2.
    QTest::keyClick(view->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(circuit->elementCount(), 1);
    QTest::keyClick(view->viewport(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(circuit->elementCount(), 2);
    // Two more undos take out both placements; the history is then at the point where the new
    // project began, which counts as unmodified.
    QTest::keyClick(view->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view->viewport(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(circuit->elementCount(), 0);
    QVERIFY(!window->isWindowModified()); // back where the new project began
    // Ctrl+Y is a second redo shortcut and brings back the first placement.
    QTest::keyClick(view->viewport(), Qt::Key_Y, Qt::ControlModifier);
    QTRY_COMPARE(circuit->elementCount(), 1);
}

void tst_HostEditor::refusedValueKeepsTheOldOne_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("why");
    // kept is the text the field shows after the refusal, and why a phrase the message must
    // contain; an empty why means no message may appear.
    QTest::newRow("not a number") << "rparams" << "R" << "banana" << "1k" << "\"banana\" is not a value R can take";
    QTest::newRow("rotation off the quarter turns") << "HostElement" << "Rotation" << "45" << "0" << "\"45\" is not a value Rotation";
    // 270 is accepted as a rotation in degrees, so the field keeps the typed value and no message
    // is shown.
    QTest::newRow("rotation in degrees") << "HostElement" << "Rotation" << "270" << "270" << "";
    // An empty kept stands for A's own caption, filled in below once A exists.
    QTest::newRow("a caption taken") << "HostElement" << "Caption" << "TAKEN" << "" << "already called \"TAKEN\"";
}

void tst_HostEditor::refusedValueKeepsTheOldOne()
{
    QFETCH(QString, section);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(QString, why);
    run(QStringLiteral("place resistor 0 0"));
    run(QStringLiteral("place resistor 150 0"));
    // B is renamed directly through the circuit, so A's edit collides with a caption already
    // taken.
    QVERIFY(circuit->setElementCaption(element(QStringLiteral("B")), QStringLiteral("TAKEN")));
    if (kept.isEmpty())
        kept = captions.value(QStringLiteral("A"));

    QString shown;
    modal = std::make_unique<ModalAnswer>();
    // The handler records the message box text and rejects the dialog; any other dialog is
    // recorded as "not a message box".
    modal->dialog([&shown](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        shown = box ? box->text() : QStringLiteral("not a message box");
        dialog->reject();
    });
    run(QStringLiteral("set A %1 %2 %3").arg(section, name, typed));
    auto *properties = window->findChild<HostPropertyEditor *>();
    auto *edit = qobject_cast<QLineEdit *>(properties->valueEditor(section, name));
    QCOMPARE(edit->text(), kept);
    if (why.isEmpty()) {
        QVERIFY(shown.isEmpty());
    } else {
        QVERIFY2(shown.contains(why), qPrintable(shown));
        // The message must also name the value that was kept.
        QVERIFY2(shown.contains(kept), qPrintable(shown));
    }
    // The handler refers to the local shown, so it is dropped before that variable goes out of
    // scope.
    modal.reset();
}

void tst_HostEditor::saveCloseOpen()
{
    // Three elements, two wires, a rotation and a value edit, so the saved file carries every kind
    // of state describe() and the deck report.
    for (const char *step : {"place resistor 0 0", "place capacitor 150 0", "place voltage_source 0 120",
                             "wire A.n B.p", "wire C.p A.p", "select B", "rotate", "set A rparams R 4k7"})
        run(QString::fromLatin1(step));
    const QString before = describe();
    const QString deckBefore = deck->toPlainText();
    // Plugins see the project as the window does.
    QVERIFY(project->isModified());
    const QString path = files.filePath(QStringLiteral("rc.vmproj"));
    QVERIFY(window->saveAs(path));
    QVERIFY(!window->isWindowModified());
    QVERIFY(!project->isModified());
    // After saving, the window title starts with the file name.
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("rc.vmproj")));
    // With nothing unsaved, closing raises no question, and the circuit is left empty.
    QVERIFY(window->closeProject());
    QCOMPARE(circuit->elementCount(), 0);
    QVERIFY(window->openProject(path));
    QCOMPARE(describe(), before);
    QTRY_COMPARE(deck->toPlainText(), deckBefore);
    QVERIFY(!window->isWindowModified());
    // An opened project starts with an empty undo history.
    QCOMPARE(document->undoStack()->count(), 0);
    // A value edited is unsaved work for plugins too; taken back, it is not.
    run(QStringLiteral("set A rparams R 2k2"));
    // Polled, because the project's flag follows the edit once the event loop runs; undoing back
    // to the saved point clears both flags.
    QTRY_VERIFY(project->isModified());
    run(QStringLiteral("undo"));
    QVERIFY(!window->isWindowModified());
    QVERIFY(!project->isModified());
}

// The resistance typed into element alias's properties by a component, not
// the user: nothing has committed it when this returns.
void tst_HostEditor::setQuietly(const QString &alias, const QString &value)
{
    // Sets the value through the property interface, as a component would; no undo entry exists
    // for it until the event loop runs.
    auto *props = static_cast<IEditableProperties *>(element(alias)->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
    for (int k = 0; k < props->propertyCount(); ++k) {
        // Every property in group rparams named R is set; with none, nothing changes.
        if (props->propertyGroup(k) == QLatin1String("rparams") && props->propertyName(k) == QLatin1String("R"))
            props->setPropertyValue(k, value);
    }
}

QString tst_HostEditor::resistance(const QString &alias) const
{
    // Returns the value as display text, e.g. "1k", or an empty string if the element has no
    // rparams R property.
    auto *props = static_cast<IEditableProperties *>(element(alias)->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
    for (int k = 0; k < props->propertyCount(); ++k) {
        if (props->propertyGroup(k) == QLatin1String("rparams") && props->propertyName(k) == QLatin1String("R"))
            return props->propertyValueString(k);
    }
    return QString();
}

// A component saves the project right after an edit, before the event loop
// records it: the edit becomes its own step first, so the file holds it, the
// document is clean and stays so, and Undo takes the edit back.
void tst_HostEditor::editSavedBeforeTheEventLoop()
{
    run(QStringLiteral("place resistor 0 0"));
    // Waits until the placement is recorded, so the quiet edit below is the only pending change.
    QTRY_COMPARE(document->undoStack()->count(), 1);
    setQuietly(QStringLiteral("A"), QStringLiteral("4k7"));
    const QString path = files.filePath(QStringLiteral("quick.vmproj"));
    // Saved while the edit is still pending; the file must already hold it.
    QVERIFY(project->saveProjectAs(path));
    document->markSaved();
    QVERIFY(!document->isModified());
    // Once the event loop records the edit it becomes a second history entry, yet the document
    // stays clean: the step counts as part of the save.
    QCoreApplication::processEvents();
    QCOMPARE(document->undoStack()->count(), 2);
    QVERIFY(!document->isModified());
    QVERIFY(!project->isModified());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Value=\"4k7\""));

    // Undo takes out only the quiet edit, back to the default 1k, and leaves both document and
    // project modified.
    document->undo();
    QCOMPARE(resistance(QStringLiteral("A")), QStringLiteral("1k"));
    QVERIFY(document->isModified());
    QVERIFY(project->isModified());
}

// Undo, then an edit nobody committed yet, then Redo: the edit is recorded
// first and makes the undone step obsolete, so Redo keeps the edit.
void tst_HostEditor::editThenRedoBeforeTheEventLoop()
{
    run(QStringLiteral("place resistor 0 0"));
    run(QStringLiteral("set A rparams R 4k7"));
    QTRY_COMPARE(document->undoStack()->count(), 2);
    // After undo the history is at 1 of 2, with the 4k7 edit waiting as the redo step.
    document->undo();
    QCOMPARE(resistance(QStringLiteral("A")), QStringLiteral("1k"));
    setQuietly(QStringLiteral("A"), QStringLiteral("2k2"));
    // Redo first records the pending 2k2 edit as a new step, which drops the undone 4k7 step, so
    // the value stays 2k2.
    document->redo();
    QCOMPARE(resistance(QStringLiteral("A")), QStringLiteral("2k2"));
    QCoreApplication::processEvents();
    QCOMPARE(resistance(QStringLiteral("A")), QStringLiteral("2k2"));
    // Two entries remain, the placement and the 2k2 edit, with nothing to redo; one undo goes back
    // to 1k.
    QCOMPARE(document->undoStack()->count(), 2);
    QVERIFY(!document->undoStack()->canRedo());
    document->undo();
    QCOMPARE(resistance(QStringLiteral("A")), QStringLiteral("1k"));
}

void tst_HostEditor::answer(QMessageBox::StandardButton button)
{
    // Replaces any earlier handler; a dialog that is not a message box, or lacks the requested
    // button, is rejected instead.
    modal = std::make_unique<ModalAnswer>();
    modal->dialog([button](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box || !box->button(button)) {
            dialog->reject();
            return;
        }
        box->button(button)->click();
    });
}

void tst_HostEditor::unsavedWorkQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("fileHasTheChange");
    // Nine rows: each of new, open and close answered with Save, Discard or Cancel; only Cancel
    // stops the command and only Save writes the change.
    for (const char *command : {"new", "open", "close"}) {
        QTest::addRow("%s, save", command) << command << int(QMessageBox::Save) << true << true;
        QTest::addRow("%s, discard", command) << command << int(QMessageBox::Discard) << true << false;
        QTest::addRow("%s, cancel", command) << command << int(QMessageBox::Cancel) << false << false;
    }
}

void tst_HostEditor::unsavedWorkQuestion()
{
    QFETCH(QString, command);
    QFETCH(int, button);
    QFETCH(bool, goesOn);
    QFETCH(bool, fileHasTheChange);
    const QString path = files.filePath(QStringLiteral("work.vmproj"));
    const QString other = files.filePath(QStringLiteral("other.vmproj"));
    run(QStringLiteral("place resistor 0 0"));
    // Saving to other first leaves a one-element file to open, and saving to path last makes path
    // the current file that the question is about.
    QVERIFY(window->saveAs(other));
    QVERIFY(window->saveAs(path));
    run(QStringLiteral("place capacitor 150 0")); // the unsaved change
    QVERIFY(window->isWindowModified());

    const QString actionName = command == QLatin1String("new")     ? QStringLiteral("actionNew")
                             : command == QLatin1String("close") ? QStringLiteral("actionClose")
                                                                 : QStringLiteral("actionOpen");
    // Open goes on to ask for the file: the question comes first.
    std::unique_ptr<ModalAnswer> fileDialog;
    bool asked = false;
    modal = std::make_unique<ModalAnswer>();
    // For open, the file dialog handler is armed inside the question handler, before its button is
    // clicked, because the file dialog follows the question.
    modal->dialog([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        asked = box != nullptr;
        if (command == QLatin1String("open")) {
            fileDialog = std::make_unique<ModalAnswer>();
            fileDialog->dialog([other](QDialog *dialog) {
                if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                    files->selectFile(other);
                    // Accept is called through the meta-object system on the file dialog after the
                    // file is selected.
                    QMetaObject::invokeMethod(files, "accept");
                } else {
                    dialog->reject();
                }
            });
        }
        if (box)
            box->button(QMessageBox::StandardButton(button))->click();
        else
            dialog->reject();
    });
    // The action runs the question and any file dialog modally before trigger returns.
    window->action(actionName)->trigger();
    QVERIFY(asked);
    // Going on replaces the two-element circuit (new and close leave none, open loads the
    // one-element file); cancelling keeps both elements.
    QCOMPARE(circuit->elementCount() == 2, !goesOn);
    QCOMPARE(window->isWindowModified(), !goesOn);

    // A file that cannot be opened or parsed yields an empty document, which counts zero Element
    // tags.
    const QDomDocument saved = [&] {
        QFile file(path);
        QDomDocument doc;
        if (file.open(QIODevice::ReadOnly))
            doc.setContent(&file);
        return doc;
    }();
    // Only a Save answer wrote the capacitor, giving two Element tags; otherwise the file still
    // has the single resistor.
    QCOMPARE(saved.elementsByTagName(QStringLiteral("Element")).size(), fileHasTheChange ? 2 : 1);
}

void tst_HostEditor::internalCircuitAsksAndComesBack()
{
    const QString inner = files.filePath(QStringLiteral("inner.vmproj"));
    run(QStringLiteral("place resistor 0 0"));
    run(QStringLiteral("place resistor 150 0"));
    QVERIFY(window->saveAs(inner));
    // The capacitor is the user's unsaved work, present only in memory, not in inner.
    run(QStringLiteral("place capacitor 0 100"));
    const QString users = describe();

    answer(QMessageBox::Cancel);
    // loadProject puts an internal circuit over the user's; with Cancel to the question it
    // refuses, and the user's circuit is unchanged.
    QVERIFY(!project->loadProject(inner));
    QVERIFY(modal->seen());
    QCOMPARE(describe(), users);

    answer(QMessageBox::Discard);
    // With Discard it loads the two saved resistors, unmodified.
    QVERIFY(project->loadProject(inner));
    QCOMPARE(circuit->elementCount(), 2);
    QVERIFY(!window->isWindowModified());
    // Moving A makes the internal circuit modified, so closing it raises a question.
    run(QStringLiteral("move A 0 50"));
    // Closing the internal circuit asks about it, then the user's comes back
    // with its unsaved state.
    answer(QMessageBox::Discard);
    // Closing only the internal circuit brings the depth back to zero and restores the user's
    // three elements, still modified.
    QVERIFY(window->closeProject());
    QCOMPARE(project->openedProjectDepth(), 0);
    QCOMPARE(describe(), users);
    QVERIFY(window->isWindowModified());
    // The user's history comes back too: one undo removes the capacitor placed before the internal
    // circuit was loaded.
    run(QStringLiteral("undo"));
    QCOMPARE(circuit->elementCount(), 2);
}

void tst_HostEditor::circuitFromAGoneCopyAsksForAName()
{
    // An internal circuit comes in a temporary copy, removed once loaded:
    // Save must ask where to write, not write the vanished path.
    const QString copy = files.filePath(QStringLiteral("copy.vmproj"));
    const QString chosen = files.filePath(QStringLiteral("kept.vmproj"));
    run(QStringLiteral("place resistor 0 0"));
    QVERIFY(window->saveAs(copy));
    answer(QMessageBox::Discard);
    // The saved copy is loaded as an internal circuit, then its file is removed, leaving the
    // project with a path that no longer exists.
    QVERIFY(project->loadProject(copy));
    QVERIFY(QFile::remove(copy));
    run(QStringLiteral("place capacitor 150 0"));

    bool asked = false;
    modal = std::make_unique<ModalAnswer>();
    // Only a file dialog is expected; it is given the chosen path and accepted, and any other
    // dialog is rejected.
    modal->dialog([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        asked = fileDialog != nullptr;
        if (!fileDialog) {
            dialog->reject();
            return;
        }
        fileDialog->selectFile(chosen);
        QMetaObject::invokeMethod(fileDialog, "accept");
    });
    window->action(QStringLiteral("actionSave"))->trigger();
    QVERIFY(asked);
    // The removed copy must not be written again; the project now carries the chosen file name.
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(QFileInfo(project->fileName()).fileName(), QStringLiteral("kept.vmproj"));
    QFile saved(chosen);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(bool(doc.setContent(&saved)));
    // Both the resistor and the capacitor added after loading reach the chosen file.
    QCOMPARE(doc.elementsByTagName(QStringLiteral("Element")).size(), 2);
    QVERIFY(!window->isWindowModified());
}

void tst_HostEditor::closeRequestEndsTheProgram()
{
    run(QStringLiteral("place resistor 0 0"));
    // Records each emission of the window's closing signal.
    QSignalSpy closing(window, &HostMainWindow::closing);
    // Cancel to the unsaved-work question keeps the window open and visible, with no closing
    // signal.
    answer(QMessageBox::Cancel);
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QCOMPARE(closing.size(), 0);

    // An internal circuit opened over the user's: both are asked about.
    const QString inner = files.filePath(QStringLiteral("inner2.vmproj"));
    // Saved first, so the user's project holds one element on disk and gains a second one unsaved
    // before the internal circuit is loaded over it.
    QVERIFY(window->saveAs(inner));
    run(QStringLiteral("place resistor 150 0"));
    answer(QMessageBox::Discard);
    QVERIFY(project->loadProject(inner));
    run(QStringLiteral("move A 0 50"));
    int asked = 0;
    modal = std::make_unique<ModalAnswer>();
    // Held in a std::function so the handler can re-arm itself: after the first Discard it
    // installs a fresh ModalAnswer with itself for the second question.
    std::function<void(QDialog *)> discard = [&asked, &discard, this](QDialog *dialog) {
        ++asked;
        static_cast<QMessageBox *>(dialog)->button(QMessageBox::Discard)->click();
        if (asked < 2) {
            modal = std::make_unique<ModalAnswer>();
            modal->dialog(discard);
        }
    };
    modal->dialog(discard);
    // Closing asks about the internal circuit and then the user's, two questions, and emits
    // closing once.
    QVERIFY(window->close());
    QCOMPARE(asked, 2);
    QCOMPARE(closing.size(), 1);
    // The window is shown again because later tests use the same window.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// Simulate lists what the check before simulating finds and lets the user
// stop or go on to the analysis dialog; the check can be turned off.
void tst_HostEditor::simulateAsksAfterTheCheck_data()
{
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("checking");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<bool>("asked");

    // sound builds a circuit the check finds nothing in; otherwise the circuit is empty and the
    // check reports it. asked is whether the question box must appear.
    QTest::newRow("errors found, the user stops") << false << true << false << true;
    QTest::newRow("errors found, the user goes on") << false << true << true << true;
    QTest::newRow("the check turned off") << false << false << false << false;
    QTest::newRow("nothing found") << true << true << false << false;
}

void tst_HostEditor::simulateAsksAfterTheCheck()
{
    QFETCH(bool, sound);
    QFETCH(bool, checking);
    QFETCH(bool, goOn);
    QFETCH(bool, asked);

    if (sound) {
        // V1 and R1 in a loop, grounded: every net joins two terminals or more.
        ICircuitElement *v = circuit->placeElement(QStringLiteral("voltage_source"));
        ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
        ICircuitElement *g = circuit->placeElement(QStringLiteral("ground"));
        QVERIFY(v && r && g);
        circuit->connectTerminal(v->elementNode(QStringLiteral("p")), QStringLiteral("a"));
        circuit->connectTerminal(r->elementNode(QStringLiteral("p")), QStringLiteral("a"));
        circuit->connectTerminal(v->elementNode(QStringLiteral("n")), QStringLiteral("z"));
        circuit->connectTerminal(r->elementNode(QStringLiteral("n")), QStringLiteral("z"));
        circuit->connectTerminal(g->elementNode(QStringLiteral("gnd")), QStringLiteral("z"));
    }
    auto *check = window->findChild<QAction *>(QStringLiteral("checkBeforeSimulatingAction"));
    auto *simulate = window->findChild<QAction *>(QStringLiteral("simulateAction"));
    // The check action must be checkable and on when the test starts.
    QVERIFY(check && simulate && check->isCheckable() && check->isChecked());
    check->setChecked(checking);

    QString listed;
    bool analysisShown = false;
    // A second handler for the analysis dialog; any dialog that is not a message box counts as the
    // analysis shown, and it is rejected.
    auto analysis = std::make_unique<ModalAnswer>();
    const auto awaitAnalysis = [&analysis, &analysisShown] {
        analysis->dialog([&analysisShown](QDialog *dialog) {
            analysisShown = !qobject_cast<QMessageBox *>(dialog);
            dialog->reject();
        });
    };
    modal = std::make_unique<ModalAnswer>();
    if (asked) {
        // The question box is identified by object name; its informative text carries the check's
        // findings.
        modal->dialog([&](QDialog *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            QVERIFY(box && box->objectName() == QLatin1String("simulationCheckBox"));
            listed = box->informativeText();
            for (QAbstractButton *button : box->buttons()) {
                // Clicks the first button whose role is accept to go on or reject to stop; the
                // analysis handler is armed before the click.
                if (box->buttonRole(button) == (goOn ? QMessageBox::AcceptRole : QMessageBox::RejectRole)) {
                    awaitAnalysis(); // shown only when the user goes on
                    button->click();
                    return;
                }
            }
            dialog->reject();
        });
    } else {
        awaitAnalysis();
    }
    simulate->trigger();
    // The check is turned back on so later tests start from the window's initial setting.
    check->setChecked(true);
    QCOMPARE(modal->seen() || !asked, true);
    QCOMPARE(!listed.isEmpty(), asked);
    if (asked)
        QVERIFY2(listed.contains(QLatin1String("error: the circuit is empty")), qPrintable(listed));
    // The analysis dialog appears when nothing was asked, or when the user chose to go on.
    QCOMPARE(analysisShown, !asked || goOn);
}

void tst_HostEditor::deckFormFromTheMenu()
{
    auto *controller = window->findChild<HostSimulationController *>();
    auto *flat = window->findChild<QAction *>(QStringLiteral("deckForm_flat"));
    auto *hierarchical = window->findChild<QAction *>(QStringLiteral("deckForm_hierarchical"));
    QVERIFY(controller && flat && hierarchical);
    // Flat is the checked form at start, and the simulation's deck form matches.
    QVERIFY(flat->isChecked() && !hierarchical->isChecked());
    QCOMPARE(controller->simulation()->deckForm(), HostDeckWriter::Form::Flat);
    // The two form actions exclude each other: triggering one unchecks the other, and the
    // simulation's form follows the checked one.
    hierarchical->trigger();
    QVERIFY(!flat->isChecked());
    QCOMPARE(controller->simulation()->deckForm(), HostDeckWriter::Form::Hierarchical);
    flat->trigger();
    QCOMPARE(controller->simulation()->deckForm(), HostDeckWriter::Form::Flat);
}

// Creates the application object and runs every test slot in declaration order; the moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(tst_HostEditor)
#include "tst_hosteditor.moc"
