// The whole save path as a person takes it: the component's command, the
// wizard driven through its widgets, the file, the new element type and an
// element of it; and every refusal of the wizard's OK.
#include "pluginhost.h"
#include "wizarddriver.h"

#include "csubcircuitdesc.h"
#include "subcircuitformat.h"

#include <domaccess.h>
#include <hostanalysis.h>
#include <hostsimulation.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdescdict.h>

#include <QToolTip>
#include <QtTest>

using namespace WizardDriver;

namespace {

// One symbol terminal to place in the wizard: the index of its element in the list build returns,
// the terminal's name on that element, the drop point on the symbol and the name the terminal is
// given there.
struct Terminal
{
    int element;
    QString terminal;
    QPointF position;
    QString name;
};

// One parameter or output entry, found by element index and the entry's own name; an empty name
// means its check box is toggled instead of renamed, and grouped entries all go into the one group
// that the "Group" menu action makes.
struct Exposure
{
    int element;
    QString own;  // the entry's own name on its element
    QString name; // empty: keep the default name, only check it
    bool grouped = false;
};

// The whole input one wholePath row gives the wizard: the terminals it drops, then the parameter
// and output entries it exposes.
struct Plan
{
    QList<Terminal> terminals;
    QList<Exposure> parameters;
    QList<Exposure> outputs;
};

} // namespace

// Needed so that QTest::addColumn<Plan> and QFETCH can carry a Plan through a data row.
Q_DECLARE_METATYPE(Plan)

class tst_SaveWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void wholePath_data();
    void wholePath();
    void refusals_data();
    void refusals();
    void emptyCircuit();
    void cancelRegistersNothing();
    void panelSwitch();
    void grouping();
    void renameInPlace();
    void overwriteReloads();
    void wiredTerminalsWalk();

private:
    // Which circuit build places; data rows store it as an int and wholePath casts it back.
    enum Circuit { Divider, NestedRc };
    // Returns the placed elements in placement order, which is the order that Terminal::element
    // and Exposure::element index into; it returns an empty list when a NestedRc instance cannot
    // be placed.
    QList<ICircuitElement *> build(Circuit which);
    void runWizard(const std::function<void(CSubCircuitSaveDialog *)> &steps);
    QStringList libraryListing() const;

    // Top-level widgets present once the host has started; cleanup waits until the count is back
    // to this, so each dialog a test opens must be gone when the test ends.
    QWidgetList m_hostWidgets;
};

void tst_SaveWizard::initTestCase()
{
    // The library is emptied and the example copied into it before the host starts, so each run
    // begins from the same files; if SUBCKT_SOURCE_DIR is unset, the copy source becomes a
    // root-relative path and the QVERIFY fails.
    PluginHost::cleanLibrary();
    PluginHost::usePrivateTempDir();
    const QString nested = PluginHost::libraryDirectory() + QStringLiteral("/rc_lowpass.subckt");
    QVERIFY(QFile::copy(qEnvironmentVariable("SUBCKT_SOURCE_DIR") + QStringLiteral("/examples/rc_lowpass.subckt"),
                        nested));
    QVERIFY(PluginHost::start());
    // Taken after start, so widgets the host creates for itself are not counted as left open by a
    // test.
    m_hostWidgets = QApplication::topLevelWidgets();
}

void tst_SaveWizard::init()
{
    // Every test starts on an empty circuit; emptyCircuit relies on this to reach the "Empty
    // Circuit" refusal.
    PluginHost::circuit()->clear();
}

void tst_SaveWizard::cleanup()
{
    PluginHost::circuit()->clear();
    // QTRY_COMPARE polls, so a wizard that is closed but deleted only later still lets the test
    // pass once it is gone.
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), m_hostWidgets.size());
}

void tst_SaveWizard::cleanupTestCase()
{
    PluginHost::stop();
}

QList<ICircuitElement *> tst_SaveWizard::build(Circuit which)
{
    HostCircuit *c = PluginHost::circuit();
    // Divider: two resistors, top.n wired to bottom.p; top's R is set to the global variable RT
    // (10k) and bottom's R to the literal 4k7, so wholePath can check that RT becomes a plain
    // value in the saved type.
    if (which == Divider) {
        ICircuitElement *top = c->placeElement(QStringLiteral("resistor"));
        ICircuitElement *bottom = c->placeElement(QStringLiteral("resistor"));
        c->connectTerminals(top->elementNode(QStringLiteral("n")), bottom->elementNode(QStringLiteral("p")));
        c->addGlobalVariable(QStringLiteral("RT"), QStringLiteral("10k"), true);
        PluginHost::setParameter(top, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("RT"));
        PluginHost::setParameter(bottom, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("4k7"));
        return {top, bottom};
    }
    // The copied example is registered as an element type named after its file, so it can be
    // placed twice below.
    CSubCircuitComponent::instance()->registerSubCircuitFile(PluginHost::libraryDirectory()
                                                             + QStringLiteral("/rc_lowpass.subckt"));
    const QString type = QStringLiteral("rc_lowpass.subckt");
    ICircuitElement *first = c->placeElement(type);
    ICircuitElement *second = c->placeElement(type);
    // An empty list makes the caller's QVERIFY(!elements.isEmpty()) fail instead of dereferencing
    // a null element.
    if (!first || !second)
        return {};
    // Chains the two RC instances out to in and shares their gnd, so the saved circuit holds a
    // nested sub-circuit.
    c->connectTerminals(first->elementNode(QStringLiteral("out")), second->elementNode(QStringLiteral("in")));
    c->connectTerminals(first->elementNode(QStringLiteral("gnd")), second->elementNode(QStringLiteral("gnd")));
    return {first, second};
}

