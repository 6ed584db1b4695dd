#include "entryupdatereporter.h"
#include "hostmainwindow.h"
#include "pluginhost.h"

#include "ccircuiteditorcomponent.h"
#include "hostcanvasview.h"
#include "ccircuitsolvercomponent.h"
#include "csubcircuit.h"
#include "csubcircuitelementnode.h"
#include "csubcircuitupdate.h"
#include "csubcircuitupdatenotifier.h"
#include "hostcircuitdocument.h"
#include "hostcircuiteditor.h"
#include "hostcircuitscene.h"
#include "hostdeckwriter.h"
#include "hostproject.h"
#include "hostprojectfile.h"
#include "hostremovedterminalitem.h"
#include "hostsimulation.h"
#include "hostterminalitem.h"

#include "icircuitelementnode.h"
#include "icircuitnode.h"
#include "icircuitoutputvariable.h"
#include "ielementdesc.h"
#include "iqobjectloadsave.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextStream>
#include <QUndoStack>
#include <QtTest>

#include "demoexpected.h"

using namespace PluginHost;

// Placed elements follow an edited library entry: rebuilt in place from the
// new file in the circuit, in a set-aside circuit and inside another entry's
// element, keeping connections and values of what carries on, telling what
// changed, and taken back whole by the window's undo.
class tst_EntryUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void update_data();
    void update();
    void undoAfterLaterStepUndone();
    void removedTerminalMark_data();
    void removedTerminalMark();
    void projectOpenedLater_data();
    void projectOpenedLater();
    void nestedEntryRenamed_data();
    void nestedEntryRenamed();
    void renameUndoneThenSaved();
    void holderKeepsNestedValues_data();
    void holderKeepsNestedValues();
    void droppedBindingJoinsNothing();
    void holdersOfTwoVersionsNamedByTheirOwn();
    void holdersOfTwoVersionsJoinedByTheirOwn();
    void holderReachesGroupedParameter();
    void undoRebindsHolderParameter();
    void renamedOverSeveralUpdates_data();
    void renamedOverSeveralUpdates();
    void terminalInOtherCase_data();
    void terminalInOtherCase();
    void captionsFromFile_data();
    void captionsFromFile();

private:
    // Undo or redo as the user asks for it: the window's Edit menu.
    void trigger(const char *action);

    HostCircuit *circuit = nullptr;
    HostProject *project = nullptr;
    HostCircuitDocument *document = nullptr;
    HostCircuitScene *canvas = nullptr;
    HostMainWindow *window = nullptr;
    QString emptyProject;
};

using TerminalPairs = QList<QPair<QString, QString>>;
using Values = QMap<QString, QString>;

namespace {

enum Place { TopLevel, SetAside, Nested };

struct Terminal
{
    QString name;
    int id;
    QString original; // internal element caption and terminal
};

struct Parameter
{
    QString name;
    int id;
    QString own;
    QString value;
    int group = 0;
};

// An exposed output variable: the voltage across the resistor of that ID.
struct Output
{
    QString name;
    int id;
};

// Internal circuit: two resistors in series joined at node M (and, when
// extra, a capacitor hanging on M as well).
QString blockEntry(const QList<Terminal> &terminals, const QList<Parameter> &parameters, bool extra = false,
                   const QList<Output> &outputs = {})
{
    QString text = QStringLiteral("<!DOCTYPE SubCircuit>\n<SubCircuit><CircuitInfo><Elements>"
                                  "<Element ID=\"0\" ElementType=\"resistor\" ModelName=\"\"/>"
                                  "<Element ID=\"1\" ElementType=\"resistor\" ModelName=\"\"/>");
    if (extra)
        text += QStringLiteral("<Element ID=\"2\" ElementType=\"capacitor\" ModelName=\"\"/>");
    text += QStringLiteral("</Elements><Nodes><Node Name=\"M\">"
                           "<ElementNode ElementID=\"0\" ElementNodeName=\"n\"/>"
                           "<ElementNode ElementID=\"1\" ElementNodeName=\"p\"/>");
    if (extra)
        text += QStringLiteral("<ElementNode ElementID=\"2\" ElementNodeName=\"p\"/>");
    text += QStringLiteral("</Node></Nodes></CircuitInfo><SubCircuitInfo><Nodes>");
    int x = -30;
    for (const Terminal &t : terminals) {
        text += QStringLiteral("<Node X=\"%1\" Y=\"0\" ElementID=\"%2\" ElementNodeOriginalName=\"%3\" "
                               "ElementNodeName=\"%4\" ElementNodeType=\"e\" Color=\"#d02020\"/>")
                    .arg(x)
                    .arg(t.id)
                    .arg(t.original, t.name);
        x += 30;
    }
    text += QStringLiteral("</Nodes><OutputVariables>");
    for (const Output &o : outputs) {
        text += QStringLiteral("<OutputVariable ElementID=\"%1\" Name=\"%2\" OriginalName=\"R%1_v\" OutVarName=\"v\" "
                               "OutVarType=\"OutVar\"/>")
                    .arg(o.id)
                    .arg(o.name);
    }
    text += QStringLiteral("</OutputVariables><Parameters>");
    for (const Parameter &p : parameters) {
        text += QStringLiteral("<Parameter ElementID=\"%1\" ParameterType=\"rparams\" Name=\"%2\" "
                               "OriginalName=\"R%1_%3\" ElementParameter=\"%3\" Group=\"%4\" ParameterValue=\"%5\"/>")
                    .arg(p.id)
                    .arg(p.name, p.own, p.group ? QString::number(p.group) : QString(), p.value);
    }
    text += QStringLiteral("</Parameters></SubCircuitInfo></SubCircuit>\n");
    return text;
}

// An entry holding a block element (ID 0) and a resistor (ID 1): its
// terminal p is the block's a, q the resistor's n; the block's b and the
// resistor's p are joined inside at node Q; its parameter Rx is the block's Ra.
QString outerEntry()
{
    return QStringLiteral(
        "<!DOCTYPE SubCircuit>\n<SubCircuit><CircuitInfo><Elements>"
        "<Element ID=\"0\" ElementType=\"blk.subckt\" ModelName=\"\"/>"
        "<Element ID=\"1\" ElementType=\"resistor\" ModelName=\"\"/>"
        "</Elements><Nodes><Node Name=\"Q\">"
        "<ElementNode ElementID=\"0\" ElementNodeName=\"b\"/>"
        "<ElementNode ElementID=\"1\" ElementNodeName=\"p\"/>"
        "</Node></Nodes></CircuitInfo><SubCircuitInfo><Nodes>"
        "<Node X=\"-30\" Y=\"0\" ElementID=\"0\" ElementNodeOriginalName=\"blk_a\" ElementNodeName=\"p\" "
        "ElementNodeType=\"e\" Color=\"#d02020\"/>"
        "<Node X=\"30\" Y=\"0\" ElementID=\"1\" ElementNodeOriginalName=\"R_n\" ElementNodeName=\"q\" "
        "ElementNodeType=\"e\" Color=\"#d02020\"/>"
        "</Nodes><OutputVariables/><Parameters>"
        "<Parameter ElementID=\"0\" ParameterType=\"rparams\" Name=\"Rx\" OriginalName=\"blk_Ra\" "
        "ElementParameter=\"Ra\" Group=\"\" ParameterValue=\"1k\"/>"
        "</Parameters></SubCircuitInfo></SubCircuit>\n");
}

const QList<Terminal> baseTerminals = {{"a", 0, "R0_p"}, {"b", 1, "R1_n"}};
const QList<Parameter> baseParameters = {{"Ra", 0, "R", "1k"}, {"Rb", 1, "R", "2k"}};

QString libraryPath(const QString &type)
{
    return libraryDirectory() + QLatin1Char('/') + type;
}

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

CSubCircuit *subCircuitOf(ICircuitElement *element)
{
    return element ? qobject_cast<CSubCircuit *>(element->containerObject()) : nullptr;
}

void setParameter(ICircuitElement *element, const QString &name, const QString &value)
{
    IEditableProperties *props = propertiesOf(element);
    for (int i = 0; i < props->propertyCount(); ++i) {
        if (props->propertyGroup(i) != QLatin1String("Nodes") && props->propertyName(i) == name)
            props->setPropertyValue(i, value);
    }
}

QMap<QString, QString> parameterValues(ICircuitElement *element)
{
    QMap<QString, QString> values;
    IEditableProperties *props = propertiesOf(element);
    for (int i = 0; i < props->propertyCount(); ++i) {
        if (props->propertyGroup(i) != QLatin1String("Nodes"))
            values.insert(props->propertyName(i), props->propertyValue(i).toString());
    }
    return values;
}

// The node a terminal of the block is joined to: a node of the host, or,
// inside the outer element, one of its nodes or its own terminal's node.
QString joinedNode(HostCircuit *circuit, ICircuitElement *outer, ICircuitElement *block, const QString &name)
{
    ICircuitElementNode *terminal = block->elementNode(name);
    if (!terminal)
        return QStringLiteral("<no terminal>");
    if (!outer) {
        ICircuitNode *node = circuit->nodeOf(terminal);
        return node ? node->nodeName() : QString();
    }
    auto *inner = static_cast<ICircuit *>(outer->containerObject()->qt_metacast("com.tarnwick.ICircuit/1.0"));
    for (int i = 0; i < inner->nodeCount(); ++i) {
        ICircuitNode *node = inner->node(i);
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            if (node->elementNode(k) == terminal)
                return node->nodeName();
        }
    }
    // Bound to one of the outer element's terminals: joined where that is.
    for (const QString &outerName : outer->elementNodeNames()) {
        ICircuitElementNode *outerTerminal = outer->elementNode(outerName);
        void *bound = nullptr;
        if (outerTerminal->queryInterface(QStringLiteral("CSubCircuitElementNode"), &bound)
            && static_cast<CSubCircuitElementNode *>(bound)->internalNode() == terminal) {
            ICircuitNode *node = circuit->nodeOf(outerTerminal);
            return node ? node->nodeName() : QString();
        }
    }
    return QString();
}

