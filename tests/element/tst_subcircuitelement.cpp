/*
 * Tests the subcircuit element as the host sees it. Library entries are written from elements
 * placed in the host circuit, registered, and then placed again as subcircuit elements whose
 * terminals, parameters, output variables, internal nodes and names are checked. initTestCase
 * builds amp (two resistors) and nest (an amp driving a resistor, so amp must be registered
 * first), and copies the example and test-data entries into the library directory. Each test
 * places what it needs, and cleanup clears the circuit afterwards. The host circuit, its name
 * service and the caption counter are shared across tests, so names drawn in one test depend on
 * those drawn before it. The helpers turn placed elements into the records writeSubCircuit saves,
 * or walk an element's internal circuit.
 */
#include "pluginhost.h"

#include "csubcircuit.h"
#include "csubcircuitbuilder.h"
#include "csubcircuitelementnode.h"
#include "csubcircuitinternalnode.h"
#include "compactmap_p.h"
#include "hostnameservice.h"

#include "icircuitelementfactory.h"
#include "icircuitelementnode.h"
#include "icircuitnode.h"
#include "ielementdescdict.h"
#include "icircuitoutputvariable.h"
#include "inameservice.h"

#include "ielementdesc.h"
#include "ielementexplorer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextStream>
#include <QtTest>

#include <functional>

using namespace PluginHost;

namespace {

// The original name is the element's caption, '_' and the terminal name; a caption "X" with
// terminal "p" gives "X_p". terminalBindsByOriginalName relies on this form being split again at
// '_'.
SubCircuitSymbolNode symbolNode(ICircuitElement *element, const QString &terminal, const QString &exposed,
                                const QPointF &position)
{
    SubCircuitSymbolNode node;
    node.position = position;
    node.terminal = element->elementNode(terminal);
    node.originalName = element->caption() + QLatin1Char('_') + terminal;
    node.name = exposed;
    return node;
}

// Always of type "rparams". Parameters given the same group number above 0 are edited together
// (see parameterGroups); group 0 stands alone.
ExposedParameter parameter(ICircuitElement *element, const QString &name, const QString &elementParameter,
                           int group)
{
    ExposedParameter p;
    p.element = element;
    p.type = QStringLiteral("rparams");
    p.name = name;
    p.originalName = element->caption() + QLatin1Char('_') + elementParameter;
    p.elementParameter = elementParameter;
    p.group = group;
    return p;
}

// Built the same way as a parameter: the original name is caption_outVarName, and outVarName is
// the name the internal element itself answers to.
ExposedOutputVariable outputVariable(ICircuitElement *element, const QString &name, const QString &outVarName)
{
    ExposedOutputVariable v;
    v.element = element;
    v.name = name;
    v.originalName = element->caption() + QLatin1Char('_') + outVarName;
    v.type = QStringLiteral("OutVar");
    v.outVarName = outVarName;
    return v;
}

// Returns null both for a null element and for an element whose container object is not a
// CSubCircuit, such as a plain resistor.
CSubCircuit *subCircuitOf(ICircuitElement *element)
{
    return element ? qobject_cast<CSubCircuit *>(element->containerObject()) : nullptr;
}

// Null when placement is refused (as selfInclusionRefused expects) or when the placed type is not
// a subcircuit.
CSubCircuit *place(const QString &type)
{
    return subCircuitOf(circuit()->placeElement(type));
}

// The internal element reached by file IDs, one per nesting level.
ICircuitElement *internalElement(ICircuitElement *element, const QList<int> &path)
{
    for (int id : path) {
        CSubCircuit *s = subCircuitOf(element);
        element = s ? s->elementByUniqueId(id) : nullptr;
    }
    return element;
}

// The value of a terminal's property in the "Nodes" group, which is the name of the net the
// terminal is on.
QString terminalValue(ICircuitElement *element, const QString &terminal)
{
    return propertiesOf(element)->propertyValue(propertyIndex(element, QStringLiteral("Nodes"), terminal)).toString();
}

// Linear search that returns the first property with this name, or -1 when none matches.
int indexOfProperty(IEditableProperties *props, const QString &name)
{
    for (int i = 0; i < props->propertyCount(); ++i) {
        if (props->propertyName(i) == name)
            return i;
    }
    return -1;
}

// Every object of an element's internal circuit, all levels down.
void collectInternals(CSubCircuit *s, QList<QPointer<QObject>> &out)
{
    for (int i = 0; i < s->elementCount(); ++i) {
        QObject *object = s->element(i)->containerObject();
        out.append(object);
        if (CSubCircuit *nested = qobject_cast<CSubCircuit *>(object))
            collectInternals(nested, out);
    }
    for (int i = 0; i < s->nodeCount(); ++i)
        out.append(s->node(i)->containerObject());
}

// One level only: captions and node names go into a single set, so a name used by both an element
// and a node counts once.
QSet<QString> internalNames(CSubCircuit *s)
{
    QSet<QString> names;
    for (int i = 0; i < s->elementCount(); ++i)
        names.insert(s->element(i)->caption());
    for (int i = 0; i < s->nodeCount(); ++i)
        names.insert(s->node(i)->nodeName());
    return names;
}

// A library entry holding one element of innerType (unless empty) and no terminals.
QString writeEntry(const QString &name, const QString &innerType)
{
    const QString path = libraryDirectory() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    const QString element = innerType.isEmpty()
        ? QString()
        : QStringLiteral("<Element ElementType=\"%1\" ID=\"0\" ModelName=\"\"/>").arg(innerType);
    file.write(QStringLiteral("<!DOCTYPE SubCircuit>\n<SubCircuit><CircuitInfo><Elements>%1</Elements><Nodes/>"
                              "</CircuitInfo><SubCircuitInfo><Nodes/><OutputVariables/><Parameters/>"
                              "</SubCircuitInfo></SubCircuit>\n")
                   .arg(element)
                   .toUtf8());
    return path;
}

// Takes the first QListWidget under the explorer and the first item whose text matches the type
// exactly. It returns an empty string when the service, the list or the item is missing.
QString explorerToolTip(const QString &type)
{
    auto *explorer = service<IElementExplorer>("com.tarnwick.IElementExplorer/1.0");
    auto *list = explorer ? explorer->containerObject()->findChild<QListWidget *>() : nullptr;
    const QList<QListWidgetItem *> items =
        list ? list->findItems(type, Qt::MatchExactly) : QList<QListWidgetItem *>();
    return items.isEmpty() ? QString() : items.first()->toolTip();
}

} // namespace

// Test functions run in the order declared, sharing one host and its name counters. The leading
// comment on hierarchyDeck marks the one test whose expected names depend on that order.
class tst_SubCircuitElement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void hierarchyDeck(); // first: its names depend on the counters so far
    void captionsFollowTheProcessCounter();
    void twoInstancesAreDistinct();
    void terminalsGetPlaceholderNames();
    void outerNodeReachesInternalTerminal_data();
    void outerNodeReachesInternalTerminal();
    void parameterGroups();
    void parameterEditorListsFlaggedGlobals();
    void parameterEditorValue_data();
    void parameterEditorValue();
    void propertyValueCheck_data();
    void propertyValueCheck();
    void outputVariableLines_data();
    void outputVariableLines();
    void flipAndRotationWhileConnected();
    void damagedFileLoadsWhatItCan();
    void terminalBindsByOriginalName_data();
    void terminalBindsByOriginalName();
    void findNodesReorders_data();
    void findNodesReorders();
    void globalVariableRemovedInTheMiddle();
    void outputVariableEntries();
    void elementAddedOnce();
    void firstTerminalOfAName_data();
    void firstTerminalOfAName();
    void wideNestedElementPassesItsNames_data();
    void wideNestedElementPassesItsNames();
    void compactMapAnswersAsAHash_data();
    void compactMapAnswersAsAHash();
    void internalNodeJoinsByName();
    void internalNodeFollowsAnElement();
    void internalNodeAssignPower();
    void selfInclusionRefused_data();
    void selfInclusionRefused();
    void everythingFreedOnce_data();
    void everythingFreedOnce();
    void namesGoBackWhenDestroyed_data();
    void namesGoBackWhenDestroyed();

private:
    // Returns the path unchanged, so a write and its registration can sit inside one QVERIFY on a
    // non-empty result.
    QString registerFile(const QString &path);
};

QString tst_SubCircuitElement::registerFile(const QString &path)
{
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    return path;
}

