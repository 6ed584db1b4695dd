/*
 * A Qt Test suite that drives the host's main window through simulated mouse clicks, drags and key
 * presses, and checks what the schematic canvas shows. initTestCase copies three example
 * sub-circuits into the plugin library, starts the plugin host, and fetches the circuit, project,
 * editor and explorer from the solver and editor components that the component factory finds. init
 * then gives each test a fresh project and a reset view. The helpers place parts by
 * double-clicking the explorer list, select them by clicking, and type into the property editor's
 * line edits, so each test goes through the same paths a user does.
 */
#include "hostmainwindow.h"
#include "modalanswer.h"
#include "pluginhost.h"

#include <ccircuiteditorcomponent.h>
#include <ccircuitpreview.h>
#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <csubcircuitcomponent.h>
#include <csubcircuitsavedialog.h>
#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementexplorer.h>
#include <hostelementitem.h>
#include <hostelementplacement.h>
#include <hostnodeitem.h>
#include <hostproject.h>
#include <hostpropertyeditor.h>
#include <hostresultswindow.h>
#include <hostsymbolpainter.h>
#include <hostterminalitem.h>

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <ielementdesc.h>

#include <QAction>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPainterPathStroker>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

// The canvas as a schematic a person reads: every host type drawn as its
// standard symbol whose leads end on its terminals, on the grid, however
// turned; parts named by kind (R1, C1, X1) and renamed at will; values
// beside them; sub-circuit terminals named; and the habits around the
// canvas (the view stays put, the property editor follows rotate and flip,
// the wizard's marks go, Help, CSV export).
class tst_Schematic : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test or data function, and fills in the shared pointers that every
    // test uses.
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test, so each starts from an empty, unmodified project with the view at
    // scale 1 around the origin.
    void init();

    void symbolsMeetTheirTerminals_data();
    void symbolsMeetTheirTerminals();
    void explorerShowsTheSymbols();
    void partTakenWhereverPressed();
    void designatorsByKind();
    void designatorsStayUnique();
    void renameKeptAfterSaveAndReopen();
    void valueFollowsProperty_data();
    void valueFollowsProperty();
    void subCircuitShowsTerminalsAndValues();
    void namesClearOfEachOther_data();
    void namesClearOfEachOther();
    void blockTerminalNamesOutsideWhateverTurn();
    void writingClearOfTerminalWires_data();
    void writingClearOfTerminalWires();
    void propertyEditorFollowsRotateAndFlip();
    void viewStaysAfterMove();
    void viewStaysWhenTheDrawingGrows();
    void wizardMarksLeaveWithIt();
    void helpMenu();
    void csvFileName_data();
    void csvFileName();
    void csvExportStartsInTheFolderAndAddsTheSuffix();

private:
    // The result holds only for the view's current transform and scroll, so callers map again
    // after anything that may scroll the view.
    QPoint viewPoint(const QPointF &scenePoint) const;
    // Double-clicks the type in the explorer, as a user places a part (in
    // the middle of the view), then drags it by offset.
    ICircuitElement *place(const QString &typeName, const QPointF &offset = {});
    // Clears the scene selection first, so the click leaves just this element selected; the click
    // lands on the element's placement position, which partTakenWhereverPressed checks is a
    // selectable spot.
    void select(ICircuitElement *element);
    // Returns null when the window has no property editor, or when the editor for that section and
    // name is not a QLineEdit.
    QLineEdit *propertyEdit(const QString &section, const QString &name) const;
    // Replaces the whole text and commits it with Return, so the model can be read right after the
    // call.
    void typeInto(QLineEdit *edit, const QString &text);
    // Static, so it looks up the editor component itself instead of using the members.
    static QStringList catalogTypes();

    // Owned here and deleted in cleanupTestCase; the pointers below come from the components and
    // are not deleted here.
    HostMainWindow *window = nullptr;
    HostCircuit *circuit = nullptr;
    HostCircuitEditor *editor = nullptr;
    HostCanvasView *view = nullptr;
    HostElementExplorer *explorer = nullptr;
    HostProject *project = nullptr;
    // Holds the projects the tests save; it is removed with the test object.
    QTemporaryDir files;
};

namespace {

// The file name of the example sub-circuit, which is also its entry in the explorer list and so
// the type name passed to place().
const QString entry = QStringLiteral("rc_lowpass.subckt");

// The grid step is 10 scene units; fmod keeps the sign, so -30 gives -0 and passes, while -25
// gives -5 and fails; qFuzzyIsNull allows only a tiny tolerance, so 29.99 fails too.
bool onGrid(const QPointF &p)
{
    return qFuzzyIsNull(std::fmod(p.x(), 10.0)) && qFuzzyIsNull(std::fmod(p.y(), 10.0));
}

} // namespace