// The block's terminals a and b joined to a load resistor at nodes NA and NB.
void joinToLoad(HostCircuit *circuit, ICircuitElement *block, ICircuitElement *load)
{
    circuit->connectTerminal(block->elementNode(QStringLiteral("a")), QStringLiteral("NA"));
    circuit->connectTerminal(load->elementNode(QStringLiteral("p")), QStringLiteral("NA"));
    circuit->connectTerminal(block->elementNode(QStringLiteral("b")), QStringLiteral("NB"));
    circuit->connectTerminal(load->elementNode(QStringLiteral("n")), QStringLiteral("NB"));
}

QString deck(HostCircuit *circuit)
{
    QString text;
    QTextStream stream(&text);
    HostDeckWriter(circuit).write(stream);
    return text;
}

// Generated names (captions, internal node names, placeholders) numbered
// by first appearance, so two circuits built alike compare equal.
QString normalized(const QString &deckText)
{
    static const QRegularExpression generated(QStringLiteral("\\S*[_$]\\d+\\S*"));
    QHash<QString, QString> names;
    QString result;
    qsizetype last = 0;
    for (auto it = generated.globalMatch(deckText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += deckText.mid(last, m.capturedStart() - last);
        QString &name = names[m.captured()];
        if (name.isEmpty())
            name = QStringLiteral("#%1").arg(names.size());
        result += name;
        last = m.capturedEnd();
    }
    result += deckText.mid(last);
    return result;
}

// The value of each vector at the end of a transient run to 100 us, as the
// command line's --simulate gives them; empty when the run failed.
QMap<QString, double> simulated(HostCircuit *circuit)
{
    HostSimulation simulation(circuit);
    if (!simulation.start(HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("100u")))
        || !simulation.waitForFinished()) {
        qWarning("%s\n%s", qPrintable(simulation.errorString()), qPrintable(simulation.deck()));
        return {};
    }
    QMap<QString, double> values;
    for (const HostSimulationVector &v : simulation.result().vectors) {
        if (!v.real.isEmpty())
            values.insert(v.name, v.real.constLast());
    }
    return values;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The node a terminal's element says it is on, wherever the element sits.
QString recordedNode(ICircuitElement *element, const QString &terminal)
{
    IEditableProperties *props = propertiesOf(element);
    const int index = propertyIndex(element, QStringLiteral("Nodes"), terminal);
    return index < 0 ? QStringLiteral("<no terminal>") : props->propertyValue(index).toString();
}

void tst_EntryUpdate::initTestCase()
{
    cleanLibrary();
    QString error;
    QVERIFY2(start({}, &error), qPrintable(error));
    circuit = PluginHost::circuit();
    QVERIFY(circuit);
    auto &factory = Dorn::ComponentFactory::instance();
    auto *model = qobject_cast<CCircuitSolverComponent *>(factory.findComponent(QStringLiteral("CCircuitSolverComponent")));
    auto *editor = qobject_cast<CCircuitEditorComponent *>(factory.findComponent(QStringLiteral("CCircuitEditorComponent")));
    QVERIFY(model && editor);
    project = model->project();
    document = editor->document();
    canvas = editor->circuitEditor()->circuitScene();
    QVERIFY(project && document && canvas);
    window = new HostMainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    emptyProject = QDir(libraryDirectory()).filePath(QStringLiteral("../empty.vmproj"));
    QVERIFY(HostProjectFile::write(circuit, service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0"),
                                   emptyProject));
}

void tst_EntryUpdate::cleanupTestCase()
{
    project->newProject();
    delete window;
    stop();
}

void tst_EntryUpdate::trigger(const char *name)
{
    QAction *action = window->action(QString::fromLatin1(name));
    QVERIFY(action);
    QVERIFY2(action->isEnabled(), name);
    action->trigger();
}

void tst_EntryUpdate::init()
{
    while (project->closeProject()) {
    }
    project->newProject();
    writeFile(libraryPath(QStringLiteral("blk.subckt")), blockEntry(baseTerminals, baseParameters));
    writeFile(libraryPath(QStringLiteral("outer.subckt")), outerEntry());
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("outer.subckt")));
}