void tst_SaveWizard::runWizard(const std::function<void(CSubCircuitSaveDialog *)> &steps)
{
    // The watcher is set up before the command because invokeMethod calls saveAsSubCircuit
    // directly and returns only after the command is done; the steps must act while the wizard is
    // open.
    WhenModal<CSubCircuitSaveDialog> wizard(steps);
    // Called by name, so a renamed slot makes invokeMethod return false; the wizard then never
    // appears and seen() fails the test.
    QMetaObject::invokeMethod(CSubCircuitComponent::instance(), "saveAsSubCircuit");
    // Fails when the command refused before showing the wizard, for example on an empty circuit.
    QVERIFY(wizard.seen());
}

// One line per library entry, sorted by name: file name, size and modification time to the
// millisecond; comparing two listings shows whether any entry was created, removed or rewritten.
QStringList tst_SaveWizard::libraryListing() const
{
    QStringList listing;
    const QFileInfoList entries = QDir(PluginHost::libraryDirectory()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                                                    QDir::Name);
    for (const QFileInfo &entry : entries)
        listing << entry.fileName() + QLatin1Char(' ') + QString::number(entry.size())
                       + entry.lastModified().toString(Qt::ISODateWithMs);
    return listing;
}

void tst_SaveWizard::wholePath_data()
{
    QTest::addColumn<int>("circuit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Plan>("plan");
    // Each entry is "property name=property group" as the placed instance shows it; "%1" stands
    // for the caption of element 1 and is filled in by wholePath.
    QTest::addColumn<QStringList>("properties"); // exposed name=group on the new element
    QTest::addColumn<QStringList>("outputs");    // exposed names, AC ones marked "(AC)"

    // Terminals: top.p becomes in, bottom.p (the wired midpoint) becomes out, bottom.n becomes
    // gnd.
    Plan divider;
    divider.terminals = {{0, QStringLiteral("p"), QPointF(-30, 0), QStringLiteral("in")},
                         {1, QStringLiteral("p"), QPointF(30, 0), QStringLiteral("out")},
                         {1, QStringLiteral("n"), QPointF(0, 30), QStringLiteral("gnd")}};
    // Both R entries are renamed and grouped, which yields group "rparams - Group 1"; TC1 is only
    // checked, so it keeps its default name "<caption>_TC1" and the plain "rparams" group.
    divider.parameters = {{0, QStringLiteral("R"), QStringLiteral("Rtop"), true},
                          {1, QStringLiteral("R"), QStringLiteral("Rbottom"), true},
                          {1, QStringLiteral("TC1"), QString(), false}};
    // Bottom's v is exposed as Vout; top's vm is expected back among the AC output variables,
    // which the expected list marks "Vtop (AC)".
    divider.outputs = {{1, QStringLiteral("v"), QStringLiteral("Vout")},
                       {0, QStringLiteral("vm"), QStringLiteral("Vtop")}};
    QTest::newRow("divider with a global variable")
        << int(Divider) << QStringLiteral("divider") << divider
        << QStringList({QStringLiteral("Rtop=rparams - Group 1"), QStringLiteral("Rbottom=rparams - Group 1"),
                        QStringLiteral("%1_TC1=rparams")})
        << QStringList({QStringLiteral("Vout"), QStringLiteral("Vtop (AC)")});

    // Terminals of two RC instances: in of the first, out of the second, and gnd of the first
    // only, since the two gnd terminals are wired together.
    Plan nested;
    nested.terminals = {{0, QStringLiteral("in"), QPointF(-30, -10), QStringLiteral("in")},
                        {1, QStringLiteral("out"), QPointF(30, 10), QStringLiteral("out")},
                        {0, QStringLiteral("gnd"), QPointF(0, 30), QStringLiteral("gnd")}};
    // C2 is renamed but not grouped, so it lands in "rparams" while R1 and R2 share group 1.
    nested.parameters = {{0, QStringLiteral("R"), QStringLiteral("R1"), true},
                         {1, QStringLiteral("R"), QStringLiteral("R2"), true},
                         {1, QStringLiteral("C"), QStringLiteral("C2"), false}};
    // Vmag is renamed to its own name, which still has to be accepted; Vmag is expected as an AC
    // output.
    nested.outputs = {{0, QStringLiteral("Vout"), QStringLiteral("Vmid")},
                      {1, QStringLiteral("Vmag"), QStringLiteral("Vmag")}};
    // The dotted name checks that a dot inside the name is accepted and kept: the file becomes
    // rc.two.subckt.
    QTest::newRow("nested RC, dotted name")
        << int(NestedRc) << QStringLiteral("rc.two") << nested
        << QStringList({QStringLiteral("R1=rparams - Group 1"), QStringLiteral("R2=rparams - Group 1"),
                        QStringLiteral("C2=rparams")})
        << QStringList({QStringLiteral("Vmid"), QStringLiteral("Vmag (AC)")});
}

void tst_SaveWizard::wholePath()
{
    QFETCH(int, circuit);
    QFETCH(QString, name);
    QFETCH(Plan, plan);
    QFETCH(QStringList, properties);
    QFETCH(QStringList, outputs);

    // The elements are built before the placeholder is filled in, because the default name depends
    // on element 1's caption.
    const QList<ICircuitElement *> elements = build(Circuit(circuit));
    QVERIFY(!elements.isEmpty());
    // The default name of the one entry kept unrenamed.
    for (QString &property : properties)
        property.replace(QStringLiteral("%1"), elements.at(1)->caption());

    // Only the divider row has a global variable; the command asks about it before the wizard, and
    // a Yes is needed for the wizard to open (cancelRegistersNothing shows a No stops it).
    if (PluginHost::circuit()->globalVariableCount() > 0)
        PluginHost::answerMessageBox(QMessageBox::Yes);
    runWizard([&](CSubCircuitSaveDialog *wizard) {
        // A terminal that fails to drop is not renamed; the mismatch then shows up in the
        // terminal-name comparison below.
        for (const Terminal &t : plan.terminals) {
            CSubCircuitNodeItem *item = dropTerminal(wizard, elements.at(t.element)->elementNode(t.terminal),
                                                     t.position);
            if (item)
                renameTerminal(wizard, item, t.name);
        }
        // Switches the wizard to its lists panel, stack page 1 as panelSwitch checks, where the
        // parameter and output trees live.
        showLists(wizard);
        QTreeWidget *parameters = parameterTree(wizard);
        QList<QTreeWidgetItem *> group;
        for (const Exposure &e : plan.parameters) {
            QTreeWidgetItem *item = entry(wizard->parameterItems(), elements.at(e.element), e.own);
            // A missing entry is skipped rather than failing here; the properties comparison then
            // reports it.
            if (!item)
                continue;
            if (e.name.isEmpty())
                toggle(parameters, item);
            else
                rename(parameters, item, e.name);
            if (e.grouped)
                group.append(item);
        }
        // All marked entries are grouped with a single menu action, so they share one group
        // number; on a fresh wizard that number is 1.
        contextMenu(parameters, group, QStringLiteral("Group"));
        for (const Exposure &e : plan.outputs) {
            if (QTreeWidgetItem *item = entry(wizard->outputVariableItems(), elements.at(e.element), e.own))
                rename(outputTree(wizard), item, e.name);
        }
        // The name is typed last, just before OK, so the name checks run on the finished input.
        typeName(wizard, name);
        pressOk(wizard);
    });

    // The file is expected at <library>/<name>.subckt.
    const QString path = PluginHost::libraryDirectory() + QLatin1Char('/') + name + QStringLiteral(".subckt");
    QVERIFY(QFile::exists(path));
    auto *dict = PluginHost::service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    const QString type = name + QStringLiteral(".subckt");
    IElementDesc *desc = dict->elementDesc(type);
    QVERIFY(desc);

    // The user's circuit is still there, its global variable replaced.
    QCOMPARE(PluginHost::circuit()->elementCount(), elements.size());
    // Placing an instance proves the new type is registered and usable.
    ICircuitElement *instance = PluginHost::circuit()->placeElement(type);
    QVERIFY(instance);

    QStringList terminals = instance->elementNodeNames();
    QStringList expectedTerminals;
    for (const Terminal &t : plan.terminals)
        expectedTerminals << t.name;
    // Both lists are sorted, because the order of the instance's terminals is not what this test
    // checks.
    terminals.sort();
    expectedTerminals.sort();
    QCOMPARE(terminals, expectedTerminals);

    IEditableProperties *props = PluginHost::propertiesOf(instance);
    QStringList shown;
    // Terminals also show up as properties in the "Nodes" group; they are left out so that only
    // exposed parameters are compared.
    for (int i = 0; i < props->propertyCount(); ++i) {
        if (props->propertyGroup(i) != QLatin1String("Nodes"))
            shown << props->propertyName(i) + QLatin1Char('=') + props->propertyGroup(i);
    }
    shown.sort();
    properties.sort();
    QCOMPARE(shown, properties);
    // Rtop was bound to RT; in the saved type it holds RT's value 10k.
    if (circuit == Divider) {
        const int rtop = PluginHost::propertyIndex(instance, QStringLiteral("rparams - Group 1"), QStringLiteral("Rtop"));
        QCOMPARE(props->propertyValueString(rtop), QStringLiteral("10k"));
    }

    void *answer = nullptr;
    // queryInterface hands the interface out through a void pointer, so the static_cast below is
    // only sound after it returns true.
    QVERIFY(desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &answer));
    auto *basic = static_cast<IElementBasicParametersDesc *>(answer);
    // Plain outputs by name, AC outputs with " (AC)" appended, matching the format of the expected
    // column.
    QStringList exposed = basic->outputVariables().keys();
    for (const QString &ac : basic->acOutputVariables().keys())
        exposed << ac + QStringLiteral(" (AC)");
    exposed.sort();
    outputs.sort();
    QCOMPARE(exposed, outputs);
}