void tst_Schematic::initTestCase()
{
    // The organization name and QStandardPaths test mode keep settings and standard paths apart
    // from a user's real ones.
    QCoreApplication::setOrganizationName(QStringLiteral("subckt-tests"));
    QStandardPaths::setTestModeEnabled(true);
    PluginHost::usePrivateTempDir();
    // The library is emptied before the copies below, because QFile::copy fails when the
    // destination file already exists.
    PluginHost::cleanLibrary();
    // The three examples go in before the host starts; later tests place rc_lowpass.subckt through
    // the explorer, which finds it by its file name.
    for (const QString &name : {entry, QStringLiteral("voltage_divider.subckt"), QStringLiteral("nested_rc_filter.subckt")})
        QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + name, QDir(PluginHost::libraryDirectory()).filePath(name)));
    QString error;
    // Started with no arguments; on failure the host's error text becomes the test message.
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    auto &factory = Dorn::ComponentFactory::instance();
    // Both components are looked up by class name; qobject_cast yields null if one is missing or
    // of another type, and the QVERIFY below stops the run.
    auto *model = qobject_cast<CCircuitSolverComponent *>(factory.findComponent(QStringLiteral("CCircuitSolverComponent")));
    auto *component = qobject_cast<CCircuitEditorComponent *>(factory.findComponent(QStringLiteral("CCircuitEditorComponent")));
    QVERIFY(model && component);
    circuit = model->circuit();
    project = model->project();
    editor = component->circuitEditor();
    explorer = component->elementExplorer();
    window = new HostMainWindow;
    view = editor->canvasView();
    // A fixed size and a shown, exposed window are needed because the simulated mouse events and
    // mapFromScene work on a mapped viewport.
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_Schematic::cleanupTestCase()
{
    // Clears the modified flag before the window is deleted; the host is stopped last, after the
    // window is gone.
    project->setModified(false);
    delete window;
    PluginHost::stop();
}

void tst_Schematic::init()
{
    // Loops until the depth reaches zero, so nested project levels that a test opened do not leak
    // into the next test.
    while (project->openedProjectDepth() > 0)
        project->closeProject();
    project->setModified(false);
    QVERIFY(window->newProject());
    // Resets any zoom or scroll left behind; with the view centred on 0,0, parts placed in the
    // middle of the view land near the origin.
    view->resetTransform();
    view->centerOn(0, 0);
}

QPoint tst_Schematic::viewPoint(const QPointF &scenePoint) const
{
    return view->mapFromScene(scenePoint);
}

ICircuitElement *tst_Schematic::place(const QString &typeName, const QPointF &offset)
{
    QListWidget *list = explorer->listWidget();
    // MatchExactly keeps "resistor" from matching any other listed name that contains it; an
    // unlisted type yields null, which callers check.
    const QList<QListWidgetItem *> items = list->findItems(typeName, Qt::MatchExactly);
    if (items.isEmpty())
        return nullptr;
    // Scrolled into view first, because visualItemRect of an item outside the viewport gives a
    // point the click would miss.
    list->scrollToItem(items.first());
    // The count taken before is compared with the count after, so the helper accepts exactly one
    // new element and expects it at index before.
    const int before = circuit->elementCount();
    const QPoint centre = list->visualItemRect(items.first()).center();
    // A double-click as the window system delivers it: click, then double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    if (circuit->elementCount() != before + 1)
        return nullptr;
    ICircuitElement *element = circuit->element(before);
    // A default offset is (0,0), which isNull treats as no drag; otherwise the part is pressed at
    // its position, moved halfway, then to the target and released, e.g. an offset of (-100,0)
    // from P passes through P-50 and ends at P-100.
    if (!offset.isNull()) {
        const QPointF from = HostElementPlacement::position(element);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, viewPoint(from));
        QTest::mouseMove(view->viewport(), viewPoint(from + offset / 2));
        QTest::mouseMove(view->viewport(), viewPoint(from + offset));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, viewPoint(from + offset));
    }
    return element;
}

void tst_Schematic::select(ICircuitElement *element)
{
    // Any earlier selection is cleared so that the click selects only this element.
    editor->circuitScene()->clearSelection();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, viewPoint(HostElementPlacement::position(element)));
}

QLineEdit *tst_Schematic::propertyEdit(const QString &section, const QString &name) const
{
    // Searches the whole window for the property editor by type, so it works wherever that editor
    // is docked.
    auto *properties = window->findChild<HostPropertyEditor *>();
    return properties ? qobject_cast<QLineEdit *>(properties->valueEditor(section, name)) : nullptr;
}