void tst_EntryUpdate::update_data()
{
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("entry");
    // Terminal after the update -> terminal before whose connection it keeps
    // (empty: a new terminal, joined to nothing).
    QTest::addColumn<TerminalPairs>("terminals");
    QTest::addColumn<Values>("values");
    // What the user is told; %B stands for the node terminal b was on.
    QTest::addColumn<QStringList>("summary");

    using Pairs = TerminalPairs;
    const Pairs kept = {{"a", "a"}, {"b", "b"}};
    const Values values = {{"Ra", "5k"}, {"Rb", "7k"}};

    struct Edit
    {
        const char *name;
        QString entry;
        Pairs terminals;
        Values values;
        QStringList summary;
    };
    const QList<Edit> edits = {
        {"terminal added",
         blockEntry({{"a", 0, "R0_p"}, {"b", 1, "R1_n"}, {"c", 0, "R0_n"}}, baseParameters),
         {{"a", "a"}, {"b", "b"}, {"c", ""}}, values, {"terminal c added"}},
        {"terminal removed", blockEntry({{"a", 0, "R0_p"}}, baseParameters), {{"a", "a"}}, values,
         {"terminal b removed (was on %B)"}},
        {"terminal renamed", blockEntry({{"a", 0, "R0_p"}, {"bb", 1, "R1_n"}}, baseParameters),
         {{"a", "a"}, {"bb", "b"}}, values, {"terminal b renamed to bb"}},
        {"parameter added",
         blockEntry(baseTerminals, {{"Ra", 0, "R", "1k"}, {"Rb", 1, "R", "2k"}, {"Ta", 0, "TC1", "3"}}), kept,
         {{"Ra", "5k"}, {"Rb", "7k"}, {"Ta", "3"}}, {"parameter Ta added"}},
        {"parameter removed", blockEntry(baseTerminals, {{"Ra", 0, "R", "1k"}}), kept, {{"Ra", "5k"}},
         {"parameter Rb removed"}},
        {"parameter renamed", blockEntry(baseTerminals, {{"Ra", 0, "R", "1k"}, {"Rload", 1, "R", "2k"}}), kept,
         {{"Ra", "5k"}, {"Rload", "7k"}}, {"parameter Rb renamed to Rload"}},
        {"parameter regrouped", blockEntry(baseTerminals, {{"Ra", 0, "R", "1k", 4}, {"Rb", 1, "R", "2k", 4}}),
         kept, {{"Ra", "5k"}, {"Rb", "5k"}}, {"parameter Ra regrouped", "parameter Rb regrouped"}},
        {"internal circuit only", blockEntry(baseTerminals, baseParameters, true), kept, values,
         {"internal circuit changed"}},
        // A kept name keeps its connection and value wherever it is bound
        // inside, the entry's first as any other; a new name on what a kept
        // one was bound to is new, with the entry's value.
        {"first terminal bound elsewhere", blockEntry({{"a", 1, "R1_p"}, {"b", 1, "R1_n"}}, baseParameters), kept,
         values, {}},
        {"new parameter on a kept one's former binding",
         blockEntry(baseTerminals, {{"Ra", 0, "TC1", "3"}, {"Rb", 1, "R", "2k"}, {"Rc", 0, "R", "1k"}}), kept,
         {{"Ra", "5k"}, {"Rb", "7k"}, {"Rc", "1k"}}, {"parameter Rc added"}},
    };
    const QList<QPair<const char *, Place>> places = {
        {"top level", TopLevel}, {"set aside", SetAside}, {"nested", Nested}};
    for (const Edit &edit : edits) {
        for (const auto &[placeName, place] : places) {
            QStringList summary = edit.summary;
            // A set-aside circuit cannot say which node a terminal was on.
            if (place == SetAside)
                summary.replaceInStrings(QStringLiteral(" (was on %B)"), QString());
            QTest::addRow("%s, %s", edit.name, placeName)
                << int(place) << edit.entry << edit.terminals << edit.values << summary;
        }
    }
}