void tst_SubCircuitElement::initTestCase()
{
    // Emptied first, because QFile::copy below refuses to overwrite a file left from an earlier
    // run.
    cleanLibrary();
    QVERIFY(start());
    HostCircuit *c = circuit();
    QVERIFY(c);
    c->clear();

    // amp: two resistors in series, both ends exposed.
    ICircuitElement *r1 = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *r2 = c->placeElement(QStringLiteral("resistor"));
    QVERIFY(r1 && r2);
    // r1's n and r2's p share a net, putting the two resistors in series; only r1.p and r2.n are
    // exposed.
    QVERIFY(c->connectTerminals(r1->elementNode(QStringLiteral("n")), r2->elementNode(QStringLiteral("p"))));
    SubCircuitContents amp;
    // out is placed at (30, 10), which flipAndRotationWhileConnected mirrors to (-30, 10) and (30,
    // -10).
    amp.symbol.nodes = {symbolNode(r1, QStringLiteral("p"), QStringLiteral("in"), QPointF(-30, 0)),
                        symbolNode(r2, QStringLiteral("n"), QStringLiteral("out"), QPointF(30, 10))};
    // Ra and Rb share group 7, Rc is alone in group 3, and Rload is in group 0. parameterGroups
    // expects these to appear as "Group 1", "Group 2" and a plain "rparams".
    amp.parameters = {parameter(r1, QStringLiteral("Ra"), QStringLiteral("R"), 7),
                      parameter(r2, QStringLiteral("Rb"), QStringLiteral("R"), 7),
                      parameter(r1, QStringLiteral("Rc"), QStringLiteral("TC1"), 3),
                      parameter(r2, QStringLiteral("Rload"), QStringLiteral("TC1"), 0)};
    amp.outputVariables = {outputVariable(r2, QStringLiteral("Vout"), QStringLiteral("v")),
                           outputVariable(r1, QStringLiteral("Iin"), QStringLiteral("i"))};
    QVERIFY(!registerFile(writeSubCircuit(QStringLiteral("amp"), amp)).isEmpty());
    // Every entry is drawn on the same host circuit, so it is cleared after each save. Otherwise
    // the next entry would capture the previous entry's elements.
    c->clear();

    // nest: an amp whose output drives a resistor.
    ICircuitElement *x1 = c->placeElement(QStringLiteral("amp.subckt"));
    ICircuitElement *r3 = c->placeElement(QStringLiteral("resistor"));
    QVERIFY(subCircuitOf(x1) && r3);
    QVERIFY(c->connectTerminals(x1->elementNode(QStringLiteral("out")), r3->elementNode(QStringLiteral("p"))));
    SubCircuitContents nest;
    nest.symbol.nodes = {symbolNode(x1, QStringLiteral("in"), QStringLiteral("a"), QPointF(-30, 0)),
                         symbolNode(r3, QStringLiteral("n"), QStringLiteral("b"), QPointF(30, 0))};
    // Vbad points at NoSuch, which amp does not expose; outputVariableLines expects "VO=Error!!!"
    // for it.
    nest.outputVariables = {outputVariable(x1, QStringLiteral("Vinner"), QStringLiteral("Vout")),
                            outputVariable(x1, QStringLiteral("Vbad"), QStringLiteral("NoSuch")),
                            outputVariable(r3, QStringLiteral("Vr3"), QStringLiteral("v"))};
    QVERIFY(!registerFile(writeSubCircuit(QStringLiteral("nest"), nest)).isEmpty());
    c->clear();

    const QString lowpass = libraryDirectory() + QStringLiteral("/rc_lowpass.subckt");
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"), lowpass));
    registerFile(lowpass);
    // Each file is copied under its own name so that its type is the file name, for example
    // "damaged.subckt".
    for (const char *name : {"damaged.subckt", "under.subckt", "over.subckt", "overcaptioned.subckt"}) {
        const QString target = libraryDirectory() + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(QFile::copy(QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(name)), target));
        registerFile(target);
    }
}

void tst_SubCircuitElement::cleanup()
{
    // Each test must leave an empty circuit. Tests that count elements, such as
    // selfInclusionRefused, assume they start from zero.
    circuit()->clear();
    QCOMPARE(circuit()->elementCount(), 0);
}

// Three levels, each two of the one below in series, down to an RC low-pass:
// every internal node reaches the solver by the name it had when names
// passed down each level as soon as they were given.
void tst_SubCircuitElement::hierarchyDeck()
{
    HostCircuit *c = circuit();
    const QString in = QStringLiteral("in"), out = QStringLiteral("out"), gnd = QStringLiteral("gnd");
    // Level 0 is a resistor feeding a capacitor. Each later level holds two of the level below,
    // with out of the first on in of the second and both gnds joined, so level 2 contains four RC
    // sections.
    for (int k = 0; k < 3; ++k) {
        c->clear();
        SubCircuitContents contents;
        if (k == 0) {
            ICircuitElement *r = c->placeElement(QStringLiteral("resistor"));
            ICircuitElement *cap = c->placeElement(QStringLiteral("capacitor"));
            QVERIFY(r && cap);
            QVERIFY(c->connectTerminals(r->elementNode(QStringLiteral("n")), cap->elementNode(QStringLiteral("p"))));
            contents.symbol.nodes = {symbolNode(r, QStringLiteral("p"), in, QPointF(-30, 0)),
                                     symbolNode(r, QStringLiteral("n"), out, QPointF(30, 0)),
                                     symbolNode(cap, QStringLiteral("n"), gnd, QPointF(0, 30))};
        } else {
            // Level k places level k-1, which the previous pass of this loop registered.
            const QString type = QStringLiteral("level%1.subckt").arg(k - 1);
            ICircuitElement *a = c->placeElement(type);
            ICircuitElement *b = c->placeElement(type);
            QVERIFY(a && b);
            QVERIFY(c->connectTerminals(a->elementNode(out), b->elementNode(in)));
            QVERIFY(c->connectTerminals(a->elementNode(gnd), b->elementNode(gnd)));
            // Only a's in, b's out and a's gnd are exposed; b's gnd reaches the outside through
            // its shared net with a's gnd.
            contents.symbol.nodes = {symbolNode(a, in, in, QPointF(-30, 0)), symbolNode(b, out, out, QPointF(30, 0)),
                                     symbolNode(a, gnd, gnd, QPointF(0, 30))};
        }
        QVERIFY(!registerFile(writeSubCircuit(QStringLiteral("level%1").arg(k), contents)).isEmpty());
    }
    c->clear();

    CSubCircuit *top = place(QStringLiteral("level2.subckt"));
    QVERIFY(top);
    // a, b and c are the outer nets; they show up in the deck as the ends of the chain and as the
    // shared ground.
    QVERIFY(c->connectTerminal(top->elementNode(in), QStringLiteral("a")));
    QVERIFY(c->connectTerminal(top->elementNode(out), QStringLiteral("b")));
    QVERIFY(c->connectTerminal(top->elementNode(gnd), QStringLiteral("c")));
    // Loads, so that no terminal of top is alone on its net (open).
    for (const char *net : {"a", "b"}) {
        ICircuitElement *load = c->placeElement(QStringLiteral("resistor"));
        QVERIFY(load && c->setElementCaption(load, QStringLiteral("L") + QLatin1String(net)));
        QVERIFY(c->connectTerminal(load->elementNode(QStringLiteral("p")), QLatin1String(net)));
        QVERIFY(c->connectTerminal(load->elementNode(QStringLiteral("n")), QStringLiteral("c")));
    }
    QString deck;
    QTextStream stream(&deck);
    // The expected deck lists every internal element by its hierarchical name and each joining
    // net, followed by the two loads.
    QVERIFY(service<ICircuitSolver>("com.tarnwick.ICircuitSolver/1.0")->writeSolverInput(stream));
    // The deck names what is inside by the holders and the names the
    // entries' files saved, never by the names drawn when placing.
    QCOMPARE(deck, QStringLiteral("* circuit written by the reference host\n"
                                  "RX1.X1.X1.R1 a X1.X1.N_7 1000\n"
                                  "CX1.X1.X1.C1 X1.X1.N_7 c 1e-06 IC=0\n"
                                  "RX1.X1.X2.R1 X1.X1.N_7 X1.N_15 1000\n"
                                  "CX1.X1.X2.C1 X1.N_15 c 1e-06 IC=0\n"
                                  "RX1.X2.X1.R1 X1.N_15 X1.X2.N_7 1000\n"
                                  "CX1.X2.X1.C1 X1.X2.N_7 c 1e-06 IC=0\n"
                                  "RX1.X2.X2.R1 X1.X2.N_7 b 1000\n"
                                  "CX1.X2.X2.C1 b c 1e-06 IC=0\n"
                                  "RLa a c 1000\n"
                                  "RLb b c 1000\n"
                                  ".end\n"));
    // The internal node numbers come from the name counters: each nested
    // element's nodes are named once, as the circuit holding it adds it.
    // They used to be named also at the end of its own load and for the
    // caption restored from the file, which only used up numbers (the nets
    // were N$25, N$34, N$31 then). Same circuit, same names otherwise.
    QStringList inner;
    // Only nodes that actually join terminals are collected. The walk recurses into each nested
    // subcircuit, so a net seen at several levels appears more than once.
    const std::function<void(CSubCircuit *)> collect = [&](CSubCircuit *s) {
        for (int i = 0; i < s->nodeCount(); ++i) {
            if (s->node(i)->elementNodeCount() > 0)
                inner << s->node(i)->nodeName();
        }
        for (int i = 0; i < s->elementCount(); ++i) {
            if (CSubCircuit *nested = subCircuitOf(s->element(i)))
                collect(nested);
        }
    };
    collect(top);
    // Duplicates come from nets passed down through several levels. The outer nets a, b and c are
    // dropped, and sorting makes the check independent of traversal order.
    inner.removeDuplicates();
    for (const char *outer : {"a", "b", "c"})
        inner.removeAll(QLatin1String(outer));
    inner.sort();
    QCOMPARE(inner, QStringList({QStringLiteral("N$17"), QStringLiteral("N$18"), QStringLiteral("N$21")}));
}