void tst_Schematic::typeInto(QLineEdit *edit, const QString &text)
{
    // selectAll makes the typed text replace the old value, e.g. "4.7k" replaces "1k" rather than
    // adding to it; Return commits the edit.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The host's own types, as the explorer lists them (sub-circuits are files).
QStringList tst_Schematic::catalogTypes()
{
    QStringList types;
    auto *component = qobject_cast<CCircuitEditorComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")));
    // Names ending in .subckt are library files, not host types, so they are skipped.
    for (const QString &name : component->elementExplorer()->listedTypeNames()) {
        if (!name.endsWith(QLatin1String(".subckt")))
            types.append(name);
    }
    return types;
}

void tst_Schematic::symbolsMeetTheirTerminals_data()
{
    QTest::addColumn<QString>("type");
    const QStringList types = catalogTypes();
    // A floor of 11 types keeps an empty or short catalog from letting the data-driven test pass
    // with few or no rows.
    QVERIFY(types.size() >= 11);
    for (const QString &type : types)
        QTest::newRow(qPrintable(type)) << type;
}

// Each lead of the drawing ends on a terminal the catalog places, in every
// turn and mirror: the drawing and the catalog are written apart, so a lead
// drawn to the wrong point, or a symbol turned apart from its terminals, shows.
void tst_Schematic::symbolsMeetTheirTerminals()
{
    QFETCH(QString, type);
    ICircuitElement *element = place(type);
    QVERIFY(element);
    HostElementItem *item = editor->circuitScene()->elementItem(element);
    QVERIFY(item->isVectorSymbol());
    // A stroke width of 2 turns the symbol's lines into an area one unit to each side, so
    // contains() below tests whether a terminal lies on a lead rather than inside a closed
    // outline.
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    const QPainterPath drawn = stroker.createStroke(HostSymbolPainter::strokes(type));
    QVERIFY(!element->elementNodeNames().isEmpty());

    // Runs for the item's current orientation: the drawing is mapped by the item's symbol
    // transform, and each terminal's scene position is made item-local by subtracting the item's
    // position before it is compared.
    const auto check = [&](const QString &turn) {
        const QPainterPath turned = item->symbolTransform().map(drawn);
        QVERIFY2(onGrid(item->pos()), qPrintable(turn));
        for (const QString &name : element->elementNodeNames()) {
            HostTerminalItem *terminal = editor->circuitScene()->terminalItem(element->elementNode(name));
            QVERIFY(terminal);
            const QPointF at = terminal->scenePos();
            QVERIFY2(onGrid(at), qPrintable(QStringLiteral("%1: %2 at %3,%4").arg(turn, name).arg(at.x()).arg(at.y())));
            QVERIFY2(turned.contains(at - item->pos()),
                     qPrintable(QStringLiteral("%1: no lead reaches %2").arg(turn, name)));
            // The terminal must also lie inside the bounding rect, or the repainted area would not
            // cover it.
            QVERIFY2(item->boundingRect().contains(at - item->pos()), qPrintable(turn + QLatin1Char(' ') + name));
        }
    };
    // Selected first because the flip action and the R key act on the selection.
    select(element);
    QVERIFY(item->isSelected());
    // Each quarter is checked plain and mirrored; the second flip undoes the first, then R turns
    // one quarter, so after four passes the rotation is back to 0, as the final compare checks.
    for (int quarter = 0; quarter < 4; ++quarter) {
        check(QStringLiteral("turned %1").arg(quarter));
        window->action(QStringLiteral("actionFlipHorizontally"))->trigger();
        check(QStringLiteral("turned %1, mirrored").arg(quarter));
        window->action(QStringLiteral("actionFlipHorizontally"))->trigger();
        QTest::keyClick(view->viewport(), Qt::Key_R);
    }
    QCOMPARE(element->rotation(), 0);
}

void tst_Schematic::explorerShowsTheSymbols()
{
    QListWidget *list = explorer->listWidget();
    for (const QString &type : catalogTypes()) {
        const QList<QListWidgetItem *> items = list->findItems(type, Qt::MatchExactly);
        // Each built-in type must be listed exactly once.
        QCOMPARE(items.size(), 1);
        const QIcon icon = items.first()->icon();
        QVERIFY2(!icon.isNull(), qPrintable(type));
        // The icon is rendered at the list's icon width and compared pixel for pixel with the
        // painter's own pixmap at that size.
        const int side = list->iconSize().width();
        QCOMPARE(icon.pixmap(side, side).toImage(), HostSymbolPainter::pixmap(type, side).toImage());
    }
}

// On the symbol, its name or its value, or just below its middle where the
// value and the body overlap: the part is selected.
void tst_Schematic::partTakenWhereverPressed()
{
    ICircuitElement *r = place(QStringLiteral("resistor"));
    QVERIFY(r);
    HostElementItem *item = editor->circuitScene()->elementItem(r);
    const QPointF at = item->pos();
    // Item-local offsets: the anchor, 8 units below it where the value and the body overlap, 20
    // units to the left along the symbol, and the centres of the caption and the value; each is
    // added to the item position before it is mapped to the view.
    for (const QPointF &offset : {QPointF(0, 0), QPointF(0, 8), QPointF(-20, 0), item->captionRect().center(),
                                  item->valueRect().center()}) {
        editor->circuitScene()->clearSelection();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, viewPoint(at + offset));
        QVERIFY2(item->isSelected(), qPrintable(QStringLiteral("pressed at %1,%2").arg(offset.x()).arg(offset.y())));
    }
}

void tst_Schematic::designatorsByKind()
{
    // Each kind counts on its own and in placement order: resistors give R1 and R2, sub-circuit
    // blocks X1 and X2, and the second capacitor C2 after the other kinds; reordering the list
    // changes the expected names.
    const QList<QPair<QString, QString>> placed{
        {QStringLiteral("resistor"), QStringLiteral("R1")},        {QStringLiteral("resistor"), QStringLiteral("R2")},
        {QStringLiteral("capacitor"), QStringLiteral("C1")},       {QStringLiteral("inductor"), QStringLiteral("L1")},
        {QStringLiteral("voltage_source"), QStringLiteral("V1")},  {QStringLiteral("current_source"), QStringLiteral("I1")},
        {entry, QStringLiteral("X1")},                             {entry, QStringLiteral("X2")},
        {QStringLiteral("capacitor"), QStringLiteral("C2")},
    };
    for (const auto &[type, expected] : placed) {
        ICircuitElement *element = place(type);
        QVERIFY2(element, qPrintable(type));
        QCOMPARE(element->caption(), expected);
        QCOMPARE(editor->circuitScene()->elementItem(element)->caption(), expected);
    }
    // The deck names them as the canvas does.
    auto *deck = window->findChild<QPlainTextEdit *>(QStringLiteral("solverInput"));
    QTRY_VERIFY2(deck->toPlainText().contains(QLatin1String("RR1 ")), qPrintable(deck->toPlainText()));
}