void tst_EntryUpdate::update()
{
    QFETCH(int, place);
    QFETCH(QString, entry);
    QFETCH(TerminalPairs, terminals);
    QFETCH(Values, values);
    QFETCH(QStringList, summary);

    // The block, joined to a load resistor at nodes NA and NB, with values
    // of its own; nested, the outer element is joined so and passes NA on.
    ICircuitElement *outer = nullptr;
    ICircuitElement *block = nullptr;
    ICircuitElement *load = nullptr;
    if (place == Nested) {
        outer = circuit->placeElement(QStringLiteral("outer.subckt"));
        QVERIFY(outer);
        block = subCircuitOf(outer)->elementByUniqueId(0);
        QVERIFY(block);
        load = circuit->placeElement(QStringLiteral("resistor"));
        circuit->connectTerminal(outer->elementNode(QStringLiteral("p")), QStringLiteral("NA"));
        circuit->connectTerminal(load->elementNode(QStringLiteral("p")), QStringLiteral("NA"));
        circuit->connectTerminal(outer->elementNode(QStringLiteral("q")), QStringLiteral("NB"));
        circuit->connectTerminal(load->elementNode(QStringLiteral("n")), QStringLiteral("NB"));
        setParameter(outer, QStringLiteral("Rx"), QStringLiteral("5k"));
    } else {
        block = circuit->placeElement(QStringLiteral("blk.subckt"));
        load = circuit->placeElement(QStringLiteral("resistor"));
        QVERIFY(block && load);
        joinToLoad(circuit, block, load);
        setParameter(block, QStringLiteral("Ra"), QStringLiteral("5k"));
    }
    setParameter(block, QStringLiteral("Rb"), QStringLiteral("7k"));
    const QString caption = block->caption();
    const QStringList namesBefore = block->elementNodeNames();
    const QMap<QString, QString> valuesBefore = parameterValues(block);
    QMap<QString, QString> nodesBefore;
    for (const QString &name : namesBefore)
        nodesBefore.insert(name, joinedNode(circuit, outer, block, name));
    QVERIFY(!nodesBefore.value(QStringLiteral("a")).isEmpty());
    QVERIFY(!nodesBefore.value(QStringLiteral("b")).isEmpty());
    const QString deckBefore = deck(circuit);
    QMap<QString, QPointF> terminalPlaces;
    if (place == TopLevel) {
        for (const QString &name : namesBefore)
            terminalPlaces.insert(name, canvas->terminalItem(block->elementNode(name))->scenePos());
    }
    QStringList names;
    QMap<QString, QString> nodes;
    for (const auto &[now, before] : terminals) {
        names.append(now);
        nodes.insert(now, before.isEmpty() ? QString() : nodesBefore.value(before));
    }

    // The entry is replaced on disk and reloaded; set aside, another
    // project is in view meanwhile.
    if (place == SetAside) {
        document->markSaved();
        QVERIFY(project->loadProject(emptyProject));
    }
    auto *notifier = CSubCircuitComponent::instance()->findChild<CSubCircuitUpdateNotifier *>(
        QStringLiteral("entryUpdates"));
    QVERIFY(notifier);
    QSignalSpy updated(notifier, &CSubCircuitUpdateNotifier::entryUpdated);
    writeFile(libraryPath(QStringLiteral("blk.subckt")), entry);
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    // The file watcher tells of the same change once more: nothing happens.
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    QCOMPARE(updated.count(), 1);
    auto *update = qobject_cast<CSubCircuitUpdate *>(updated.first().first().value<QObject *>());
    QVERIFY(update);
    QCOMPARE(update->reports().size(), 1);
    const CSubCircuitUpdate::ElementReport report = update->reports().constFirst();
    // One step of the history of the project in view (which holds the
    // update: it goes with that project's history).
    QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Update blk.subckt"));
    if (place == SetAside) {
        // Out of sight, the element says itself what its terminals are on;
        // the step in view takes it back and makes it again.
        QCOMPARE(block->elementNodeNames(), names);
        for (const QString &name : names) {
            // (A new terminal holds a placeholder.)
            if (!nodes.value(name).isEmpty())
                QCOMPARE(recordedNode(block, name), nodes.value(name));
        }
        trigger("actionUndo");
        QCOMPARE(block->elementNodeNames(), namesBefore);
        for (const QString &name : namesBefore)
            QCOMPARE(recordedNode(block, name), nodesBefore.value(name));
        QCOMPARE(parameterValues(block), valuesBefore);
        trigger("actionRedo");
        QCOMPARE(block->elementNodeNames(), names);
        QVERIFY(project->closeProject());
    }

    // The same object, rebuilt: caption and identity kept.
    QCOMPARE(block->caption(), caption);
    QCOMPARE(block->elementNodeNames(), names);
    QMap<QString, QString> nodesAfter;
    for (const QString &name : names)
        nodesAfter.insert(name, joinedNode(circuit, outer, block, name));
    QCOMPARE(nodesAfter, nodes);
    QCOMPARE(parameterValues(block), values);
    // A terminal that went leaves its node and what else is on it.
    QVERIFY(load->elementNode(QStringLiteral("n")));
    QCOMPARE(circuit->nodeOf(load->elementNode(QStringLiteral("n")))->nodeName(), QStringLiteral("NB"));

    QCOMPARE(report.caption, caption);
    const QString where = place == TopLevel ? QStringLiteral("circuit")
        : place == SetAside                 ? QStringLiteral("set-aside circuit")
                                            : QStringLiteral("inside %1").arg(outer->caption());
    QCOMPARE(report.place, where);
    QCOMPARE(report.changes, summary.replaceInStrings(QStringLiteral("%B"), nodesBefore.value("b")));

    // On the canvas, a mark where each removed terminal of an element in
    // view was connected, saying which and to what.
    const auto marks = [this] {
        QMap<QString, QString> found;
        for (HostRemovedTerminalItem *mark : canvas->removedTerminalMarks()) {
            found.insert(mark->terminal(), mark->node());
            if (!mark->toolTip().contains(mark->terminal()) || !mark->toolTip().contains(mark->node()))
                found.insert(mark->terminal(), QStringLiteral("tool tip: ") + mark->toolTip());
        }
        return found;
    };
    QMap<QString, QString> marked;
    if (place == TopLevel) {
        // Every terminal of the block was connected: each one no terminal
        // carries on is marked.
        for (const QString &name : namesBefore) {
            if (std::none_of(terminals.cbegin(), terminals.cend(), [&](const auto &t) { return t.second == name; }))
                marked.insert(name, nodesBefore.value(name));
        }
        for (HostRemovedTerminalItem *mark : canvas->removedTerminalMarks())
            QCOMPARE(mark->scenePos(), terminalPlaces.value(mark->terminal()));
    }
    QCOMPARE(marks(), marked);

    // The deck names nothing after names drawn when the elements were made
    // again: it differs where the circuit does (checked against a new
    // element below), and not merely because they were made again.
    const QString deckAfter = deck(circuit);
    if (place != SetAside) {
        // Undo in the window brings the element back as it was: terminals,
        // connections, values, and so the very same solver input, without
        // marks; redo makes the update again.
        trigger("actionUndo");
        QCOMPARE(block->elementNodeNames(), namesBefore);
        for (const QString &name : namesBefore)
            QCOMPARE(joinedNode(circuit, outer, block, name), nodesBefore.value(name));
        QCOMPARE(parameterValues(block), valuesBefore);
        QCOMPARE(deck(circuit), deckBefore);
        QVERIFY(marks().isEmpty());
        trigger("actionRedo");
        QCOMPARE(block->elementNodeNames(), names);
        QCOMPARE(parameterValues(block), values);
        QCOMPARE(deck(circuit), deckAfter);
        QCOMPARE(marks(), marked);
    }

    // The solver input is what a new element of the new entry, joined and
    // set alike, gives. (Nested, the outer entry's own file still names the
    // block's former terminals, so a new outer element is no reference.)
    if (place == Nested)
        return;
    while (circuit->elementCount() > 0)
        circuit->removeElement(circuit->element(0));
    ICircuitElement *fresh = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *freshLoad = circuit->placeElement(QStringLiteral("resistor"));
    for (const auto &[now, before] : terminals) {
        if (!before.isEmpty())
            circuit->connectTerminal(fresh->elementNode(now), nodesBefore.value(before));
    }
    circuit->connectTerminal(freshLoad->elementNode(QStringLiteral("p")), QStringLiteral("NA"));
    circuit->connectTerminal(freshLoad->elementNode(QStringLiteral("n")), QStringLiteral("NB"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setParameter(fresh, it.key(), it.value());
    QCOMPARE(normalized(deckAfter), normalized(deck(circuit)));
}

// Undoing a step made after the update takes back what that step changed
// and nothing else: the element the update rebuilt is still the update's,
// so undoing the update then brings back its former terminals, connections
// and solver input, and says so.
void tst_EntryUpdate::undoAfterLaterStepUndone()
{
    ICircuitElement *block = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(block && load);
    joinToLoad(circuit, block, load);
    const QString caption = block->caption();
    const QStringList namesBefore = block->elementNodeNames();
    document->commit(QStringLiteral("Build"));
    const QString deckBefore = deck(circuit);
    writeFile(libraryPath(QStringLiteral("blk.subckt")),
              blockEntry({{"a", 0, "R0_p"}, {"bb", 1, "R1_n"}}, baseParameters));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    QCOMPARE(circuit->elementByCaption(caption)->elementNodeNames(), QStringList({QStringLiteral("a"), QStringLiteral("bb")}));
    setParameter(load, QStringLiteral("R"), QStringLiteral("3k"));
    document->commit(QStringLiteral("Set R"));

    trigger("actionUndo");
    QCOMPARE(circuit->elementByCaption(caption), block);
    trigger("actionUndo");
    EntryUpdateReporter *reporter = window->entryUpdateReporter();
    QVERIFY(reporter);
    QVERIFY2(reporter->lastSummary().value(0).startsWith(QStringLiteral("Undo took back the update of blk.subckt")),
             qPrintable(reporter->lastSummary().join(QLatin1Char('\n'))));
    ICircuitElement *now = circuit->elementByCaption(caption);
    QVERIFY(now);
    QCOMPARE(now->elementNodeNames(), namesBefore);
    QCOMPARE(circuit->nodeOf(now->elementNode(QStringLiteral("b")))->nodeName(), QStringLiteral("NB"));
    QCOMPARE(deck(circuit), deckBefore);
}

void tst_EntryUpdate::removedTerminalMark_data()
{
    QTest::addColumn<bool>("wire");
    QTest::newRow("a wire drawn to it joins the node") << true;
    QTest::newRow("deleted") << false;
}

// The mark of a removed terminal, worked with the mouse and keys on the
// window's canvas: it goes, and only a wire drawn to it changes the circuit.
void tst_EntryUpdate::removedTerminalMark()
{
    QFETCH(bool, wire);
    ICircuitElement *block = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *spare = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(block && load && spare);
    joinToLoad(circuit, block, load);
    document->commit(QStringLiteral("Build"));
    writeFile(libraryPath(QStringLiteral("blk.subckt")), blockEntry({{"a", 0, "R0_p"}}, baseParameters));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    QCOMPARE(canvas->removedTerminalMarks().size(), 1);
    HostRemovedTerminalItem *mark = canvas->removedTerminalMarks().constFirst();
    QCOMPARE(mark->node(), QStringLiteral("NB"));
    const QString deckBefore = deck(circuit);
    // The canvas lets the terminal go once the events of the moment are done.
    const auto terminalUnderMark = [this, mark] {
        const QList<QGraphicsItem *> under = canvas->items(mark->scenePos());
        return std::any_of(under.cbegin(), under.cend(),
                           [](QGraphicsItem *item) { return item->type() == HostTerminalItem::Type; });
    };
    QTRY_VERIFY(!terminalUnderMark());

    HostCanvasView *view = qobject_cast<HostCanvasView *>(canvas->views().value(0));
    QVERIFY(view);
    QWidget *port = view->viewport();
    view->centerOn(mark->scenePos());
    const QPoint markAt = view->mapFromScene(mark->scenePos());
    if (wire) {
        const QPoint from = view->mapFromScene(canvas->terminalItem(spare->elementNode(QStringLiteral("p")))->scenePos());
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        QTest::mouseMove(port, (from + markAt) / 2);
        QTest::mouseMove(port, markAt);
        QTest::mouseRelease(port, Qt::LeftButton, {}, markAt);
    } else {
        QTest::mouseClick(port, Qt::LeftButton, {}, markAt);
        QVERIFY(mark->isSelected());
        QTest::keyClick(port, Qt::Key_Delete);
    }
    QVERIFY(canvas->removedTerminalMarks().isEmpty());
    if (wire) {
        QCOMPARE(circuit->nodeOf(spare->elementNode(QStringLiteral("p")))->nodeName(), QStringLiteral("NB"));
        QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Wire"));
    } else {
        QCOMPARE(deck(circuit), deckBefore);
        QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Update blk.subckt"));
    }
}

void tst_EntryUpdate::projectOpenedLater_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Values>("values");
    // Terminal -> the node it is on once opened.
    QTest::addColumn<Values>("nodes");
    // The project's output variable VB (of the block's Vb) -> the block's
    // variable it names once opened.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QStringList>("report");
    const QList<Output> vb = {{"Vb", 1}};
    const Values both = {{"a", "NA"}, {"b", "NB"}};
    QTest::newRow("unchanged") << blockEntry(baseTerminals, baseParameters, false, vb)
                               << Values{{"Ra", "5k"}, {"Rb", "7k"}} << both << "Vb" << QStringList();
    QTest::newRow("terminal, parameter and output variable removed")
        << blockEntry({{"a", 0, "R0_p"}}, {{"Ra", 0, "R", "1k"}}) << Values{{"Ra", "5k"}} << Values{{"a", "NA"}}
        << "Vb"
        << QStringList{"#0 (blk.subckt, project file): terminal b removed (was on NB); parameter Rb removed; "
                       "output variable Vb removed (was VB)"};
    // Renamed when the entry was updated: the entry's file keeps the former
    // names, so the project finds what it named.
    QTest::newRow("terminal, parameter and output variable renamed")
        << blockEntry({{"a", 0, "R0_p"}, {"bb", 1, "R1_n"}}, {{"Ra", 0, "R", "1k"}, {"Rload", 1, "R", "2k"}}, false,
                      {{"Vload", 1}})
        << Values{{"Ra", "5k"}, {"Rload", "7k"}} << Values{{"a", "NA"}, {"bb", "NB"}} << "Vload" << QStringList();
    QTest::newRow("parameters grouped")
        << blockEntry(baseTerminals, {{"Ra", 0, "R", "1k", 2}, {"Rb", 1, "R", "2k", 2}}, false, vb)
        << Values{{"Ra", "7k"}, {"Rb", "7k"}} << both << "Vb" << QStringList();
}

// A project saved before the entry changed is built from the entry as it is
// now; what it names that the entry no longer has is told, not dropped.
void tst_EntryUpdate::projectOpenedLater()
{
    QFETCH(QString, entry);
    QFETCH(Values, values);
    QFETCH(Values, nodes);
    QFETCH(QString, variable);
    QFETCH(QStringList, report);

    writeFile(libraryPath(QStringLiteral("blk.subckt")), blockEntry(baseTerminals, baseParameters, false, {{"Vb", 1}}));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    ICircuitElement *block = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    joinToLoad(circuit, block, load);
    setParameter(block, QStringLiteral("Ra"), QStringLiteral("5k"));
    setParameter(block, QStringLiteral("Rb"), QStringLiteral("7k"));
    QVERIFY(circuit->addOutputVariable(QStringLiteral("VB"), block, QStringLiteral("Vb"), false));
    const QString project = QDir(libraryDirectory()).filePath(QStringLiteral("../saved.vmproj"));
    QVERIFY(HostProjectFile::write(circuit, service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0"), project));
    circuit->clear();

    writeFile(libraryPath(QStringLiteral("blk.subckt")), entry);
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    const QStringList told = HostProjectFile::apply(HostProjectFile::read(project), circuit,
                                                    service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0"));
    QCOMPARE(circuit->elementCount(), 2);
    ICircuitElement *opened = circuit->element(0);
    QCOMPARE(told, report.replaceInStrings(QStringLiteral("#0"), opened->caption()));
    QCOMPARE(parameterValues(opened), values);
    QCOMPARE(opened->elementNodeNames(), QStringList(nodes.keys()));
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        ICircuitNode *node = circuit->nodeOf(opened->elementNode(it.key()));
        QVERIFY2(node, qPrintable(it.key()));
        QCOMPARE(node->nodeName(), it.value());
    }
    // The variable is kept even when its element lost it: saving does not drop what the user named.
    QCOMPARE(circuit->outputVariableCount(), 1);
    QCOMPARE(circuit->outputVariable(0)->elementVariableName(), variable);
    // The node of a terminal gone is kept with what else was on it.
    QCOMPARE(circuit->nodeOf(circuit->element(1)->elementNode(QStringLiteral("n")))->nodeName(),
             QStringLiteral("NB"));
}

void tst_EntryUpdate::nestedEntryRenamed_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("change");
    // Vector names the rename changes: before -> after.
    QTest::addColumn<Values>("vectors");
    QTest::newRow("terminal in renamed vin")
        << R"(ElementNodeName="in" ElementNodeOriginalName="resistor$2_p")"
        << R"(ElementNodeName="vin" ElementNodeOriginalName="resistor$2_p")" << "terminal in renamed to vin"
        << Values();
    QTest::newRow("parameter R renamed Rser") << R"(Name="R" OriginalName="resistor$2_R")"
                                              << R"(Name="Rser" OriginalName="resistor$2_R")"
                                              << "parameter R renamed to Rser" << Values();
    QTest::newRow("output variable Vout renamed Vc")
        << R"(Name="Vout" OriginalName="capacitor$0_v")" << R"(Name="Vc" OriginalName="capacitor$0_v")"
        << "output variable Vout renamed to Vc" << Values{{"X2.Vout", "X2.Vc"}, {"X3.Vout", "X3.Vc"}};
}

// The example project holds rc_lowpass placed (X2, X3) and nested twice in
// nested_rc_filter (X4). After an update that renames a part of rc_lowpass,
// the circuit in memory, the project saved and opened again, and a new
// nested_rc_filter placed give the values worked out by hand; the holder's
// file stays as it was.
void tst_EntryUpdate::nestedEntryRenamed()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, change);
    QFETCH(Values, vectors);

    for (const char *name : {"rc_lowpass.subckt", "nested_rc_filter.subckt", "voltage_divider.subckt"}) {
        const QString path = libraryPath(QLatin1String(name));
        QFile::remove(path);
        QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + QLatin1String(name), path));
        CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    }
    const QByteArray holderFile = fileBytes(libraryPath(QStringLiteral("nested_rc_filter.subckt")));
    QVERIFY(project->openProject(QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj")));
    QVERIFY(project->loadReport().isEmpty());
    QMap<QString, double> expected = DemoExpected::values();
    QCOMPARE(expected.size(), 6);
    QCOMPARE(DemoExpected::differences(simulated(circuit), expected), QString());

    QString text = QString::fromUtf8(fileBytes(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt")));
    QCOMPARE(text.count(from), 1);
    text.replace(from, to);
    auto *notifier = CSubCircuitComponent::instance()->findChild<CSubCircuitUpdateNotifier *>(
        QStringLiteral("entryUpdates"));
    QSignalSpy updated(notifier, &CSubCircuitUpdateNotifier::entryUpdated);
    writeFile(libraryPath(QStringLiteral("rc_lowpass.subckt")), text);
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("rc_lowpass.subckt")));
    QCOMPARE(updated.count(), 1);
    auto *update = qobject_cast<CSubCircuitUpdate *>(updated.first().first().value<QObject *>());
    QVERIFY(update);
    // X2, X3 and the two inside X4.
    QCOMPARE(update->reports().size(), 4);
    for (const CSubCircuitUpdate::ElementReport &report : update->reports())
        QCOMPARE(report.changes, QStringList{change});
    for (auto it = vectors.cbegin(); it != vectors.cend(); ++it)
        expected.insert(it.value(), expected.take(it.key()));

    QCOMPARE(DemoExpected::differences(simulated(circuit), expected), QString());
    const QString saved = QDir(libraryDirectory()).filePath(QStringLiteral("../renamed.vmproj"));
    QVERIFY(project->saveProjectAs(saved));
    QVERIFY(project->openProject(saved));
    QCOMPARE(project->loadReport(), QStringList());
    QCOMPARE(DemoExpected::differences(simulated(circuit), expected), QString());
    // The holder was not rewritten: its file still names what rc_lowpass had.
    QCOMPARE(fileBytes(libraryPath(QStringLiteral("nested_rc_filter.subckt"))), holderFile);

    // A new holder placed beside X4, joined and set alike, gives X4's values.
    ICircuitElement *fresh = circuit->placeElement(QStringLiteral("nested_rc_filter.subckt"));
    QVERIFY(fresh);
    circuit->connectTerminal(fresh->elementNode(QStringLiteral("in")), QStringLiteral("in"));
    circuit->connectTerminal(fresh->elementNode(QStringLiteral("gnd")), QStringLiteral("gnd"));
    circuit->connectTerminal(fresh->elementNode(QStringLiteral("out")), QStringLiteral("nf2"));
    setParameter(fresh, QStringLiteral("R1"), QStringLiteral("500"));
    expected.insert(fresh->caption() + QStringLiteral(".Vmid"), expected.value(QStringLiteral("X4.Vmid")));
    expected.insert(fresh->caption() + QStringLiteral(".Vout"), expected.value(QStringLiteral("X4.Vout")));
    QCOMPARE(DemoExpected::differences(simulated(circuit), expected), QString());
}

// Undo takes the update back in the circuit, not in the file, and says so;
// the project saved then names the former terminal, which opened again is
// found under its name now: the same circuit.
void tst_EntryUpdate::renameUndoneThenSaved()
{
    ICircuitElement *block = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(block && load);
    joinToLoad(circuit, block, load);
    setParameter(block, QStringLiteral("Rb"), QStringLiteral("7k"));
    document->commit(QStringLiteral("Build"));
    const QString deckBefore = deck(circuit);
    writeFile(libraryPath(QStringLiteral("blk.subckt")),
              blockEntry({{"a", 0, "R0_p"}, {"bb", 1, "R1_n"}}, {{"Ra", 0, "R", "1k"}, {"Rload", 1, "R", "2k"}}));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    trigger("actionUndo");
    QCOMPARE(block->elementNodeNames(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    const QStringList told = window->entryUpdateReporter()->lastSummary();
    QVERIFY2(!told.isEmpty() && told.constFirst().contains(QStringLiteral("file stays as edited")),
             qPrintable(told.join(QLatin1Char('\n'))));
    QCOMPARE(deck(circuit), deckBefore);
    // The hierarchical deck is written from the entry's file, which the
    // elements brought back no longer are: refused, never another circuit.
    HostSimulation hierarchical(circuit);
    hierarchical.setDeckForm(HostDeckWriter::Form::Hierarchical);
    QVERIFY(!hierarchical.start(HostAnalysis::operatingPoint()));
    QVERIFY2(hierarchical.errorString().contains(QStringLiteral("differs from its entry's file")),
             qPrintable(hierarchical.errorString()));

    const QString caption = block->caption();
    const QString saved = QDir(libraryDirectory()).filePath(QStringLiteral("../undone.vmproj"));
    QVERIFY(project->saveProjectAs(saved));
    QVERIFY(project->openProject(saved));
    QCOMPARE(project->loadReport(), QStringList());
    ICircuitElement *opened = circuit->elementByCaption(caption);
    QVERIFY(opened);
    QCOMPARE(circuit->nodeOf(opened->elementNode(QStringLiteral("bb")))->nodeName(), QStringLiteral("NB"));
    QCOMPARE(parameterValues(opened), (Values{{"Ra", "1k"}, {"Rload", "7k"}}));
    QCOMPARE(normalized(deck(circuit)), normalized(deckBefore));
}

void tst_EntryUpdate::holderKeepsNestedValues_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Values>("values");
    QTest::newRow("unchanged") << blockEntry(baseTerminals, baseParameters) << Values{{"Ra", "5k"}, {"Rb", "7k"}};
    QTest::newRow("parameter renamed")
        << blockEntry(baseTerminals, {{"Ra", 0, "R", "1k"}, {"Rload", 1, "R", "2k"}})
        << Values{{"Ra", "5k"}, {"Rload", "7k"}};
    // The former name is the renamed one's only while no parameter has it.
    QTest::newRow("parameter renamed, its name given to another")
        << blockEntry(baseTerminals, {{"Ra", 0, "R", "1k"}, {"Rload", 1, "R", "2k"}, {"Rb", 1, "TC1", "3"}})
        << Values{{"Ra", "5k"}, {"Rload", "2k"}, {"Rb", "7k"}};
}

// A holder's file keeps values of its nested block that it does not expose
// (Rb 7k); after the block's entry renamed the parameter, a new holder
// gives it to the parameter under its name now.
void tst_EntryUpdate::holderKeepsNestedValues()
{
    QFETCH(QString, entry);
    QFETCH(Values, values);
    QString holder = outerEntry();
    holder.replace(QStringLiteral("<Element ID=\"0\" ElementType=\"blk.subckt\" ModelName=\"\"/>"),
                   QStringLiteral("<Element ID=\"0\" ElementType=\"blk.subckt\" ModelName=\"\">"
                                  "<EditableProperty Group=\"rparams\" Name=\"Ra\" Value=\"3k\"/>"
                                  "<EditableProperty Group=\"rparams\" Name=\"Rb\" Value=\"7k\"/></Element>"));
    writeFile(libraryPath(QStringLiteral("outer.subckt")), holder);
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("outer.subckt")));
    // Read whole before it changes, as a placement reads it.
    QVERIFY(circuit->placeElement(QStringLiteral("blk.subckt")));
    circuit->clear();
    writeFile(libraryPath(QStringLiteral("blk.subckt")), entry);
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    ICircuitElement *outer = circuit->placeElement(QStringLiteral("outer.subckt"));
    QVERIFY(outer);
    setParameter(outer, QStringLiteral("Rx"), QStringLiteral("5k"));
    QCOMPARE(parameterValues(subCircuitOf(outer)->elementByUniqueId(0)), values);
}