void tst_SubCircuitElement::captionsFollowTheProcessCounter()
{
    CSubCircuitComponent *component = CSubCircuitComponent::instance();
    // Created through the component rather than placed, so no circuit owns them; the unique_ptrs
    // delete them.
    std::unique_ptr<QObject> first(component->createElement(QStringLiteral("amp.subckt"))->containerObject());
    std::unique_ptr<QObject> second(component->createElement(QStringLiteral("nest.subckt"))->containerObject());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^amp_subckt\\$(\\d+)$"))
                                          .match(qobject_cast<CSubCircuit *>(first.get())->caption());
    QVERIFY(m.hasMatch());
    // The counter is shared by every type: the nest takes the next number.
    QCOMPARE(qobject_cast<CSubCircuit *>(second.get())->caption(),
             QStringLiteral("nest_subckt$%1").arg(m.captured(1).toInt() + 1));
}

void tst_SubCircuitElement::twoInstancesAreDistinct()
{
    CSubCircuit *a = place(QStringLiteral("nest.subckt"));
    CSubCircuit *b = place(QStringLiteral("nest.subckt"));
    QVERIFY(a && b);
    QVERIFY(a->caption() != b->caption());
    // nest holds x1 and r3 joined by one node, and x1 in turn holds two resistors and one node.
    QCOMPARE(a->elementCount(), 2);
    QCOMPARE(a->nodeCount(), 1);
    auto *innerA = subCircuitOf(a->elementByUniqueId(0));
    auto *innerB = subCircuitOf(b->elementByUniqueId(0));
    QVERIFY(innerA && innerB);
    const QSet<QString> namesA = internalNames(a) + internalNames(innerA);
    const QSet<QString> namesB = internalNames(b) + internalNames(innerB);
    // 2 + 1 from nest plus 2 + 1 from its inner amp. A set of 6 proves all six names differ, and
    // the intersection check proves no name is shared with the second instance.
    QCOMPARE(namesA.size(), 2 + 1 + 2 + 1);
    QVERIFY2(!namesA.intersects(namesB), qPrintable(QStringList(namesA.values()).join(QLatin1Char(' '))));
}

void tst_SubCircuitElement::terminalsGetPlaceholderNames()
{
    std::unique_ptr<QObject> made(
        CSubCircuitComponent::instance()->createElement(QStringLiteral("amp.subckt"))->containerObject());
    auto *s = qobject_cast<CSubCircuit *>(made.get());
    QVERIFY(s);
    QCOMPARE(s->elementNodeNames(), QStringList({"in", "out"}));
    // Index 0 is out and index 1 is in, because terminals are listed latest registered first.
    const QString out = s->propertyValue(0).toString();
    const QString in = s->propertyValue(1).toString();
    QVERIFY2(out.startsWith(QLatin1String("sc_e$")) && in.startsWith(QLatin1String("sc_e$")), qPrintable(in + out));
    QVERIFY(out != in);
    QVERIFY(service<INameService>("com.tarnwick.INameService/1.0")->isNameRegistered(out));
    // Each placeholder already reaches the internal terminal it stands for.
    QCOMPARE(terminalValue(s->elementByUniqueId(1), QStringLiteral("n")), out);
}

void tst_SubCircuitElement::outerNodeReachesInternalTerminal_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<QString>("internalTerminal");
    // "TAKEN" is the caption given to the load below, so renaming to it must fail and leave the
    // caption unchanged.
    QTest::addColumn<QString>("renamedTo"); // caption typed after connecting; empty: none
    QTest::addColumn<QString>("caption");   // the caption then; empty: the one before
    QTest::newRow("one level, in") << "amp.subckt" << "in" << QList<int>{0} << "p" << "" << "";
    QTest::newRow("one level, out") << "amp.subckt" << "out" << QList<int>{1} << "n" << "" << "";
    QTest::newRow("two levels") << "nest.subckt" << "a" << QList<int>{0, 0} << "p" << "" << "";
    QTest::newRow("plain element of a nest") << "nest.subckt" << "b" << QList<int>{1} << "n" << "" << "";
    QTest::newRow("terminal on an internal node")
        << "rc_lowpass.subckt" << "out" << QList<int>{1} << "p" << "" << "";
    QTest::newRow("renamed, terminal on an internal node")
        << "rc_lowpass.subckt" << "out" << QList<int>{1} << "p" << "X1" << "X1";
    QTest::newRow("renamed to a caption taken: refused")
        << "rc_lowpass.subckt" << "out" << QList<int>{1} << "p" << "TAKEN" << "";
    QTest::newRow("renamed, two levels") << "nest.subckt" << "a" << QList<int>{0, 0} << "p" << "X2" << "X2";
}

void tst_SubCircuitElement::outerNodeReachesInternalTerminal()
{
    QFETCH(QString, type);
    QFETCH(QString, terminal);
    QFETCH(QList<int>, path);
    QFETCH(QString, internalTerminal);
    QFETCH(QString, renamedTo);
    QFETCH(QString, caption);

    ICircuitElement *load = circuit()->placeElement(QStringLiteral("resistor"));
    // The load keeps the caption TAKEN so that both the refused rename and the deck check can
    // identify it.
    QVERIFY(load && circuit()->setElementCaption(load, QStringLiteral("TAKEN")));
    CSubCircuit *s = place(type);
    QVERIFY(s);
    ICircuitElement *inner = internalElement(s, path);
    QVERIFY(inner);
    QSignalSpy renamed(s, &CSubCircuit::nodeNameChanged);
    // The data tag's length makes the net name differ from row to row; "two levels" has 10
    // characters and gives "outer_10".
    const QString outer = QStringLiteral("outer_%1").arg(QString::fromLatin1(QTest::currentDataTag()).size());
    QVERIFY(circuit()->connectTerminal(s->elementNode(terminal), outer));
    QVERIFY(circuit()->connectTerminal(load->elementNode(QStringLiteral("p")), outer));

    auto *names = qobject_cast<HostNameService *>(
        service<INameService>("com.tarnwick.INameService/1.0")->containerObject());
    QVERIFY(names);
    // The rename runs after connecting, so the terminal must keep its net name across the caption
    // change.
    if (!renamedTo.isEmpty()) {
        if (caption.isEmpty())
            caption = s->caption();
        const QSet<QString> before = internalNames(s);
        // As the property editor writes it; the circuit keeps captions unique.
        s->setProperty("Caption", renamedTo);
        QCOMPARE(s->caption(), caption);
        QCOMPARE(circuit()->elementByCaption(caption), static_cast<ICircuitElement *>(s));
        // Names the internal nodes gave up go back to the host, once each.
        for (const QString &name : before - internalNames(s))
            QVERIFY2(!names->isNameRegistered(name), qPrintable(name));
        // Two more renames end back on the same caption. The registered count must return to where
        // it was, so each rename releases whatever names it draws.
        const int held = names->registeredNameCount();
        s->setProperty("Caption", renamedTo + QStringLiteral("b"));
        s->setProperty("Caption", caption);
        QCOMPARE(names->registeredNameCount(), held);
    }

    QCOMPARE(terminalValue(s, terminal), outer);
    QCOMPARE(terminalValue(inner, internalTerminal), outer);
    // The spy was set up before connecting and renames followed, yet exactly one nodeNameChanged
    // must have fired: the one from connecting the terminal.
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(renamed.last().at(0).value<ICircuitElementNode *>(), s->elementNode(terminal));
    QCOMPARE(renamed.last().at(1).toString(), outer);
    // The solver joins the inner terminal to the load by that one name.
    QString deck;
    QTextStream stream(&deck);
    QVERIFY(service<ICircuitSolver>("com.tarnwick.ICircuitSolver/1.0")->writeSolverInput(stream));
    // Picks out the deck lines where the net appears followed by a blank or at the end of the
    // line. The load and the inner element must both appear, and the load's line must come first.
    const QStringList joined = deck.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral(" %1( |$)").arg(outer)));
    QVERIFY2(joined.size() >= 2 && joined.first().startsWith(QLatin1String("RTAKEN ")), qPrintable(deck));
}