// Place, delete, rename, place: never two of one name; a freed number is
// taken again, and a new circuit counts from 1.
void tst_Schematic::designatorsStayUnique()
{
    QSet<QString> seen;
    QList<ICircuitElement *> resistors;
    // Placed at x offsets -100, 0 and 100, so they are apart and the middle one can be clicked
    // alone; they become R1, R2 and R3.
    for (int i = 0; i < 3; ++i)
        resistors.append(place(QStringLiteral("resistor"), QPointF(100 * i - 100, 0)));
    select(resistors.at(1));
    // Deleting the middle one frees R2, and renaming the first to R4 frees R1, leaving R3 and R4.
    QTest::keyClick(view->viewport(), Qt::Key_Delete);
    QCOMPARE(circuit->elementCount(), 2);
    QVERIFY(circuit->setElementCaption(resistors.at(0), QStringLiteral("R4")));
    // The three new resistors must take R1 and R2 again, and the third takes a number not in use,
    // giving five unique names.
    for (int i = 0; i < 3; ++i)
        QVERIFY(place(QStringLiteral("resistor")));
    static const QRegularExpression designator(QStringLiteral("^R\\d+$"));
    for (int i = 0; i < circuit->elementCount(); ++i) {
        const QString caption = circuit->element(i)->caption();
        QVERIFY2(designator.match(caption).hasMatch(), qPrintable(caption));
        QVERIFY2(!seen.contains(caption), qPrintable(caption));
        seen.insert(caption);
    }
    QCOMPARE(seen.size(), 5);
    QVERIFY(seen.contains(QStringLiteral("R1")) && seen.contains(QStringLiteral("R2")));

    // A new project restarts the count, so its first resistor is R1 again.
    QVERIFY(window->newProject());
    QCOMPARE(place(QStringLiteral("resistor"))->caption(), QStringLiteral("R1"));
}

// A name the user gives, and an old project's names, come back as saved.
void tst_Schematic::renameKeptAfterSaveAndReopen()
{
    // Placed apart so that select(r) clicks r and not c.
    ICircuitElement *r = place(QStringLiteral("resistor"), QPointF(-100, 0));
    ICircuitElement *c = place(QStringLiteral("capacitor"), QPointF(100, 0));
    QVERIFY(r && c);
    QVERIFY(HostElementPlacement::position(r) != HostElementPlacement::position(c));
    select(r);
    // The caption is edited through the property editor, as a user would rename a part.
    QLineEdit *caption = propertyEdit(QStringLiteral("HostElement"), QStringLiteral("Caption"));
    QVERIFY(caption);
    typeInto(caption, QStringLiteral("Rload"));
    QCOMPARE(r->caption(), QStringLiteral("Rload"));
    QCOMPARE(editor->circuitScene()->elementItem(r)->caption(), QStringLiteral("Rload"));
    // A name of the former rule, as old projects hold.
    QVERIFY(circuit->setElementCaption(c, QStringLiteral("capacitor$93")));

    const QString path = files.filePath(QStringLiteral("renamed.vmproj"));
    QVERIFY(window->saveAs(path));
    QVERIFY(window->newProject());
    // The new project empties the circuit, so the reopen below is what restores the elements.
    QCOMPARE(circuit->elementCount(), 0);
    QVERIFY(window->openProject(path));
    QStringList captions;
    for (int i = 0; i < circuit->elementCount(); ++i)
        captions << circuit->element(i)->caption();
    // The saved order comes back, and the names are kept as they were written, including the
    // old-style one.
    QCOMPARE(captions, (QStringList{QStringLiteral("Rload"), QStringLiteral("capacitor$93")}));
    // New parts go on from there.
    QCOMPARE(place(QStringLiteral("resistor"))->caption(), QStringLiteral("R1"));
    QCOMPARE(place(QStringLiteral("capacitor"))->caption(), QStringLiteral("C1"));
}

void tst_Schematic::valueFollowsProperty_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    // before is the value text at placement with default properties, after the text once typed is
    // committed.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("resistance") << "resistor" << "R" << "4.7k" << "1k" << "4.7k";
    QTest::newRow("capacitance") << "capacitor" << "C" << "22n" << "1u" << "22n";
    QTest::newRow("source's AC shown once set") << "voltage_source" << "AC" << "1" << "DC 5" << "DC 5 AC 1";
    QTest::newRow("source's waveform") << "voltage_source" << "Waveform" << "SIN(0 1 1k)" << "DC 5"
                                       << "DC 5 SIN(0 1 1k)";
    // The value text is cut short and ends in an ellipsis character instead of showing the whole
    // waveform.
    QTest::newRow("long waveform cut short") << "voltage_source" << "Waveform" << "PWL(0 0 1m 1 2m 0 3m 1 4m 0)" << "DC 5"
                                             << QString::fromUtf8("DC 5 PWL(0 0 1m 1 2m 0 3m 1…");
    QTest::newRow("current source's DC") << "current_source" << "DC" << "2m" << "DC 1m" << "DC 2m";
    // An empty property name means nothing is typed: the row checks only that ground shows no
    // value and has a null value rect.
    QTest::newRow("ground shows nothing") << "ground" << "" << "" << "" << "";
}