// Inside outer, the holder's terminal p is bound to the block's a. An update
// takes a away and adds a terminal named p: the holder's p is bound to
// nothing now, and a node given to it goes nowhere, least of all to the
// block's new p by its name.
void tst_EntryUpdate::droppedBindingJoinsNothing()
{
    ICircuitElement *outer = circuit->placeElement(QStringLiteral("outer.subckt"));
    QVERIFY(outer);
    ICircuitElement *block = subCircuitOf(outer)->elementByUniqueId(0);
    QVERIFY(block);
    writeFile(libraryPath(QStringLiteral("blk.subckt")),
              blockEntry({{"p", 0, "R0_n"}, {"b", 1, "R1_n"}}, baseParameters));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    QCOMPARE(block->elementNodeNames(), QStringList({QStringLiteral("p"), QStringLiteral("b")}));
    const QString inside = recordedNode(block, QStringLiteral("p"));
    circuit->connectTerminal(outer->elementNode(QStringLiteral("p")), QStringLiteral("NX"));
    QCOMPARE(recordedNode(block, QStringLiteral("p")), inside);
    QVERIFY(!deck(circuit).contains(QStringLiteral("NX")));
}

// An update undone brings the former version's elements back to the block
// placed before it; a block placed after it is made from the file as it is
// now. In one deck each is named inside as its own version of the file
// names its net (M, then K), however alike the two are.
void tst_EntryUpdate::holdersOfTwoVersionsNamedByTheirOwn()
{
    ICircuitElement *before = circuit->placeElement(QStringLiteral("blk.subckt"));
    QVERIFY(before);
    document->commit(QStringLiteral("Build"));
    QString renamed = blockEntry(baseTerminals, baseParameters);
    renamed.replace(QStringLiteral("<Node Name=\"M\">"), QStringLiteral("<Node Name=\"K\">"));
    writeFile(libraryPath(QStringLiteral("blk.subckt")), renamed);
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Update blk.subckt"));
    trigger("actionUndo");
    ICircuitElement *after = circuit->placeElement(QStringLiteral("blk.subckt"));
    QVERIFY(after);
    // Each block's own inside net, by the prefix the deck gives its elements.
    const QString text = deck(circuit);
    const auto insideNet = [&text](ICircuitElement *block) {
        static const QRegularExpression line(QStringLiteral("^R(\\S+)\\.\\S+ (\\S+) (\\S+) "),
                                             QRegularExpression::MultilineOption);
        QSet<QString> nets;
        for (auto it = line.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1).compare(block->caption().replace(QLatin1Char('$'), QLatin1Char('_')), Qt::CaseInsensitive) != 0)
                continue;
            for (const QString &node : {m.captured(2), m.captured(3)}) {
                if (node.startsWith(m.captured(1) + QLatin1Char('.')))
                    nets.insert(node.mid(m.captured(1).size() + 1));
            }
        }
        return QStringList(nets.cbegin(), nets.cend());
    };
    // Its open terminals' nets are inside too; the joint of its two resistors is the file's.
    const QStringList first = insideNet(before), second = insideNet(after);
    QVERIFY2(first.contains(QStringLiteral("M")) && !first.contains(QStringLiteral("K")), qPrintable(text));
    QVERIFY2(second.contains(QStringLiteral("K")) && !second.contains(QStringLiteral("M")), qPrintable(text));
}