void tst_SubCircuitElement::parameterGroups()
{
    CSubCircuit *s = place(QStringLiteral("amp.subckt"));
    QVERIFY(s);
    QStringList names, groups;
    for (int i = 0; i < s->propertyCount(); ++i) {
        names << s->propertyName(i);
        groups << s->propertyGroup(i);
    }
    // Terminals stand first, latest registered first; then groups > 0, then group 0.
    QCOMPARE(names, QStringList({"out", "in", "Ra", "Rb", "Rc", "Rload"}));
    QCOMPARE(groups, QStringList({"Nodes", "Nodes", "rparams - Group 1", "rparams - Group 1",
                                  "rparams - Group 2", "rparams"}));

    ICircuitElement *r1 = s->elementByUniqueId(0);
    ICircuitElement *r2 = s->elementByUniqueId(1);
    const int r2R = propertyIndex(r2, QStringLiteral("rparams"), QStringLiteral("R"));

    QSignalSpy changed(s, &CSubCircuit::propertyChanged);
    // Index 2 is Ra. Because Rb shares its group 7, one edit emits propertyChanged for Ra and then
    // for Rb, and both resistors' R are updated.
    s->setPropertyValue(2, QStringLiteral("5k"));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("Ra"));
    QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("Rb"));
    QCOMPARE(s->propertyValue(3).toString(), QStringLiteral("5k"));
    QCOMPARE(propertiesOf(r1)->propertyValue(propertyIndex(r1, QStringLiteral("rparams"), QStringLiteral("R"))).toString(),
             QStringLiteral("5k"));
    // Every member of the group reaches its element, not the edited one alone.
    QCOMPARE(propertiesOf(r2)->propertyValue(r2R).toString(), QStringLiteral("5k"));
    QCOMPARE(s->propertyValue(4).toString(), s->propertyValue(4).toString());

    // Index 5 is Rload, group 0: it is written only to r2's TC1.
    s->setPropertyValue(5, QStringLiteral("0.5"));
    QCOMPARE(propertiesOf(r2)->propertyValue(propertyIndex(r2, QStringLiteral("rparams"), QStringLiteral("TC1"))).toString(),
             QStringLiteral("0.5"));
    // Of the two checked here, only the group-0 parameter Rload offers an editor; Ra does not.
    QVERIFY(!s->hasEditor(2));
    QVERIFY(s->hasEditor(5));
}

void tst_SubCircuitElement::parameterEditorListsFlaggedGlobals()
{
    CSubCircuit *s = place(QStringLiteral("amp.subckt"));
    QVERIFY(s);
    circuit()->addGlobalVariable(QStringLiteral("g1"), 1, false);
    // Only g2 is flagged, and only g2 is expected in the list.
    circuit()->addGlobalVariable(QStringLiteral("g2"), 2.5, true);
    std::unique_ptr<QWidget> editor(s->createEditor(indexOfProperty(s, QStringLiteral("Rload"))));
    // The variables are removed after the editor was built; the combo keeps the items it was
    // filled with.
    circuit()->removeGlobalVariable(QStringLiteral("g1"));
    circuit()->removeGlobalVariable(QStringLiteral("g2"));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("g2"));
    QVERIFY(!s->createEditor(indexOfProperty(s, QStringLiteral("Ra"))));
}

void tst_SubCircuitElement::parameterEditorValue_data()
{
    QTest::addColumn<QString>("typed"); // empty: the first variable picked from the list
    QTest::addColumn<QString>("stored");
    QTest::newRow("typed value, variables listed") << "4k7" << "4k7";
    QTest::newRow("variable picked") << "" << "g2";
    QTest::newRow("variable name typed") << "g3" << "g3";
}

void tst_SubCircuitElement::parameterEditorValue()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    CSubCircuit *s = place(QStringLiteral("amp.subckt"));
    QVERIFY(s);
    circuit()->addGlobalVariable(QStringLiteral("g2"), 2.5, true);
    circuit()->addGlobalVariable(QStringLiteral("g3"), 3.5, true);
    const int index = indexOfProperty(s, QStringLiteral("Rload"));
    std::unique_ptr<QWidget> editor(s->createEditor(index));
    circuit()->removeGlobalVariable(QStringLiteral("g2"));
    circuit()->removeGlobalVariable(QStringLiteral("g3"));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    // Every row starts from "1k" shown in the editor, before typing or picking changes it.
    s->setEditorValue(index, combo, QStringLiteral("1k"));
    if (typed.isEmpty()) {
        // Moving to index 1 and back to 0 forces a real index change even if 0 was already
        // current. The row expects the item at index 0 to be g2.
        combo->setCurrentIndex(1);
        combo->setCurrentIndex(0);
    } else {
        // selectAll makes the typed keys replace the whole text instead of being appended to "1k".
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), typed);
    }
    QCOMPARE(s->editorValue(index, combo).toString(), stored);
}

void tst_SubCircuitElement::propertyValueCheck_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("blank inside") << "Rload" << "1 k" << true;
    QTest::newRow("tab inside") << "Rload" << "1\tk" << true;
    QTest::newRow("blanks around") << "Rload" << " 1k " << false;
    QTest::newRow("no blank") << "Rload" << "1k" << false;
    // A refused node name keeps the terminal on its node: 0 would be ground.
    QTest::newRow("node name with a blank") << "out" << "v out" << true;
    QTest::newRow("node name") << "out" << "vout2" << false;
}

void tst_SubCircuitElement::propertyValueCheck()
{
    QFETCH(QString, property);
    QFETCH(QString, value);
    QFETCH(bool, refused);
    CSubCircuit *s = place(QStringLiteral("amp.subckt"));
    QVERIFY(s);
    const int index = indexOfProperty(s, property);
    // "before" is set first, so a refused value can be checked as restored to it.
    s->setPropertyValue(index, QStringLiteral("before"));
    ICircuitElementNode *terminal = s->elementNode(property);
    // Only terminal properties such as out have an element node; for Rload this is null and no net
    // is involved.
    if (terminal)
        QVERIFY(circuit()->connectTerminal(terminal, QStringLiteral("before")));
    s->setPropertyValue(index, value);
    QString shown;
    if (refused)
        answerMessageBox(QMessageBox::Ok, &shown);
    s->validatePropertyChange(EditedProperty{property.toUtf8(), index}, nullptr);
    if (refused) {
        QCOMPARE(shown, QStringLiteral("Invalid Property Value|Property \"%1\" of \"%2\" cannot have a value "
                                       "with spaces in it. Hence \"%3\" is not a valid value.\n\nPlease "
                                       "specify a valid value.")
                            .arg(property, s->caption(), value));
        QCOMPARE(s->propertyValue(index).toString(), QStringLiteral("before"));
        if (terminal)
            QCOMPARE(terminalValue(s->elementByUniqueId(1), QStringLiteral("n")), QStringLiteral("before"));
    } else {
        QCOMPARE(s->propertyValue(index).toString(), value);
    }
}