void tst_SaveWizard::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setup");
    // Text that starts with "Please" is a tool tip; everything else is a message box as
    // "title|text".
    QTest::addColumn<QString>("seen"); // tool tip text, or "title|text" of a message box

    // Every name refusal shows this one tool tip: empty, ".", "..", a path separator, or an
    // existing entry the user declines to overwrite.
    const QString tip = QStringLiteral("Please enter a unique sub-circuit name");
    QTest::newRow("empty name") << QString() << QString() << tip;
    QTest::newRow("dot") << QStringLiteral(".") << QString() << tip;
    QTest::newRow("dot dot") << QStringLiteral("..") << QString() << tip;
    QTest::newRow("slash") << QStringLiteral("../outside") << QString() << tip;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QString() << tip;
    // kept.subckt is created first, and the overwrite question is answered No.
    QTest::newRow("existing entry, No") << QStringLiteral("kept") << QStringLiteral("existing") << tip;
    // The terminal names after "terminals" are given to the two dropped terminals; "-" leaves the
    // second one nameless.
    QTest::newRow("two terminals named x")
        << QStringLiteral("twins") << QStringLiteral("terminals x x")
        << QStringLiteral("Names not unique|The sub-circuit cannot be saved with these names:\n"
                          "Terminal \"x\" is used 2 times.");
    QTest::newRow("terminal without a name")
        << QStringLiteral("nameless") << QStringLiteral("terminals x -")
        << QStringLiteral("Names not unique|The sub-circuit cannot be saved with these names:\n"
                          "A Terminal has no name.");
    QTest::newRow("two parameters named R")
        << QStringLiteral("twins") << QStringLiteral("parameters R R")
        << QStringLiteral("Names not unique|The sub-circuit cannot be saved with these names:\n"
                          "Parameter \"R\" is used 2 times.");
    QTest::newRow("two outputs named V")
        << QStringLiteral("twins") << QStringLiteral("outputs V V")
        << QStringLiteral("Names not unique|The sub-circuit cannot be saved with these names:\n"
                          "Output variable \"V\" is used 2 times.");
    // A symbol terminal that is bound to no circuit terminal is listed by name, one per line.
    QTest::newRow("terminal bound to nothing")
        << QStringLiteral("loose") << QStringLiteral("unbound")
        << QStringLiteral("Terminals not bound|These terminals of the symbol are bound to no terminal of the "
                          "circuit, so they would connect to nothing inside:\nloose\n");
    // A folder sits where the file would go, so after the overwrite question is answered Yes the
    // write fails.
    QTest::newRow("file cannot be written")
        << QStringLiteral("blocked") << QStringLiteral("blocked")
        << QStringLiteral("Save Failure|Could not save sub-circuit information into blocked");
    // TMPDIR points at a plain file, so no temporary project file can be made.
    QTest::newRow("no temporary project file")
        << QStringLiteral("untemp") << QStringLiteral("no temp")
        << QStringLiteral("Save Failure|Could not save sub-circuit information into untemp");
}