// The file as it is now binds both terminals to the joint M, b through a
// capacitor the former version had not: the block made from it joins what
// is drawn to a and b, the block an undone update brought back (no
// capacitor, so b bound to nothing) joins nothing, whichever the deck
// meets first.
void tst_EntryUpdate::holdersOfTwoVersionsJoinedByTheirOwn()
{
    ICircuitElement *before = circuit->placeElement(QStringLiteral("blk.subckt"));
    QVERIFY(before);
    document->commit(QStringLiteral("Build"));
    writeFile(libraryPath(QStringLiteral("blk.subckt")),
              blockEntry({{"a", 0, "R0_n"}, {"b", 2, "C2_p"}}, baseParameters, true));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    QCOMPARE(document->undoStack()->undoText(), QStringLiteral("Update blk.subckt"));
    trigger("actionUndo");
    QCOMPARE(subCircuitOf(before)->elementCount(), 2);
    ICircuitElement *after = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(after && load);
    QCOMPARE(subCircuitOf(after)->elementCount(), 3);
    joinToLoad(circuit, after, load);
    const QString text = deck(circuit);
    QVERIFY2(text.contains(QStringLiteral("NA")) != text.contains(QStringLiteral("NB")), qPrintable(text));
}

// A holder exposes a parameter of a nested block whose parameters share a
// group: its value reaches every member.
void tst_EntryUpdate::holderReachesGroupedParameter()
{
    writeFile(libraryPath(QStringLiteral("blk.subckt")),
              blockEntry(baseTerminals, {{"Ra", 0, "R", "1k", 3}, {"Rb", 1, "R", "1k", 3}}));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    ICircuitElement *outer = circuit->placeElement(QStringLiteral("outer.subckt"));
    QVERIFY(outer);
    ICircuitElement *block = subCircuitOf(outer)->elementByUniqueId(0);
    setParameter(outer, QStringLiteral("Rx"), QStringLiteral("9k"));
    QCOMPARE(parameterValues(block), (Values{{"Ra", "9k"}, {"Rb", "9k"}}));
    // Both internal resistors, and the outer entry's own 1k.
    static const QRegularExpression resistorValues(QStringLiteral("^R\\S+ \\S+ \\S+ (\\S+)$"),
                                                   QRegularExpression::MultilineOption);
    QStringList written;
    for (auto it = resistorValues.globalMatch(deck(circuit)); it.hasNext();)
        written.append(it.next().captured(1));
    written.sort();
    QCOMPARE(written, QStringList({QStringLiteral("1000"), QStringLiteral("9000"), QStringLiteral("9000")}));
}