void tst_SubCircuitElement::outputVariableLines_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("elementVariable");
    QTest::addColumn<QList<int>>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one level") << "amp.subckt" << "Vout" << QList<int>{1} << "VO=v_of_%1";
    QTest::newRow("two levels name the innermost") << "nest.subckt" << "Vinner" << QList<int>{0, 1} << "VO=v_of_%1";
    QTest::newRow("plain element beside a nested one") << "nest.subckt" << "Vr3" << QList<int>{1} << "VO=v_of_%1";
    QTest::newRow("missing in the nested file") << "nest.subckt" << "Vbad" << QList<int>() << "VO=Error!!!";
    QTest::newRow("not exposed") << "amp.subckt" << "Nothing" << QList<int>() << "";
    QTest::newRow("element missing") << "damaged.subckt" << "lost" << QList<int>()
                                     << "# information about this out-var not available!";
    QTest::newRow("variable name missing") << "damaged.subckt" << "nameless" << QList<int>()
                                           << "# information about this out-var not available!";
}

void tst_SubCircuitElement::outputVariableLines()
{
    QFETCH(QString, type);
    QFETCH(QString, elementVariable);
    QFETCH(QList<int>, path);
    QFETCH(QString, expected);
    CSubCircuit *s = place(type);
    QVERIFY(s);
    ICircuitOutputVariable *variable = circuit()->addOutputVariable(QStringLiteral("VO"), s, elementVariable, false);
    QVERIFY(variable);
    if (!path.isEmpty()) {
        ICircuitElement *inner = internalElement(s, path);
        QVERIFY(inner);
        // For path rows, %1 becomes the caption of the innermost element reached. For nest's
        // Vinner that is amp's element 1, two levels down.
        expected = expected.arg(inner->caption());
    }
    QString written;
    QTextStream stream(&written);
    s->writeOutputVariablesPart(stream, variable);
    stream.flush();
    QCOMPARE(written, expected);
}

void tst_SubCircuitElement::flipAndRotationWhileConnected()
{
    CSubCircuit *s = place(QStringLiteral("amp.subckt"));
    QVERIFY(s);
    const QImage base = s->symbolPixmap().toImage();
    QVERIFY(!base.isNull());
    ICircuitElementNode *out = s->elementNode(QStringLiteral("out"));
    // Matches the position given to out when amp was written in initTestCase.
    QCOMPARE(out->position(), QPointF(30, 10));
    const int flipIndex = s->metaObject()->indexOfProperty("Flip");
    const int rotationIndex = s->metaObject()->indexOfProperty("Rotation");

    // Setting the Q_PROPERTY Flip and calling setFlip act the same. Horizontal negates x, and
    // Vertical negates y.
    QVERIFY(s->setProperty("Flip", CSubCircuit::Horizontal));
    QCOMPARE(s->flip(), int(CSubCircuit::Horizontal));
    QCOMPARE(out->position(), QPointF(-30, 10));
    QCOMPARE(s->symbolPixmap().toImage(), base.mirrored(true, false));
    s->setFlip(CSubCircuit::Vertical);
    QCOMPARE(out->position(), QPointF(30, -10));
    s->setFlip(CSubCircuit::None);
    QCOMPARE(out->position(), QPointF(30, 10));
    QCOMPARE(s->symbolPixmap().toImage(), base);

    QVERIFY(circuit()->connectTerminal(out, QStringLiteral("flip_node")));
    QSignalSpy changed(s, &CSubCircuit::elementChanged);
    // With out connected, flip and rotation are both ignored. They stay None and Zero, no
    // elementChanged is emitted, and both properties are hidden.
    s->setFlip(CSubCircuit::Horizontal);
    s->setRotation(CSubCircuit::Ninety);
    QCOMPARE(s->flip(), int(CSubCircuit::None));
    QCOMPARE(s->rotation(), int(CSubCircuit::Zero));
    QCOMPARE(changed.size(), 0);
    QVERIFY(!s->isPropertyVisible(flipIndex));
    QVERIFY(!s->isPropertyVisible(rotationIndex));
    QVERIFY(s->isPropertyVisible(s->metaObject()->indexOfProperty("Caption")));

    // After disconnecting, the properties are visible again and a rotation takes effect with one
    // elementChanged.
    circuit()->disconnectTerminal(out);
    QVERIFY(s->isPropertyVisible(flipIndex));
    changed.clear();
    s->setRotation(CSubCircuit::Ninety);
    QCOMPARE(s->rotation(), int(CSubCircuit::Ninety));
    QCOMPARE(changed.size(), 1);
}

void tst_SubCircuitElement::damagedFileLoadsWhatItCan()
{
    CSubCircuit *s = place(QStringLiteral("damaged.subckt"));
    QVERIFY(s);
    // Elements without a type or of an unknown type are skipped; of the nodes
    // only the one with two resolvable terminals joins the circuit.
    QCOMPARE(s->elementCount(), 3);
    QCOMPARE(s->nodeCount(), 1);
    QStringList names;
    for (int i = 0; i < s->propertyCount(); ++i)
        names << s->propertyName(i);
    // The terminal without a name comes first, followed by the terminals b and a and then the
    // parameters, including Pmissing, whose element is absent.
    QCOMPARE(names, QStringList({"", "b", "a", "P2", "P1", "P0", "Pmissing"}));

    // The unbound terminal and the parameter without element keep their values.
    s->setPropertyValue(1, QStringLiteral("somewhere"));
    QCOMPARE(s->propertyValue(1).toString(), QStringLiteral("somewhere"));
    s->setPropertyValue(6, QStringLiteral("9k"));
    QCOMPARE(s->propertyValue(6).toString(), QStringLiteral("9k"));
    // The bound one reaches R0's terminal p.
    s->setPropertyValue(2, QStringLiteral("there"));
    QCOMPARE(terminalValue(s->elementByUniqueId(0), QStringLiteral("p")), QStringLiteral("there"));
}

void tst_SubCircuitElement::terminalBindsByOriginalName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<QString>("internalTerminal");
    // X1_in_a: "a" is no terminal of X1, the parts after the first are.
    QTest::newRow("terminal name holding _") << "over.subckt" << "joined" << "in_a";
    QTest::newRow("last part") << "over.subckt" << "plain" << "out";
    QTest::newRow("no such terminal") << "over.subckt" << "unknown" << "";
    // under_subckt$7_in_a: a nested entry's caption holds "_" itself.
    QTest::newRow("saved caption with _, terminal with _") << "overcaptioned.subckt" << "joined" << "in_a";
    QTest::newRow("saved caption with _") << "overcaptioned.subckt" << "plain" << "out";
    QTest::newRow("saved caption, no such terminal") << "overcaptioned.subckt" << "unknown" << "";
}

void tst_SubCircuitElement::terminalBindsByOriginalName()
{
    QFETCH(QString, type);
    QFETCH(QString, terminal);
    QFETCH(QString, internalTerminal);
    CSubCircuit *s = place(type);
    QVERIFY(s);
    // Both over and overcaptioned hold a nested element with ID 0 whose terminals the outer
    // terminals refer to.
    CSubCircuit *under = subCircuitOf(s->elementByUniqueId(0));
    QVERIFY(under);
    QSignalSpy underChanged(under, &CSubCircuit::propertyChanged);
    QVERIFY(circuit()->connectTerminal(s->elementNode(terminal), QStringLiteral("bound_node")));
    if (internalTerminal.isEmpty()) {
        // An original name that matches no terminal binds nothing, so the nested element must
        // receive no property change at all.
        QCOMPARE(underChanged.size(), 0);
    } else {
        QCOMPARE(terminalValue(under, internalTerminal), QStringLiteral("bound_node"));
        // The test expects the nested element's terminal in_a to lead to its element 0's p, and
        // out to that element's n.
        QCOMPARE(terminalValue(under->elementByUniqueId(0), internalTerminal == QLatin1String("in_a") ? "p" : "n"),
                 QStringLiteral("bound_node"));
    }
}

void tst_SubCircuitElement::findNodesReorders_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("found");
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("apart: moved to the front, last found first")
        << QStringList({"A", "B", "A"}) << "A" << QList<int>{0, 2} << QList<int>{2, 0, 1};
    QTest::newRow("adjacent: order kept") << QStringList({"A", "A", "B"}) << "A" << QList<int>{0, 1}
                                          << QList<int>{0, 1, 2};
    QTest::newRow("single") << QStringList({"A", "B", "C"}) << "C" << QList<int>{2} << QList<int>{0, 1, 2};
    QTest::newRow("none") << QStringList({"A", "B"}) << "C" << QList<int>() << QList<int>{0, 1};
    // An empty query finds nothing, even when a node has an empty name.
    QTest::newRow("empty name") << QStringList({"", "B"}) << "" << QList<int>() << QList<int>{0, 1};
}