void tst_SaveWizard::refusals()
{
    QFETCH(QString, name);
    QFETCH(QString, setup);
    QFETCH(QString, seen);

    // RT is removed so that no global-variable question comes up before the wizard.
    const QList<ICircuitElement *> elements = build(Divider);
    PluginHost::circuit()->removeGlobalVariable(QStringLiteral("RT"));
    const QString library = PluginHost::libraryDirectory();
    if (setup == QLatin1String("existing")) {
        QFile file(library + QStringLiteral("/kept.subckt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's entry");
    } else if (setup == QLatin1String("blocked")) {
        // A folder where the file would go: no file can be written there.
        QVERIFY(QDir().mkpath(library + QStringLiteral("/blocked.subckt")));
    }
    // The old TMPDIR is kept so it can be restored after the wizard is done.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // A plain file as the temporary folder: nothing can be created in it.
    const QString blocker = QCoreApplication::applicationDirPath() + QStringLiteral("/not-a-folder");
    if (setup == QLatin1String("no temp")) {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", QFile::encodeName(blocker));
    }
    // Taken after the setup files exist, so only changes made by the wizard show in the
    // comparison.
    const QStringList before = libraryListing();

    QString shown;
    bool stayedOpen = false;
    QString typedName;
    runWizard([&](CSubCircuitSaveDialog *wizard) {
        // The first word selects the setup; words 1 and 2 are the two names to give.
        const QStringList words = setup.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("terminals")) {
            // Two terminals on different nets, top.p and bottom.n, so the only fault is the name.
            CSubCircuitNodeItem *a = dropTerminal(wizard, elements.at(0)->elementNode(QStringLiteral("p")),
                                                  QPointF(-30, 0));
            CSubCircuitNodeItem *b = dropTerminal(wizard, elements.at(1)->elementNode(QStringLiteral("n")),
                                                  QPointF(30, 0));
            renameTerminal(wizard, a, words.at(1));
            // The name dialog takes no empty name; a preset from a file can hold one.
            if (words.at(2) == QLatin1String("-"))
                b->setName(QString());
            else
                renameTerminal(wizard, b, words.at(2));
        } else if (words.first() == QLatin1String("unbound")) {
            // Beside a dropped terminal, one that names no terminal of the circuit.
            dropTerminal(wizard, elements.at(0)->elementNode(QStringLiteral("p")), QPointF(-30, 0));
            // The extra terminal is added straight to the symbol item, with a name but no binding
            // to any circuit terminal, which the wizard cannot produce through its drag path.
            CSubCircuitItem *symbol = symbolEditor(wizard)->symbolItem();
            auto *loose = new CSubCircuitNodeItem(symbol);
            loose->setName(QStringLiteral("loose"));
            loose->setPos(30, 0);
            symbol->addNodeItem(loose);
        } else if (words.first() == QLatin1String("parameters") || words.first() == QLatin1String("outputs")) {
            // Both elements' R (or v) entries get the same name, so OK must refuse the duplicate.
            const bool parameters = words.first() == QLatin1String("parameters");
            showLists(wizard);
            QTreeWidget *tree = parameters ? parameterTree(wizard) : outputTree(wizard);
            const QList<QTreeWidgetItem *> items = parameters ? wizard->parameterItems() : wizard->outputVariableItems();
            const QString own = parameters ? QStringLiteral("R") : QStringLiteral("v");
            rename(tree, entry(items, elements.at(0), own), words.at(1));
            rename(tree, entry(items, elements.at(1), own), words.at(2));
        }
        typeName(wizard, name);
        // Answers the question about overwriting the existing kept.subckt.
        if (setup == QLatin1String("existing"))
            PluginHost::answerMessageBox(QMessageBox::No);
        if (setup == QLatin1String("blocked")) // something of that name is there
            PluginHost::answerMessageBox(QMessageBox::Yes);
        // Answers are queued before pressOk because a message box blocks until it is answered; for
        // "blocked" the Yes queued above is meant for the overwrite question, and this Ok for the
        // failure report.
        const bool box = !seen.startsWith(QLatin1String("Please"));
        if (box)
            PluginHost::answerMessageBox(QMessageBox::Ok, &shown);
        pressOk(wizard);
        // The tool tip is read right after OK, while it is still showing.
        if (!box)
            shown = QToolTip::text();
        // Each refusal must leave the wizard open, with the typed name still in its field.
        stayedOpen = wizard->isVisible();
        typedName = nameField(wizard)->text();
    });
    // Restored outside the wizard steps so that later tests get the normal temporary folder back.
    qputenv("TMPDIR", tmpdir);
    QFile::remove(blocker);

    // Only the expected prefix is compared, so longer box text still passes.
    QCOMPARE(shown.left(seen.size()), seen);
    QVERIFY(stayedOpen);
    QCOMPARE(typedName, name); // everything entered is still there
    // Nothing in the library was created or touched, not even for "blocked" and "no temp".
    QCOMPARE(libraryListing(), before);
    // Setup leftovers are removed so later rows and tests start with the library as it was.
    QDir(library + QStringLiteral("/blocked.subckt")).removeRecursively();
    QFile::remove(library + QStringLiteral("/kept.subckt"));
}