void tst_Schematic::valueFollowsProperty()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, before);
    QFETCH(QString, after);
    ICircuitElement *element = place(type);
    QVERIFY(element);
    HostElementItem *item = editor->circuitScene()->elementItem(element);
    QCOMPARE(item->valueText(), before);
    // A value rect is null exactly when there is no value text.
    QCOMPARE(item->valueRect().isNull(), before.isEmpty());
    if (name.isEmpty())
        return;
    select(element);
    // Waveform is edited in the sparams section; every other property in these rows is in rparams.
    const QString group = name == QLatin1String("Waveform") ? QStringLiteral("sparams") : QStringLiteral("rparams");
    QLineEdit *edit = propertyEdit(group, name);
    QVERIFY(edit);
    typeInto(edit, typed);
    QCOMPARE(item->valueText(), after);
    // Beside the part, clear of its symbol, inside what the item repaints.
    QVERIFY(!item->valueRect().intersects(item->symbolTransform().mapRect(item->symbolRect()).adjusted(1, 1, -1, -1)));
    QVERIFY(item->boundingRect().contains(item->valueRect()));
    QVERIFY(item->boundingRect().contains(item->captionRect()));
    // Undo reverts the property edit only: one element remains, and its value text, read through a
    // fresh lookup of its item, is back to before.
    window->action(QStringLiteral("actionUndo"))->trigger();
    QCOMPARE(circuit->elementCount(), 1);
    QCOMPARE(editor->circuitScene()->elementItem(circuit->element(0))->valueText(), before);
}

void tst_Schematic::subCircuitShowsTerminalsAndValues()
{
    ICircuitElement *x = place(entry);
    QVERIFY(x);
    HostElementItem *item = editor->circuitScene()->elementItem(x);
    // A sub-circuit is drawn as a labelled block, not a vector symbol.
    QVERIFY(!item->isVectorSymbol());
    // Both lists are sorted, since only which names appear is checked, not their order.
    QStringList terminals = item->terminalLabels();
    terminals.sort();
    QStringList expected = x->elementNodeNames();
    expected.sort();
    QCOMPARE(terminals, expected);
    QCOMPARE(terminals, (QStringList{QStringLiteral("gnd"), QStringLiteral("in"), QStringLiteral("out")}));
    // One line per parameter, with the example file's values.
    QCOMPARE(item->valueText(), QStringLiteral("R=1k\nC=100n\nVinit=0"));
    // Setting R to 2k2 changes the value text at once, without waiting on the event loop.
    PluginHost::setParameter(x, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("2k2"));
    QCOMPARE(item->valueText(), QStringLiteral("R=2k2\nC=100n\nVinit=0"));
}

void tst_Schematic::namesClearOfEachOther_data()
{
    QTest::addColumn<bool>("drawn");
    // One row keeps the file's drawn wires and labels; the other strips them, so the scene must
    // route the nets itself.
    QTest::newRow("the example as drawn") << true;
    QTest::newRow("the example routed (its drawing left out)") << false;
}