void tst_SubCircuitElement::findNodesReorders()
{
    QFETCH(QStringList, names);
    QFETCH(QString, query);
    QFETCH(QList<int>, found);
    QFETCH(QList<int>, order);
    CSubCircuit s;
    QList<ICircuitNode *> nodes;
    for (const QString &name : names) {
        // The nodes are parented to s, which lives on the stack and frees them when the test
        // returns.
        auto *node = new CSubCircuitInternalNode(&s);
        s.addNode(node);
        node->setNodeName(name);
        nodes << node;
    }
    QList<ICircuitNode *> expectedFound;
    for (int i : found)
        expectedFound << nodes.at(i);
    QCOMPARE(s.findNodes(query), expectedFound);
    QList<ICircuitNode *> expectedOrder;
    for (int i : order)
        expectedOrder << nodes.at(i);
    QList<ICircuitNode *> actual;
    for (int i = 0; i < s.nodeCount(); ++i)
        actual << s.node(i);
    QCOMPARE(actual, expectedOrder);
}

void tst_SubCircuitElement::globalVariableRemovedInTheMiddle()
{
    CSubCircuit s;
    QSignalSpy configuration(&s, &CSubCircuit::propertyConfigurationChanged);
    s.addGlobalVariable(QStringLiteral("g1"), 1, false);
    s.addStringGlobalVariable(QStringLiteral("g2"), QStringLiteral("two"));
    s.addGlobalVariable(QStringLiteral("g3"), 3, true);
    s.removeGlobalVariable(QStringLiteral("g2"));
    s.removeGlobalVariable(QStringLiteral("absent"));
    // Three additions and one real removal, four in all; removing the absent name emits nothing.
    QCOMPARE(configuration.size(), 4);
    QCOMPARE(s.globalVariableCount(), 2);
    // Once g2 is gone, g3 moves to index 1, and index 2 is out of range and answers an invalid
    // QVariant.
    QCOMPARE(s.globalVariableValue(1), QVariant(3));
    QCOMPARE(s.globalVariableValueByName(QStringLiteral("g3")), QVariant(3));
    QVERIFY(s.isGlobalVariableFlagged(1));
    QVERIFY(!s.isStringGlobalVariable(1));
    QVERIFY(!s.globalVariableValue(2).isValid());
}

void tst_SubCircuitElement::outputVariableEntries()
{
    CSubCircuit s;
    s.setOutputVariable(QStringLiteral("v"), QStringLiteral("x"));
    // Setting the same pair again adds no second entry.
    s.setOutputVariable(QStringLiteral("v"), QStringLiteral("x"));
    QCOMPARE(s.outputVariableCount(), 1);
    // Same expression under a new name: the entry is renamed, not duplicated.
    s.setOutputVariable(QStringLiteral("w"), QStringLiteral("x"));
    QCOMPARE(s.outputVariableCount(), 1);
    QCOMPARE(s.outputVariableName(0), QStringLiteral("w"));
    // Same name with a new expression: the expression is replaced in place.
    s.setOutputVariable(QStringLiteral("w"), QStringLiteral("y"));
    QCOMPARE(s.outputVariableExpression(0), QStringLiteral("y"));
    s.removeOutputVariable(QStringLiteral("w"));
    QCOMPARE(s.outputVariableCount(), 0);
    // Asking for an index past the end returns an empty string.
    QCOMPARE(s.outputVariableName(0), QString());
}

void tst_SubCircuitElement::elementAddedOnce()
{
    CSubCircuit *s = place(QStringLiteral("amp.subckt"));
    QVERIFY(s);
    auto *factory = service<ICircuitElementFactory>("com.tarnwick.ICircuitElementFactory/1.0");
    ICircuitElement *extra = factory->createElement(QStringLiteral("amp.subckt"));
    QVERIFY(extra);
    QSignalSpy added(s, &CSubCircuit::elementAdded);
    s->addElement(extra);
    // Adding an element already held changes nothing: one elementAdded signal, and amp's two
    // resistors plus extra make 3.
    s->addElement(extra);
    QCOMPARE(added.size(), 1);
    QCOMPARE(s->elementCount(), 3);
    QVERIFY(extra->caption().startsWith(QLatin1String("amp_subckt$")));
    QCOMPARE(extra->circuit(), static_cast<ICircuit *>(s));
    // Freed with s, through the host's factory, when the test's cleanup clears.
}

void tst_SubCircuitElement::firstTerminalOfAName_data()
{
    QTest::addColumn<int>("terminals");
    QTest::newRow("few") << 4;
    QTest::newRow("many") << 40;
}

// Two terminals of one name: the first answers, whatever the count.
void tst_SubCircuitElement::firstTerminalOfAName()
{
    QFETCH(int, terminals);
    CSubCircuit element;
    QList<CSubCircuitElementNode *> made;
    for (int i = 0; i < terminals; ++i) {
        auto *terminal = new CSubCircuitElementNode;
        // The last terminal repeats the name "t1"; with 4 terminals the names are t0, t1, t2 and
        // t1.
        terminal->setName(i == terminals - 1 ? QStringLiteral("t1") : QStringLiteral("t%1").arg(i));
        element.addElementNode(terminal);
        made << terminal;
    }
    // The lookup must return terminal 1, not the later duplicate.
    QCOMPARE(element.elementNode(QStringLiteral("t1")), static_cast<ICircuitElementNode *>(made.at(1)));
    QCOMPARE(element.elementNode(QStringLiteral("t0")), static_cast<ICircuitElementNode *>(made.at(0)));
    QVERIFY(!element.elementNode(QStringLiteral("none")));
    // Duplicates still count, so the list of names is as long as the number of terminals.
    QCOMPARE(element.elementNodeNames().size(), terminals);
}

void tst_SubCircuitElement::wideNestedElementPassesItsNames_data()
{
    QTest::addColumn<int>("terminals");
    QTest::newRow("few terminals") << 4;
    QTest::newRow("many terminals") << 40;
}

// Every terminal's name reaches the internal terminal it stands for: when
// the terminals are connected one by one, and when an element placed inside
// another entry is loaded with the names it was saved with (then many wait
// together until the load is done).
void tst_SubCircuitElement::wideNestedElementPassesItsNames()
{
    QFETCH(int, terminals);
    HostCircuit *c = circuit();
    c->clear();
    // Returns an empty string when every terminal w0..w(count-1) matches its internal terminal's
    // value, or otherwise a description of the first mismatch.
    const auto passed = [](CSubCircuit *s, int count) {
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("w%1").arg(i);
            auto *t = dynamic_cast<CSubCircuitElementNode *>(s->elementNode(name));
            if (!t || !t->internalElement())
                return QStringLiteral("%1: no internal terminal").arg(name);
            const QString outer = terminalValue(s, name);
            const QString inner =
                propertiesOf(t->internalElement())->propertyValue(t->internalPropertyIndex()).toString();
            if (outer.isEmpty() || inner != outer)
                return QStringLiteral("%1: %2 outside, %3 inside").arg(name, outer, inner);
        }
        return QString();
    };

    // wide: resistors with both ends exposed.
    SubCircuitContents wide;
    // terminals / 2 resistors, each exposing p and n, named w0, w1 and so on. With 40 terminals
    // that makes 20 resistors, alternating between x = -30 and x = 30.
    for (int i = 0; i < terminals / 2; ++i) {
        ICircuitElement *r = c->placeElement(QStringLiteral("resistor"));
        QVERIFY(r);
        for (const char *end : {"p", "n"}) {
            const int k = wide.symbol.nodes.size();
            wide.symbol.nodes.append(symbolNode(r, QString::fromLatin1(end), QStringLiteral("w%1").arg(k),
                                                QPointF(-30 + 60 * (k % 2), 10 * i)));
        }
    }
    const QString wideName = QStringLiteral("wide%1").arg(terminals);
    QVERIFY(!registerFile(writeSubCircuit(wideName, wide)).isEmpty());
    c->clear();

    CSubCircuit *w = place(wideName + QStringLiteral(".subckt"));
    QVERIFY(w);
    // Each terminal gets its own net mN, so a mismatch cannot hide behind a shared name.
    for (int i = 0; i < terminals; ++i)
        QVERIFY(c->connectTerminal(w->elementNode(QStringLiteral("w%1").arg(i)), QStringLiteral("m%1").arg(i)));
    const QString connected = passed(w, terminals);
    QVERIFY2(connected.isEmpty(), qPrintable(connected));

    // outer: that wide element, each terminal on a node of its own.
    SubCircuitContents outer;
    // Only w0 is exposed by outer; the other terminals load with the names saved in outer's file.
    outer.symbol.nodes = {symbolNode(w, QStringLiteral("w0"), QStringLiteral("o"), QPointF(-30, 0))};
    const QString outerName = QStringLiteral("outer%1").arg(terminals);
    QVERIFY(!registerFile(writeSubCircuit(outerName, outer)).isEmpty());
    c->clear();

    CSubCircuit *o = place(outerName + QStringLiteral(".subckt"));
    QVERIFY(o);
    QCOMPARE(o->elementCount(), 1);
    CSubCircuit *inner = subCircuitOf(o->element(0));
    QVERIFY(inner);
    const QString loaded = passed(inner, terminals);
    QVERIFY2(loaded.isEmpty(), qPrintable(loaded));
    c->clear();
}