void tst_SaveWizard::emptyCircuit()
{
    QString shown;
    // No wizard opens on an empty circuit; the only thing shown is this box, whose title and text
    // are captured.
    PluginHost::answerMessageBox(QMessageBox::Ok, &shown);
    QMetaObject::invokeMethod(CSubCircuitComponent::instance(), "saveAsSubCircuit");
    QCOMPARE(shown, QStringLiteral("Empty Circuit|It is not possible to create a sub-circuit with no elements.\n"
                                   "Please construct a circuit before choosing to save it as a sub-circuit"));
}

// The first part answers No to the global-variable question and expects no wizard; the second
// answers Yes, types a name and cancels, and expects neither a file nor a registered type.
void tst_SaveWizard::cancelRegistersNothing()
{
    build(Divider);
    auto *dict = PluginHost::service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    // No to the global variables: no wizard.
    PluginHost::answerMessageBox(QMessageBox::No);
    {
        // The inner scope removes this watcher before runWizard sets up its own.
        WhenModal<CSubCircuitSaveDialog> wizard([](CSubCircuitSaveDialog *w) { w->reject(); });
        QMetaObject::invokeMethod(CSubCircuitComponent::instance(), "saveAsSubCircuit");
        QVERIFY(!wizard.seen());
    }
    PluginHost::answerMessageBox(QMessageBox::Yes);
    runWizard([](CSubCircuitSaveDialog *wizard) {
        typeName(wizard, QStringLiteral("cancelled"));
        wizard->reject();
    });
    QVERIFY(!QFile::exists(PluginHost::libraryDirectory() + QStringLiteral("/cancelled.subckt")));
    QVERIFY(!dict->elementDesc(QStringLiteral("cancelled.subckt")));
}

// The wizard is built without a circuit; each toolbar is found by its object name and compared by
// the texts of its enabled actions, in toolbar order.
void tst_SaveWizard::panelSwitch()
{
    CSubCircuitSaveDialog wizard;
    auto *tools = wizard.findChild<QToolBar *>(QStringLiteral("subCircuitViewTools"));
    auto *canvasTools = wizard.findChild<QToolBar *>(QStringLiteral("canvasViewTools"));
    const auto enabledTexts = [](QToolBar *bar) {
        QStringList texts;
        for (QAction *action : bar->actions()) {
            if (!action->isSeparator() && !action->text().isEmpty() && action->isEnabled())
                texts << action->text();
        }
        return texts;
    };
    const QStringList symbolActions = {QStringLiteral("Zoom In"), QStringLiteral("Zoom Out"),
                                       QStringLiteral("Zoom Fit"), QStringLiteral("Zoom One"),
                                       QStringLiteral("Resize"), QStringLiteral("Select Image")};
    // The symbol panel is shown first, with all six symbol actions enabled.
    QCOMPARE(enabledTexts(tools), symbolActions);
    showLists(&wizard);
    QCOMPARE(wizard.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(), 1);
    QCOMPARE(enabledTexts(tools), QStringList());
    // On the lists page the symbol toolbar has nothing enabled and the canvas toolbar enables only
    // the first four (zoom) actions.
    QCOMPARE(enabledTexts(canvasTools), symbolActions.mid(0, 4));
}