// An update takes away the block's parameter that the holder's Rx is bound
// to; undone, Rx reaches it again.
void tst_EntryUpdate::undoRebindsHolderParameter()
{
    ICircuitElement *outer = circuit->placeElement(QStringLiteral("outer.subckt"));
    QVERIFY(outer);
    ICircuitElement *block = subCircuitOf(outer)->elementByUniqueId(0);
    document->commit(QStringLiteral("Build"));
    writeFile(libraryPath(QStringLiteral("blk.subckt")), blockEntry(baseTerminals, {{"Rb", 1, "R", "2k"}}));
    CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
    QCOMPARE(parameterValues(block), (Values{{"Rb", "2k"}}));
    trigger("actionUndo");
    QCOMPARE(parameterValues(block).value(QStringLiteral("Ra")), QStringLiteral("1k"));
    setParameter(outer, QStringLiteral("Rx"), QStringLiteral("9k"));
    QCOMPARE(parameterValues(block).value(QStringLiteral("Ra")), QStringLiteral("9k"));
}

void tst_EntryUpdate::renamedOverSeveralUpdates_data()
{
    // The names terminal b (bound to R1_n) has in successive versions.
    QTest::addColumn<QStringList>("names");
    // The terminal that the project's b is opened as; empty: none.
    QTest::addColumn<QString>("found");
    QTest::newRow("renamed twice") << QStringList{"bb", "b2"} << "b2";
    QTest::newRow("renamed back") << QStringList{"bb", "b"} << "b";
    QTest::newRow("renamed, then its name given to a new terminal")
        << QStringList{"bb", "bb+b"} << "b";
    QTest::newRow("renamed, then removed") << QStringList{"bb", ""} << "";
}