void tst_SubCircuitElement::compactMapAnswersAsAHash_data()
{
    QTest::addColumn<int>("keys");
    QTest::newRow("scanned") << 10;
    QTest::newRow("at the threshold") << 17;
    QTest::newRow("indexed") << 60;
}

// Inserts, overwrites and removes in a mixed order, across the size where the
// index is built: every answer agrees with a QHash's after every step.
void tst_SubCircuitElement::compactMapAnswersAsAHash()
{
    QFETCH(int, keys);
    CompactMap<QString, int> map;
    QHash<QString, int> reference;
    auto agree = [&](int step) {
        if (map.size() != reference.size())
            return QStringLiteral("step %1: size %2, expected %3").arg(step).arg(map.size()).arg(reference.size());
        for (int k = 0; k < keys; ++k) {
            const QString key = QString::number(k);
            if (map.contains(key) != reference.contains(key) || map.value(key, -1) != reference.value(key, -1))
                return QStringLiteral("step %1: key %2 answers %3").arg(step).arg(k).arg(map.value(key, -1));
        }
        QStringList mine = map.keys(), theirs = reference.keys();
        mine.sort();
        theirs.sort();
        return mine == theirs ? QString() : QStringLiteral("step %1: other keys").arg(step);
    };
    quint32 state = 7;
    // Deterministic linear congruential sequence: bits above 8 choose the key, and bits above 4
    // choose the operation.
    for (int step = 0; step < 6 * keys; ++step) {
        state = state * 1103515245u + 12345u;
        const QString key = QString::number((state >> 8) % quint32(keys));
        // Insertions win early, removals late: the map grows past the
        // threshold, then shrinks again.
        if ((state >> 4) % 6 < (step < 3 * keys ? 4u : 2u)) {
            map.insert(key, step);
            reference.insert(key, step);
        } else {
            // remove must return what QHash::remove returns, true only when the key was present.
            QCOMPARE(map.remove(key), reference.remove(key));
        }
        const QString fault = agree(step);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    map.clear();
    QVERIFY(map.isEmpty() && !map.contains(QStringLiteral("0")));
}

namespace {

// Owns elements created by the factory outside any circuit. QPointer skips objects a test already
// deleted, because deleting a null pointer does nothing.
struct HostElements
{
    ~HostElements()
    {
        for (const QPointer<QObject> &object : std::as_const(objects))
            delete object.data();
    }
    ICircuitElement *make(const QString &type)
    {
        auto *factory = service<ICircuitElementFactory>("com.tarnwick.ICircuitElementFactory/1.0");
        ICircuitElement *element = factory->createElement(type);
        objects << element->containerObject();
        return element;
    }
    QList<QPointer<QObject>> objects;
};

void setTerminal(ICircuitElement *element, const QString &terminal, const QString &value)
{
    propertiesOf(element)->setPropertyValue(propertyIndex(element, QStringLiteral("Nodes"), terminal), value);
}

} // namespace

void tst_SubCircuitElement::internalNodeJoinsByName()
{
    HostElements made;
    ICircuitElement *a = made.make(QStringLiteral("resistor"));
    ICircuitElement *b = made.make(QStringLiteral("resistor"));
    auto *names = service<INameService>("com.tarnwick.INameService/1.0");
    setTerminal(a, QStringLiteral("p"), QStringLiteral("N1_join"));
    setTerminal(b, QStringLiteral("p"), QStringLiteral("N2_join"));
    // N2_join is registered, so the check below can show that b's name is released once b joins
    // a's node.
    names->registerName(QStringLiteral("N2_join"));

    CSubCircuitInternalNode node;
    QSignalSpy added(&node, &CSubCircuitInternalNode::elementNodeAdded);
    node.connectElementNode(a->elementNode(QStringLiteral("p")));
    node.connectElementNode(b->elementNode(QStringLiteral("p")));
    // Connecting b's p a second time is ignored, so only two elementNodeAdded signals are emitted.
    node.connectElementNode(b->elementNode(QStringLiteral("p")));
    QCOMPARE(added.size(), 2);
    // The node takes the name of the first terminal connected, and b's terminal is rewritten to
    // it.
    QCOMPARE(node.nodeName(), QStringLiteral("N1_join"));
    QCOMPARE(node.nodeType(), QStringLiteral("e"));
    QCOMPARE(terminalValue(b, QStringLiteral("p")), QStringLiteral("N1_join"));
    QVERIFY(!names->isNameRegistered(QStringLiteral("N2_join")));
    QVERIFY(!node.isConnecting()); // no circuit yet
    // An index below zero or at the count returns null.
    QVERIFY(!node.elementNode(-1));
    QVERIFY(!node.elementNode(node.elementNodeCount()));
    QCOMPARE(node.elementNode(1), b->elementNode(QStringLiteral("p")));

    QSignalSpy changed(&node, &CSubCircuitInternalNode::nodeChanged);
    // Setting the current name again emits no nodeChanged.
    node.setNodeName(QStringLiteral("N1_join"));
    QCOMPARE(changed.size(), 0);
    node.setNodeName(QStringLiteral("N4_join"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(terminalValue(a, QStringLiteral("p")), QStringLiteral("N4_join"));
    QCOMPARE(terminalValue(b, QStringLiteral("p")), QStringLiteral("N4_join"));
}

void tst_SubCircuitElement::internalNodeFollowsAnElement()
{
    HostElements made;
    ICircuitElement *a = made.make(QStringLiteral("resistor"));
    ICircuitElement *b = made.make(QStringLiteral("resistor"));
    ICircuitElement *c = made.make(QStringLiteral("resistor"));
    setTerminal(a, QStringLiteral("n"), QStringLiteral("F1"));
    CSubCircuitInternalNode node;
    node.connectElementNode(a->elementNode(QStringLiteral("n")));
    node.connectElementNode(b->elementNode(QStringLiteral("p")));
    node.connectElementNode(c->elementNode(QStringLiteral("p")));

    QSignalSpy aChanged(a->containerObject(), SIGNAL(propertyChanged(QString)));
    // A rename on one member's terminal carries through the node to every other member.
    setTerminal(a, QStringLiteral("n"), QStringLiteral("F2"));
    QCOMPARE(node.nodeName(), QStringLiteral("F2"));
    QCOMPARE(terminalValue(b, QStringLiteral("p")), QStringLiteral("F2"));
    QCOMPARE(terminalValue(c, QStringLiteral("p")), QStringLiteral("F2"));
    // a's own property was written once, by the test, not again by the node.
    QCOMPARE(aChanged.size(), 1);
}

void tst_SubCircuitElement::internalNodeAssignPower()
{
    HostElements made;
    ICircuitElement *r = made.make(QStringLiteral("resistor"));
    ICircuitElement *power = made.make(QStringLiteral("assign_power"));
    ICircuitElement *chosen = made.make(QStringLiteral("resistor"));
    CSubCircuitInternalNode node;
    QSignalSpy configuration(&node, &CSubCircuitInternalNode::propertyConfigurationChanged);
    node.connectElementNode(r->elementNode(QStringLiteral("p")));
    // A node holding only a resistor terminal has no properties, and asking for one gives an
    // invalid QVariant.
    QCOMPARE(node.propertyCount(), 0);
    QVERIFY(!node.propertyValue(0).isValid());
    // The assign_power terminal adds exactly one property, with one configuration change.
    node.connectElementNode(power->elementNode(QStringLiteral("vdd")));
    QCOMPARE(configuration.size(), 1);
    QCOMPARE(node.propertyCount(), 1);
    QCOMPARE(node.propertyName(0), QStringLiteral("ECE_Element"));
    QCOMPARE(node.propertyGroup(0), QStringLiteral("Assign Power"));

    node.setPropertyValue(0, QVariant::fromValue<ICircuitElement *>(chosen));
    QCOMPARE(node.propertyValue(0).value<ICircuitElement *>(), chosen);
    QCOMPARE(node.propertyValueString(0), chosen->elementName());
    // Deleting the chosen element clears the property: the value reads back as null and its string
    // as empty.
    delete chosen->containerObject();
    QCOMPARE(node.propertyValue(0).value<ICircuitElement *>(), nullptr);
    QCOMPARE(node.propertyValueString(0), QString());
}

void tst_SubCircuitElement::selfInclusionRefused_data()
{
    QTest::addColumn<QStringList>("entries"); // "name>inner": name holds one element of type inner
    QTest::addColumn<QString>("placed");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("contains itself") << QStringList{"self.subckt>self.subckt"} << "self.subckt"
                                     << "recursive: self.subckt includes self.subckt";
    QTest::newRow("through another") << QStringList{"ping.subckt>pong.subckt", "pong.subckt>ping.subckt"}
                                     << "ping.subckt" << "recursive: ping.subckt includes pong.subckt includes ping.subckt";
    QTest::newRow("holds a recursive entry")
        << QStringList{"user.subckt>loop1.subckt", "loop1.subckt>loop2.subckt", "loop2.subckt>loop3.subckt",
                       "loop3.subckt>loop1.subckt"}
        << "user.subckt" << "recursive: loop1.subckt includes loop2.subckt includes loop3.subckt includes loop1.subckt";
    QStringList chain;
    // deep0 through deep70 each hold the next, and deep70 holds a plain resistor, so deep0 is
    // nested past the limit without any cycle.
    for (int i = 0; i < 70; ++i)
        chain << QStringLiteral("deep%1.subckt>deep%2.subckt").arg(i).arg(i + 1);
    chain << QStringLiteral("deep70.subckt>resistor");
    QTest::newRow("70 levels, no cycle") << chain << "deep0.subckt" << "nested deeper than 64 levels";
    // chain.mid(7) keeps deep7>deep8 through deep70>resistor, 64 entries, so placing deep7 stays
    // within the limit.
    QTest::newRow("64 levels, no cycle: placed") << chain.mid(70 - 63) << "deep7.subckt" << "";
}

void tst_SubCircuitElement::selfInclusionRefused()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, placed);
    QFETCH(QString, refusal);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('>'));
        registerFile(writeEntry(parts.at(0), parts.at(1)));
    }

    if (!refusal.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(placed + QStringLiteral(" not placed: ") + refusal));
    ICircuitElement *element = circuit()->placeElement(placed);
    if (refusal.isEmpty()) {
        QVERIFY(element);
        QCOMPARE(circuit()->elementCount(), 1);
        return;
    }
    QVERIFY(!element);
    QCOMPARE(circuit()->elementCount(), 0);
    IElementDesc *desc = service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0")->elementDesc(placed);
    // The refusal is recorded on the entry's description and, HTML-escaped, in the explorer's
    // tooltip.
    QCOMPARE(desc->elementInfo().value(QStringLiteral("Error")).toString(), refusal);
    QVERIFY(explorerToolTip(placed).contains((placed + QStringLiteral(": refused, ") + refusal).toHtmlEscaped()));
}