void tst_SaveWizard::grouping()
{
    const QList<ICircuitElement *> elements = build(Divider);
    // The wizard is shown non-modally, so the test drives it directly without WhenModal.
    CSubCircuitSaveDialog wizard;
    wizard.setCircuit(PluginHost::circuit());
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    showLists(&wizard);
    QTreeWidget *tree = parameterTree(&wizard);
    QTreeWidgetItem *r1 = entry(wizard.parameterItems(), elements.at(0), QStringLiteral("R"));
    QTreeWidgetItem *r2 = entry(wizard.parameterItems(), elements.at(1), QStringLiteral("R"));
    QTreeWidgetItem *tc = entry(wizard.parameterItems(), elements.at(1), QStringLiteral("TC1"));
    // GroupRole holds the group number; an invalid QVariant means the entry is in no group.
    const auto group = [](QTreeWidgetItem *item) { return item->data(0, CSubCircuitSaveDialog::GroupRole); };

    // Element and group items are dropped from the selection.
    QCOMPARE(contextMenu(tree, {r1, r2->parent()->parent(), r2}, QStringLiteral("Group")),
             QStringList({QStringLiteral("Group")}));
    QVERIFY(!r2->parent()->parent()->isSelected());
    QCOMPARE(group(r1), QVariant(1));
    QCOMPARE(group(r2), QVariant(1));
    // Grouping also checks the entry.
    QCOMPARE(r1->checkState(0), Qt::Checked);

    // Grouping with a member joins its group.
    contextMenu(tree, {tc, r2}, QStringLiteral("Group"));
    // tc joins r2's existing group 1 instead of starting group 2.
    QCOMPARE(group(tc), QVariant(1));

    // The other members of the current item's group are highlighted.
    tree->setCurrentItem(r1);
    // Making r1 current colours the other members of group 1 cyan and leaves r1 white.
    QCOMPARE(r2->background(0).color(), QColor(Qt::cyan));
    QCOMPARE(r1->background(0).color(), QColor(Qt::white));

    // Unchecking leaves the group; checking again does not bring it back.
    toggle(tree, tc);
    // QTRY_VERIFY because the group may be cleared only after the check state has been handled.
    QTRY_VERIFY(!group(tc).isValid());
    toggle(tree, tc);
    QCoreApplication::processEvents();
    QVERIFY(!group(tc).isValid());

    // One grouped item: only Ungroup.
    QCOMPARE(contextMenu(tree, {r2}, QStringLiteral("Ungroup")), QStringList({QStringLiteral("Ungroup")}));
    QVERIFY(!group(r2).isValid());
    // Nothing selected: Group still hands out a new number.
    contextMenu(tree, {}, QStringLiteral("Group"));
    contextMenu(tree, {r2}, QStringLiteral("none"));
    contextMenu(tree, {r2, tc}, QStringLiteral("Group"));
    QCOMPARE(group(r2), QVariant(3));
}

void tst_SaveWizard::renameInPlace()
{
    const QList<ICircuitElement *> elements = build(Divider);
    CSubCircuitSaveDialog wizard;
    wizard.setCircuit(PluginHost::circuit());
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    showLists(&wizard);
    QTreeWidget *tree = outputTree(&wizard);
    QTreeWidgetItem *v = entry(wizard.outputVariableItems(), elements.at(0), QStringLiteral("v"));
    // The default text is kept so the fallback after an empty rename can be compared with it.
    const QString defaultName = v->text(0);
    rename(tree, v, QStringLiteral("Vin"));
    QCOMPARE(v->text(0), QStringLiteral("Vin"));
    QCOMPARE(v->checkState(0), Qt::Checked);
    // An emptied name falls back to the default and keeps the check box.
    rename(tree, v, QString());
    // An empty name does not stay: the default returns and the entry stays checked.
    QCOMPARE(v->text(0), defaultName);
    QCOMPARE(v->checkState(0), Qt::Checked);
}