// On the example project, whatever is written on the canvas is written
// where nothing else is: a block's terminal names outside its body, apart
// from each other and from its name and value; each part's name apart from
// its value; a net's name apart from every part's writing.
void tst_Schematic::namesClearOfEachOther()
{
    QFETCH(bool, drawn);
    QFile in(QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(in.readAll());
    QVERIFY(xml.contains(QLatin1String("<Wire ")));
    if (!drawn)
        xml.remove(QRegularExpression(QStringLiteral("<(Wire|Label) [^>]*/>")));
    const QString path = files.filePath(QStringLiteral("demo.vmproj"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(xml.toUtf8());
    out.close();
    QVERIFY(window->openProject(path));
    // The example project holds six parts; settleWires runs before any wire geometry is read.
    QCOMPARE(circuit->elementCount(), 6);
    editor->circuitScene()->settleWires();
    const auto describe = [](const QString &what, const QRectF &r) {
        return QStringLiteral("%1 %2,%3 %4x%5").arg(what).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // Item rects are item-local and are moved only by the item's position, putting them in scene
    // coordinates.
    QList<QPair<QString, QRectF>> writing; // every part's, in scene coordinates
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        HostElementItem *item = editor->circuitScene()->elementItem(element);
        QVERIFY(item);
        const QPointF at = item->pos();
        const QRectF caption = item->captionRect().translated(at);
        const QRectF value = item->valueRect().translated(at);
        // Caption and value are compared only when both are shown.
        if (!caption.isNull() && !value.isNull())
            QVERIFY2(!caption.intersects(value), qPrintable(element->caption()));
        const QList<QRectF> names = item->terminalLabelRects();
        const QStringList texts = item->terminalLabels();
        QCOMPARE(names.size(), texts.size());
        const QRectF body = item->bodyRect().translated(at);
        for (int k = 0; k < names.size(); ++k) {
            const QRectF name = names.at(k).translated(at);
            const QString what = element->caption() + QLatin1Char('.') + texts.at(k);
            QVERIFY2(!name.intersects(body), qPrintable(describe(what, name)));
            QVERIFY2(caption.isNull() || !name.intersects(caption), qPrintable(describe(what, name)));
            QVERIFY2(value.isNull() || !name.intersects(value), qPrintable(describe(what, name)));
            // Each name is compared with the earlier names of the same part, so each pair is
            // checked once.
            for (int j = 0; j < k; ++j)
                QVERIFY2(!name.intersects(names.at(j).translated(at)), qPrintable(describe(what, name)));
            writing.append({what, name});
        }
        if (!caption.isNull())
            writing.append({element->caption(), caption});
        if (!value.isNull())
            writing.append({element->caption() + QStringLiteral(" value"), value});
    }
    // No wire runs through a part (a block's terminals lie a little inside
    // its picture, a drawn symbol's on its leads' ends).
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        QList<QPointF> own;
        for (int k = 0; k < node->elementNodeCount(); ++k)
            own.append(editor->circuitScene()->terminalItem(node->elementNode(k))->scenePos());
        // Each segment must be horizontal or vertical, and it is sampled about once per scene
        // unit: a 40-unit segment gives 41 points, and one shorter than a unit still gives two.
        for (const QLineF &s : editor->circuitScene()->nodeItem(node)->segments()) {
            QVERIFY(s.x1() == s.x2() || s.y1() == s.y2());
            const int steps = qMax(1, int(s.length()));
            for (int j = 0; j <= steps; ++j) {
                const QPointF p = s.pointAt(qreal(j) / steps);
                // Points within 6 units of one of the net's own terminals are skipped, since the
                // wire has to reach into a block's picture there.
                if (std::any_of(own.cbegin(), own.cend(), [&](const QPointF &t) { return QLineF(p, t).length() < 6; }))
                    continue;
                for (int e = 0; e < circuit->elementCount(); ++e) {
                    HostElementItem *item = editor->circuitScene()->elementItem(circuit->element(e));
                    // Each sampled point must lie outside every part's body shrunk by one unit, so
                    // a wire along the edge passes.
                    const QRectF body = item->bodyRect().translated(item->pos()).adjusted(1, 1, -1, -1);
                    QVERIFY2(!body.contains(p), qPrintable(describe(node->nodeName() + QLatin1String(" through ")
                                                                        + circuit->element(e)->caption(), body)));
                }
            }
        }
    }
    int namesShown = 0;
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        HostNodeItem *net = editor->circuitScene()->nodeItem(circuit->node(i));
        QVERIFY(net);
        // A net that carries labels is skipped; every other net's name rect must miss all the part
        // writing collected above.
        if (!net->labels().isEmpty())
            continue;
        ++namesShown;
        const QRectF name = net->nameRect();
        for (const auto &other : std::as_const(writing))
            QVERIFY2(!name.intersects(other.second),
                     qPrintable(describe(net->nodeName(), name) + QLatin1String(" over ") + describe(other.first, other.second)));
    }
    // At least one net name must have been checked, so the loop cannot pass by skipping every net.
    QVERIFY(namesShown > 0);
}

// A block's terminal names stay outside its body, each beside its own
// terminal, however the block is turned.
void tst_Schematic::blockTerminalNamesOutsideWhateverTurn()
{
    ICircuitElement *x = place(entry);
    QVERIFY(x);
    HostElementItem *item = editor->circuitScene()->elementItem(x);
    // Rects are read in item-local coordinates for each of the four turns, and the loop ends with
    // one R press per turn.
    for (int turn = 0; turn < 4; ++turn) {
        const QRectF body = item->bodyRect();
        const QList<QRectF> names = item->terminalLabelRects();
        const QStringList texts = item->terminalLabels();
        // The example block has three terminals.
        QCOMPARE(names.size(), 3);
        for (int k = 0; k < names.size(); ++k) {
            const QString what = QStringLiteral("turn %1 %2").arg(turn).arg(texts.at(k));
            QVERIFY2(!names.at(k).intersects(body), qPrintable(what + QStringLiteral(" %1,%2 %3x%4 body %5,%6 %7x%8").arg(names.at(k).x()).arg(names.at(k).y()).arg(names.at(k).width()).arg(names.at(k).height()).arg(body.x()).arg(body.y()).arg(body.width()).arg(body.height())));
            // Beside its terminal: nearer to it than to any other.
            const QPointF own = item->terminalOffset(x->elementNode(texts.at(k))->position());
            for (const QString &other : texts) {
                if (other == texts.at(k))
                    continue;
                const QPointF there = item->terminalOffset(x->elementNode(other)->position());
                const QPointF c = names.at(k).center();
                QVERIFY2(QLineF(c, own).length() < QLineF(c, there).length(), qPrintable(what));
            }
            QVERIFY2(!names.at(k).intersects(item->captionRect()), qPrintable(what));
            QVERIFY2(!names.at(k).intersects(item->valueRect()), qPrintable(what));
        }
        QVERIFY(item->boundingRect().contains(item->captionRect()));
        // Re-selected before each R, and the rotation then counts 1, 2, 3, 0.
        select(x);
        QTest::keyClick(view->viewport(), Qt::Key_R);
        QCOMPARE(x->rotation(), (turn + 1) % 4);
    }
}

void tst_Schematic::writingClearOfTerminalWires_data()
{
    // Reuses the symbol rows, which add the same type column, and adds the sub-circuit block as
    // one more row.
    symbolsMeetTheirTerminals_data();
    QTest::newRow("sub-circuit block") << entry;
}

// A part's name and value never sit where a wire leaves one of its
// terminals: the first two grid steps straight out from the body.
void tst_Schematic::writingClearOfTerminalWires()
{
    QFETCH(QString, type);
    ICircuitElement *element = place(type);
    QVERIFY(element);
    HostElementItem *item = editor->circuitScene()->elementItem(element);
    // All in item-local coordinates; the outward direction comes from the body side nearest the
    // terminal, with ties going left, then right, then top, then bottom.
    const QRectF body = item->bodyRect();
    for (const QString &name : element->elementNodeNames()) {
        const QPointF at = item->terminalOffset(element->elementNode(name)->position());
        // Out of the side of the body the terminal is nearest.
        const qreal toLeft = at.x() - body.left(), toRight = body.right() - at.x();
        const qreal toTop = at.y() - body.top(), toBottom = body.bottom() - at.y();
        const qreal nearest = std::min({toLeft, toRight, toTop, toBottom});
        const QPointF out = nearest == toLeft ? QPointF(-1, 0) : nearest == toRight ? QPointF(1, 0)
                          : nearest == toTop  ? QPointF(0, -1) : QPointF(0, 1);
        // Two grid steps, 20 units; e.g. with body (-20,-10, 40x20) and a terminal at (-20,0), the
        // left side is nearest, the wire runs to (-40,0), and the lane is (-41,-1, 22x2), which
        // the caption and value must miss.
        const QLineF wire(at, at + out * 20);
        const QRectF lane = QRectF(wire.p1(), wire.p2()).normalized().adjusted(-1, -1, 1, 1);
        QVERIFY2(!lane.intersects(item->captionRect()), qPrintable(name));
        QVERIFY2(!lane.intersects(item->valueRect()), qPrintable(name));
    }
}

void tst_Schematic::propertyEditorFollowsRotateAndFlip()
{
    ICircuitElement *r = place(QStringLiteral("resistor"));
    select(r);
    QLineEdit *rotation = propertyEdit(QStringLiteral("HostElement"), QStringLiteral("Rotation"));
    QLineEdit *flip = propertyEdit(QStringLiteral("HostElement"), QStringLiteral("Flip"));
    QVERIFY(rotation && flip);
    // Rotation is shown in degrees, and the R key and the Rotate action each add 90.
    QCOMPARE(rotation->text(), QStringLiteral("0"));
    QTest::keyClick(view->viewport(), Qt::Key_R);
    QCOMPARE(rotation->text(), QStringLiteral("90"));
    window->action(QStringLiteral("actionRotate"))->trigger();
    QCOMPARE(rotation->text(), QStringLiteral("180"));
    window->action(QStringLiteral("actionFlipHorizontally"))->trigger();
    QCOMPARE(flip->text(), QStringLiteral("2"));
    // Undone: the element shown again says so.
    window->action(QStringLiteral("actionUndo"))->trigger();
    select(circuit->element(0));
    QCOMPARE(propertyEdit(QStringLiteral("HostElement"), QStringLiteral("Flip"))->text(), QStringLiteral("0"));
    QCOMPARE(propertyEdit(QStringLiteral("HostElement"), QStringLiteral("Rotation"))->text(), QStringLiteral("180"));
}

// Dragging a part past the drawing's edge leaves the rest where the user sees it.
void tst_Schematic::viewStaysAfterMove()
{
    ICircuitElement *a = place(QStringLiteral("resistor"), QPointF(-60, 0));
    ICircuitElement *b = place(QStringLiteral("capacitor"), QPointF(60, 0));
    QVERIFY(a && b);
    const QPointF aAt = HostElementPlacement::position(a);
    // The first part's screen position is the reference: each drag of the second part must leave
    // it at the same viewport pixel.
    const QPoint aOnScreen = viewPoint(aAt);
    const QPointF from = HostElementPlacement::position(b);
    for (const QPointF &by : {QPointF(300, 200), QPointF(-700, -500), QPointF(900, 40)}) {
        const QPointF start = HostElementPlacement::position(b);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, viewPoint(start));
        // The pointer moves within the view: scene points under it change as a drag scrolls.
        const QPoint target = viewPoint(start) + QPoint(int(by.x() / 4), int(by.y() / 4));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(view->viewport(), viewPoint(start) + (target - viewPoint(start)) * i / 4);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, target);
        QVERIFY(HostElementPlacement::position(b) != start);
        QCOMPARE(viewPoint(aAt), aOnScreen);
    }
    QVERIFY(HostElementPlacement::position(b) != from);
}