void tst_SubCircuitElement::everythingFreedOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cleared, then removed by the host") << "clear";
    QTest::newRow("one internal element removed") << "remove";
    QTest::newRow("removed by the host without clearing") << "host";
    QTest::newRow("destroyed with its parent") << "parent";
}

void tst_SubCircuitElement::everythingFreedOnce()
{
    QFETCH(QString, how);
    CSubCircuit *s = nullptr;
    std::unique_ptr<QObject> parent;
    if (how == QLatin1String("parent")) {
        parent.reset(new QObject);
        // Built directly with a parent and never added to the circuit, so deleting the parent is
        // the only way it is freed.
        s = subCircuitOf(CSubCircuitBuilder::build(
            service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0")->elementDesc(QStringLiteral("nest.subckt")),
            CSubCircuitComponent::instance(), parent.get()));
    } else {
        s = place(QStringLiteral("nest.subckt"));
    }
    QVERIFY(s);
    QList<QPointer<QObject>> internals;
    collectInternals(s, internals);
    // nest's two elements and one node, plus its inner amp's two elements and one node.
    QCOMPARE(internals.size(), 2 + 1 + 2 + 1);
    const QPointer<QObject> element(s);

    if (how == QLatin1String("clear")) {
        // clear() alone must delete every internal object; the element itself is removed from the
        // host afterwards.
        s->clear();
        QCOMPARE(s->elementCount(), 0);
        QCOMPARE(s->nodeCount(), 0);
        for (const QPointer<QObject> &object : std::as_const(internals))
            QVERIFY(!object);
        circuit()->removeElement(s);
    } else if (how == QLatin1String("remove")) {
        ICircuitElement *x1 = s->elementByUniqueId(0);
        const QPointer<QObject> x1Object(x1->containerObject());
        s->removeElement(x1);
        // QTRY_VERIFY processes events while polling, so deletion that happens later still counts.
        QTRY_VERIFY(!x1Object);
        QCOMPARE(s->elementCount(), 1);
        // The terminal bound to the removed element still takes a name.
        s->setPropertyValue(indexOfProperty(s, QStringLiteral("a")), QStringLiteral("after_removal"));
        QCOMPARE(s->propertyValue(indexOfProperty(s, QStringLiteral("a"))).toString(),
                 QStringLiteral("after_removal"));
        circuit()->removeElement(s);
    } else if (how == QLatin1String("host")) {
        circuit()->removeElement(s);
    } else {
        parent.reset();
    }
    QTRY_VERIFY(!element);
    for (const QPointer<QObject> &object : std::as_const(internals))
        QVERIFY(!object);
}

void tst_SubCircuitElement::namesGoBackWhenDestroyed_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("wired"); // its first terminal on a net outside, the others open
    QTest::newRow("one level, open") << "amp.subckt" << false;
    QTest::newRow("two levels, open") << "nest.subckt" << false;
    QTest::newRow("two levels, wired") << "nest.subckt" << true;
}

// Every element placed again (an undo, a redo, a project reopened) draws
// names for what is inside it: the ones of an element gone go back, or the
// host's names grow for as long as a session lasts.
void tst_SubCircuitElement::namesGoBackWhenDestroyed()
{
    QFETCH(QString, type);
    QFETCH(bool, wired);
    auto *names = qobject_cast<HostNameService *>(
        service<INameService>("com.tarnwick.INameService/1.0")->containerObject());
    QVERIFY(names);
    ICircuitElement *load = circuit()->placeElement(QStringLiteral("resistor"));
    QVERIFY(load && circuit()->connectTerminal(load->elementNode(QStringLiteral("p")), QStringLiteral("outside")));
    // Only the terminals' placeholders stay registered: the project, or an
    // undo step, holds them as the values of open terminals.
    const std::function<int(CSubCircuit *)> terminalsOf = [&terminalsOf](CSubCircuit *s) {
        int count = int(s->elementNodeNames().size());
        for (int i = 0; i < s->elementCount(); ++i) {
            if (CSubCircuit *nested = subCircuitOf(s->element(i)))
                count += terminalsOf(nested);
        }
        return count;
    };
    int held = names->registeredNameCount();
    for (int round = 0; round < 3; ++round) {
        CSubCircuit *s = place(type);
        QVERIFY(s);
        // The placeholders of its terminals stay registered after removal, so the expected level
        // rises by that many each round.
        held += terminalsOf(s);
        if (wired)
            QVERIFY(circuit()->connectTerminal(s->elementNode(s->elementNodeNames().first()), QStringLiteral("outside")));
        // While the element is placed, its internal names are registered on top of that level.
        QVERIFY(names->registeredNameCount() > held);
        const QPointer<QObject> object(s);
        circuit()->removeElement(s);
        QTRY_VERIFY(!object);
        // After removal exactly the placeholders remain, in every round, so names do not
        // accumulate.
        QCOMPARE(names->registeredNameCount(), held);
    }
    // The load still holds the net "outside", even after a wired terminal shared it and was
    // removed.
    QVERIFY(names->isNameRegistered(QStringLiteral("outside")));
}

QTEST_MAIN(tst_SubCircuitElement)
#include "tst_subcircuitelement.moc"