// A project saved before a chain of updates opened after them: each
// version's file carries the former names of the one before, so the
// project's b is found under its latest name; a name in use is that
// terminal's own.
void tst_EntryUpdate::renamedOverSeveralUpdates()
{
    QFETCH(QStringList, names);
    QFETCH(QString, found);
    ICircuitElement *block = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    joinToLoad(circuit, block, load);
    const QString saved = QDir(libraryDirectory()).filePath(QStringLiteral("../chain.vmproj"));
    QVERIFY(project->saveProjectAs(saved));
    project->newProject();
    for (const QString &name : names) {
        QList<Terminal> terminals = {{"a", 0, "R0_p"}};
        if (name.endsWith(QLatin1String("+b"))) {
            terminals.append({name.chopped(2), 1, "R1_n"});
            terminals.append({"b", 1, "R1_p"});
        } else if (!name.isEmpty()) {
            terminals.append({name, 1, "R1_n"});
        }
        writeFile(libraryPath(QStringLiteral("blk.subckt")), blockEntry(terminals, baseParameters));
        CSubCircuitComponent::instance()->registerSubCircuitFile(libraryPath(QStringLiteral("blk.subckt")));
        qDebug() << "DBG" << fileBytes(libraryPath(QStringLiteral("blk.subckt"))).mid(500, 700);
    }
    qDebug() << "DBG2" << project->loadReport();
    QVERIFY(project->openProject(saved));
    ICircuitElement *opened = circuit->element(0);
    QCOMPARE(opened->elementDesc()->elementTypeName(), QStringLiteral("blk.subckt"));
    ICircuitNode *nb = circuit->findNodes(QStringLiteral("NB")).value(0);
    QVERIFY(nb);
    QStringList onNb;
    for (int k = 0; k < nb->elementNodeCount(); ++k) {
        if (nb->elementNode(k)->element() == opened)
            onNb.append(nb->elementNode(k)->nodeName());
    }
    QCOMPARE(onNb, found.isEmpty() ? QStringList() : QStringList{found});
    QCOMPARE(project->loadReport().isEmpty(), !found.isEmpty());
}

void tst_EntryUpdate::terminalInOtherCase_data()
{
    QTest::addColumn<bool>("joined");
    QTest::addColumn<QString>("told");
    QTest::newRow("on a node") << true << "#0 (blk.subckt, project file): terminal B not found (the entry has b) (was on NB)";
    QTest::newRow("on no node") << false << "#0 (blk.subckt, project file): terminal B not found (the entry has b)";
}

// A project written elsewhere names the block's terminal b as B: names are
// matched in their case, and the one the project names is told of.
void tst_EntryUpdate::terminalInOtherCase()
{
    QFETCH(bool, joined);
    QFETCH(QString, told);
    ICircuitElement *block = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    joinToLoad(circuit, block, load);
    if (!joined)
        circuit->connectTerminal(block->elementNode(QStringLiteral("b")), QString());
    QDomDocument doc = HostProjectFile::toDocument(circuit, service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0"));
    QString text = doc.toString();
    const int renamed = int(text.count(QStringLiteral("Name=\"b\""))) ;
    QCOMPARE(renamed, joined ? 2 : 1);
    text.replace(QStringLiteral("Name=\"b\""), QStringLiteral("Name=\"B\""));
    QVERIFY(doc.setContent(text));
    circuit->clear();
    const QStringList report = HostProjectFile::apply(doc, circuit,
                                                      service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0"));
    QCOMPARE(report, QStringList{told.replace(QStringLiteral("#0"), circuit->element(0)->caption())});
}

void tst_EntryUpdate::captionsFromFile_data()
{
    QTest::addColumn<bool>("setAside");
    QTest::newRow("opened over another") << false;
    QTest::newRow("another set aside") << true;
}

// A project opened after another in the same run keeps the captions its
// file gives.
void tst_EntryUpdate::captionsFromFile()
{
    QFETCH(bool, setAside);
    ICircuitElement *block = circuit->placeElement(QStringLiteral("blk.subckt"));
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    joinToLoad(circuit, block, load);
    const QStringList captions = {block->caption(), load->caption()};
    const QString first = QDir(libraryDirectory()).filePath(QStringLiteral("../first.vmproj"));
    QVERIFY(project->saveProjectAs(first));
    ICircuitElement *other = circuit->placeElement(QStringLiteral("blk.subckt"));
    const QString second = QDir(libraryDirectory()).filePath(QStringLiteral("../second.vmproj"));
    QVERIFY(project->saveProjectAs(second));
    const QString otherCaption = other->caption();

    for (const QString &file : {first, second, first}) {
        QVERIFY(setAside ? project->loadProject(file) : project->openProject(file));
        QStringList now;
        for (int i = 0; i < circuit->elementCount(); ++i)
            now.append(circuit->element(i)->caption());
        QCOMPARE(now, file == first ? captions : captions + QStringList{otherCaption});
    }
}

QTEST_MAIN(tst_EntryUpdate)
#include "tst_entryupdate.moc"