void tst_SaveWizard::overwriteReloads()
{
    const QList<ICircuitElement *> elements = build(Divider);
    // Removing RT keeps the global-variable question from coming before the wizard.
    PluginHost::circuit()->removeGlobalVariable(QStringLiteral("RT"));
    auto *dict = PluginHost::service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    // Each save drops the p terminal of the first `terminals` elements and names the type "same";
    // only the second save meets an existing file and needs Yes to the overwrite question.
    const auto save = [&](int terminals, bool overwrite) {
        runWizard([&](CSubCircuitSaveDialog *wizard) {
            const QList<QPointF> places = {QPointF(-30, 0), QPointF(30, 0)};
            for (int i = 0; i < terminals; ++i)
                dropTerminal(wizard, elements.at(i)->elementNode(QStringLiteral("p")), places.at(i));
            typeName(wizard, QStringLiteral("same"));
            if (overwrite)
                PluginHost::answerMessageBox(QMessageBox::Yes);
            pressOk(wizard);
        });
    };
    save(1, false);
    IElementDesc *first = dict->elementDesc(QStringLiteral("same.subckt"));
    QVERIFY(first);
    save(2, true);
    // The one entry of that name, read again from the new file.
    QCOMPARE(dict->elementDesc(QStringLiteral("same.subckt")), first);
    ICircuitElement *instance = PluginHost::circuit()->placeElement(QStringLiteral("same.subckt"));
    QVERIFY(instance);
    // The instance has two terminals, so the description was read again from the second file, not
    // kept from the first one-terminal save.
    QCOMPARE(instance->elementNodeNames().size(), 2);
}

namespace {

// The value of the operating point's voltage of node (ngspice names it
// v(node) or node), or NaN.
double nodeVoltage(const HostSimulationResult &result, const QString &node)
{
    // The first vector whose name matches either form and holds at least one value wins; in an
    // operating-point result its first value is the node voltage.
    for (const HostSimulationVector &v : result.vectors) {
        if ((v.name.compare(node, Qt::CaseInsensitive) == 0
             || v.name.compare(QStringLiteral("v(%1)").arg(node), Qt::CaseInsensitive) == 0)
            && v.size() > 0) {
            return v.value(0);
        }
    }
    // NaN makes the caller's tolerance check false, so a missing node fails the test.
    return std::nan("");
}

// Each symbol terminal of a written file as "name=element caption_terminal",
// read from the file alone: the element its ElementID names must have the
// caption and the terminal its ElementNodeOriginalName names.
QStringList fileBindings(const QString &path)
{
    QFile file(path);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return {QStringLiteral("unreadable")};
    const QDomElement root = doc.documentElement();
    QList<QDomElement> elements;
    // Elements under CircuitInfo/Elements, in document order; a Node's ElementID is used as an
    // index into this list.
    const QDomElement list = root.firstChildElement(QStringLiteral("CircuitInfo")).firstChildElement(QStringLiteral("Elements"));
    for (QDomElement e = list.firstChildElement(QStringLiteral("Element")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Element"))) {
        elements.append(e);
    }
    QStringList bindings;
    const QDomElement nodes = root.firstChildElement(QStringLiteral("SubCircuitInfo")).firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node"))) {
        // A missing ElementID becomes -1, which is out of range, so the terminal is reported as
        // bound to "nothing".
        const int id = n.attribute(QStringLiteral("ElementID"), QStringLiteral("-1")).toInt();
        const QString original = n.attribute(QStringLiteral("ElementNodeOriginalName"));
        QString bound = QStringLiteral("nothing");
        if (id >= 0 && id < elements.size()) {
            const QDomElement e = elements.at(id);
            QString caption;
            QStringList terminals;
            // Reads the element's Caption property and the names of its "Nodes" group properties,
            // which are its terminals.
            for (QDomElement p = e.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
                if (p.tagName() == QLatin1String("Property") && p.attribute(QStringLiteral("Name")) == QLatin1String("Caption"))
                    caption = p.attribute(QStringLiteral("Value"));
                if (p.attribute(QStringLiteral("Group")) == QLatin1String("Nodes"))
                    terminals << p.attribute(QStringLiteral("Name"));
            }
            // The original name must be caption_terminal: with caption "R2" and original "R2_p"
            // the terminal is "p", bound only if R2 lists a "p" terminal.
            const QString terminal = original.mid(caption.size() + 1);
            if (original.startsWith(caption + QLatin1Char('_')) && terminals.contains(terminal))
                bound = original;
        }
        // Each binding is "symbol terminal name=caption_terminal" or "=nothing".
        bindings << n.attribute(QStringLiteral("ElementNodeName")) + QLatin1Char('=') + bound;
    }
    return bindings;
}

} // namespace