// A drawing smaller than the window, as in a new window: the view centred
// it; once it grows, what is shown must not move.
void tst_Schematic::viewStaysWhenTheDrawingGrows()
{
    // A standalone canvas over a plain scene, not the application's, so only the view's own
    // handling of a growing scene rect is tested.
    QGraphicsScene scene;
    QGraphicsRectItem *first = scene.addRect(QRectF(-10, -10, 20, 20));
    HostCanvasView canvas(&scene);
    canvas.resize(400, 300);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    const QPoint before = canvas.mapFromScene(first->pos());
    for (const QPointF &far : {QPointF(600, 400), QPointF(-900, -700)}) {
        scene.addRect(QRectF(far, QSizeF(20, 20)));
        // Polls until the scene rect has grown to include the new rect; the first rect may then
        // shift by at most one pixel, which allows for rounding.
        QTRY_VERIFY(canvas.sceneRect().contains(far));
        QVERIFY((canvas.mapFromScene(first->pos()) - before).manhattanLength() <= 1);
    }
}

void tst_Schematic::wizardMarksLeaveWithIt()
{
    // The wizard's preview shows the editor's own scene, so clicking the terminal in the preview
    // marks that terminal's item in the editor.
    PluginHost::RcLowPass rc = PluginHost::placeRcLowPass(circuit);
    HostCircuitScene *scene = editor->circuitScene();
    CSubCircuitSaveDialog wizard;
    wizard.setCircuitEditor(editor);
    wizard.setCircuit(circuit);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    auto *preview = wizard.findChild<CCircuitPreview *>();
    QVERIFY(preview && preview->isVisible());
    // Centred on the R part's p terminal so that the click lands on it within the preview's
    // viewport.
    preview->centerOn(scene->terminalItem(rc.r->elementNode(QStringLiteral("p"))));
    const QPoint at = preview->mapFromScene(scene->terminalItem(rc.r->elementNode(QStringLiteral("p")))->scenePos());
    QTest::mousePress(preview->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(preview->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(scene->highlightedItem());
    QCOMPARE(scene->highlightedItem(), scene->terminalItem(rc.r->elementNode(QStringLiteral("p"))));
    // Rejecting the wizard must clear the mark both on the scene and on the terminal item.
    wizard.reject();
    QVERIFY(!scene->highlightedItem());
    QVERIFY(!scene->terminalItem(rc.r->elementNode(QStringLiteral("p")))->isHighlighted());
}

void tst_Schematic::helpMenu()
{
    window->action(QStringLiteral("actionShortcuts"))->trigger();
    QWidget *shortcuts = nullptr;
    // The dialog is found by object name, polling until it exists.
    QTRY_VERIFY((shortcuts = window->findChild<QWidget *>(QStringLiteral("shortcutsDialog"))));
    auto *table = shortcuts->findChild<QTableWidget *>(QStringLiteral("shortcutsTable"));
    QVERIFY(table);
    QHash<QString, QString> keys;
    // Column 0 names the action by menu path and column 1 shows its keys.
    for (int row = 0; row < table->rowCount(); ++row)
        keys.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
    // Oracles: the actions' own keys.
    QCOMPARE(keys.value(QStringLiteral("Edit > Undo")),
             window->action(QStringLiteral("actionUndo"))->shortcut().toString(QKeySequence::NativeText));
    // contains() is used because a row may list more than one key.
    QVERIFY(keys.value(QStringLiteral("Edit > Rotate")).contains(QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText)));
    QVERIFY(keys.value(QStringLiteral("Simulate > Run Simulation…")).contains(QLatin1String("F5")));
    shortcuts->close();

    window->action(QStringLiteral("actionAbout"))->trigger();
    QWidget *about = nullptr;
    QTRY_VERIFY((about = window->findChild<QWidget *>(QStringLiteral("aboutDialog"))));
    const QString text = about->findChild<QTextBrowser *>()->toPlainText();
    const CSubCircuitComponent *plugin = CSubCircuitComponent::instance();
    QVERIFY2(text.contains(plugin->productName() + QLatin1Char(' ') + plugin->version()), qPrintable(text));
    QVERIFY2(text.contains(plugin->shortDescription()), qPrintable(text));
    // value(0) gives a default member when the list is empty, so an empty team list fails here.
    QVERIFY2(text.contains(plugin->teamMembers().value(0).name), qPrintable(text));
    about->close();
}

void tst_Schematic::csvFileName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    // ".csv" is added unless the suffix is already csv in any case; "run.1" gets it because .1 is
    // not csv, and an empty name, as when nothing is chosen, stays empty.
    QTest::newRow("no suffix") << "/data/run" << "/data/run.csv";
    QTest::newRow("csv already") << "/data/run.csv" << "/data/run.csv";
    QTest::newRow("CSV in capitals") << "/data/run.CSV" << "/data/run.CSV";
    QTest::newRow("a dot in the name") << "/data/run.1" << "/data/run.1.csv";
    QTest::newRow("nothing chosen") << "" << "";
}