// A voltage divider with its source saved through the real preview: its
// wired midpoint and the ground terminal dragged onto the symbol, named, OK.
// Both terminals of the file bind internal terminals, and two placed
// instances simulate as the circuit says: a load on one output pulls it
// down, the other keeps the plain ratio.
void tst_SaveWizard::wiredTerminalsWalk()
{
    // 10 V source, 3k top, 2k bottom; nets IN, MID and GND, with ground also on GND.
    HostCircuit *c = PluginHost::circuit();
    ICircuitElement *source = c->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *top = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *bottom = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *ground = c->placeElement(QStringLiteral("ground"));
    QVERIFY(source && top && bottom && ground);
    PluginHost::setParameter(source, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("10"));
    PluginHost::setParameter(top, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("3k"));
    PluginHost::setParameter(bottom, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("2k"));
    c->connectTerminal(source->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    c->connectTerminal(top->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    c->connectTerminal(top->elementNode(QStringLiteral("n")), QStringLiteral("MID"));
    c->connectTerminal(bottom->elementNode(QStringLiteral("p")), QStringLiteral("MID"));
    for (ICircuitElementNode *t : {bottom->elementNode(QStringLiteral("n")), source->elementNode(QStringLiteral("n")),
                                   ground->elementNode(QStringLiteral("gnd"))}) {
        c->connectTerminal(t, QStringLiteral("GND"));
    }
    // Captions are kept because the circuit is cleared later, but the expected strings still need
    // them.
    const QString bottomCaption = bottom->caption();
    const QString groundCaption = ground->caption();

    QStringList tips;
    QStringList texts;
    runWizard([&](CSubCircuitSaveDialog *wizard) {
        // The real circuit preview is used, so terminals are taken by pressing and dragging in it,
        // not through dropTerminal.
        auto *preview = wizard->findChild<CCircuitPreview *>(QStringLiteral("circuitView"));
        // Bottom.p sits on MID and becomes out; ground.gnd sits on GND and becomes gnd.
        const struct
        {
            ICircuitElementNode *terminal;
            QPointF at;
            QString name;
        } steps[] = {{bottom->elementNode(QStringLiteral("p")), QPointF(30, 0), QStringLiteral("out")},
                     {ground->elementNode(QStringLiteral("gnd")), QPointF(0, 30), QStringLiteral("gnd")}};
        for (const auto &step : steps) {
            const QPoint at = previewPosition(preview, step.terminal);
            // A negative x means the terminal was not found in the preview; the steps stop, and
            // the comparisons below fail.
            if (at.x() < 0)
                return;
            const PreviewDrag drag = pressAndDrag(preview, at);
            // The drag's text shows which terminal the press picked.
            texts << drag.text;
            if (CSubCircuitNodeItem *item = dropOnSymbol(wizard, drag, step.at)) {
                renameTerminal(wizard, item, step.name);
                // The tool tip's second line states the binding: terminal, element caption and
                // net.
                tips << item->toolTip().section(QLatin1Char('\n'), 1, 1);
            }
        }
        typeName(wizard, QStringLiteral("divref"));
        pressOk(wizard);
    });
    // Each press picked the terminal, wired as both are.
    QCOMPARE(texts, QStringList({QStringLiteral("Element Node: p"), QStringLiteral("Element Node: gnd")}));
    QCOMPARE(tips, QStringList({QStringLiteral("Bound to terminal p of %1, on node MID").arg(bottomCaption),
                                QStringLiteral("Bound to terminal gnd of %1, on node GND").arg(groundCaption)}));

    const QString path = PluginHost::libraryDirectory() + QStringLiteral("/divref.subckt");
    // The saved file alone must bind out to bottom's p and gnd to the ground's gnd.
    QCOMPARE(fileBindings(path), QStringList({QStringLiteral("out=%1_p").arg(bottomCaption),
                                              QStringLiteral("gnd=%1_gnd").arg(groundCaption)}));

    // A fresh circuit: two instances of the new type, a 2k load from x1's out to GND, x2's out
    // left open.
    c->clear();
    ICircuitElement *g = c->placeElement(QStringLiteral("ground"));
    ICircuitElement *x1 = c->placeElement(QStringLiteral("divref.subckt"));
    ICircuitElement *x2 = c->placeElement(QStringLiteral("divref.subckt"));
    ICircuitElement *load = c->placeElement(QStringLiteral("resistor"));
    QVERIFY(g && x1 && x2 && load);
    PluginHost::setParameter(load, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("2k"));
    c->connectTerminal(x1->elementNode(QStringLiteral("out")), QStringLiteral("o1"));
    c->connectTerminal(load->elementNode(QStringLiteral("p")), QStringLiteral("o1"));
    c->connectTerminal(x2->elementNode(QStringLiteral("out")), QStringLiteral("o2"));
    for (ICircuitElementNode *t : {x1->elementNode(QStringLiteral("gnd")), x2->elementNode(QStringLiteral("gnd")),
                                   load->elementNode(QStringLiteral("n")), g->elementNode(QStringLiteral("gnd"))}) {
        c->connectTerminal(t, QStringLiteral("GND"));
    }

    HostSimulation simulation(c);
    // On failure the message includes the error and the netlist deck, so a broken expansion can be
    // read from the log.
    QVERIFY2(simulation.start(HostAnalysis::operatingPoint()) && simulation.waitForFinished(),
             qPrintable(simulation.errorString() + QLatin1Char('\n') + simulation.deck()));
    const HostSimulationResult result = simulation.result();
    // 10 V over 3k and 2k; the 2k load makes the lower leg 1k.
    const double loaded = 10.0 * 1.0 / (3.0 + 1.0);
    const double unloaded = 10.0 * 2.0 / (3.0 + 2.0);
    // A relative tolerance of 1e-6 allows rounding in the solver but no circuit difference; the
    // message shows the voltage found and the deck.
    QVERIFY2(std::fabs(nodeVoltage(result, QStringLiteral("o1")) - loaded) < 1e-6 * loaded,
             qPrintable(QStringLiteral("o1: %1\n%2").arg(nodeVoltage(result, QStringLiteral("o1"))).arg(simulation.deck())));
    QVERIFY2(std::fabs(nodeVoltage(result, QStringLiteral("o2")) - unloaded) < 1e-6 * unloaded,
             qPrintable(QStringLiteral("o2: %1\n%2").arg(nodeVoltage(result, QStringLiteral("o2"))).arg(simulation.deck())));
}

// QTEST_MAIN builds the application object the widgets need, then runs every private slot in
// declaration order.
QTEST_MAIN(tst_SaveWizard)
#include "tst_savewizard.moc"