void tst_Schematic::csvFileName()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QCOMPARE(HostResultsWindow::csvFileName(typed), written);
}

// Through the dialog as the user meets it: it opens in the folder given,
// and a bare name is written with its suffix.
void tst_Schematic::csvExportStartsInTheFolderAndAddsTheSuffix()
{
    QTemporaryDir folder;
    HostSimulationResult result;
    // A minimal transient result: a time scale of two points and one vector, v(out).
    result.analysis = HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("1m"));
    result.scale.name = QStringLiteral("time");
    result.scale.unit = QStringLiteral("s");
    result.scale.real = {0, 1e-3};
    result.vectors.append({QStringLiteral("v(out)"), QStringLiteral("V"), {0, 1}, {}});
    HostResultsWindow results;
    results.setResult(result);
    results.setExportFolder(folder.path());
    results.show();
    QString startedIn;
    ModalAnswer modal;
    // Handles the next modal dialog: anything other than a file dialog is rejected; a file dialog
    // records its starting folder, gets the bare name "sweep", and is accepted.
    modal.dialog([&startedIn](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        if (!files) {
            dialog->reject();
            return;
        }
        startedIn = files->directory().absolutePath();
        files->selectFile(QStringLiteral("sweep"));
        QMetaObject::invokeMethod(files, "accept");
    });
    results.findChild<QPushButton *>(QStringLiteral("exportCsv"))->click();
    // Waits until the modal handler has run before the folder and the files are checked.
    QTRY_VERIFY(modal.seen());
    QCOMPARE(startedIn, QDir(folder.path()).absolutePath());
    QTRY_VERIFY(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("sweep.csv"))));
    // Only the suffixed file may exist; a bare "sweep" would mean the suffix was not added.
    QVERIFY(!QFile::exists(QDir(folder.path()).filePath(QStringLiteral("sweep"))));
}

// QTEST_MAIN builds the application object and runs every private slot in order; the moc include
// is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(tst_Schematic)
#include "tst_schematic.moc"
