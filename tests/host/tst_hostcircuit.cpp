/*
 * Qt Test cases that drive HostCircuit, the host model's shared circuit, through placing, joining,
 * naming, removing and clearing elements, and through writing the solver deck. initTestCase starts
 * the components, takes the shared circuit and registers the fake factory under "test". Elements
 * of type probe.test come back as FakeElement, which the qobject_casts below rely on. init clears
 * that circuit before every test, so each one starts empty. The operations test replays small
 * scripts and compares a textual listing of the nodes. FakeElement::liveCount is static state
 * shared by every test and must be zero after each clear and at shutdown.
 */
#include "fakeelement.h"
#include "hostfixture.h"

#include <hostcircuit.h>
#include <hostelement.h>
#include <hostelementfactory.h>
#include <hostnameservice.h>
#include <hostnode.h>
#include <hostproject.h>
#include <hostsolver.h>
#include <referencehost.h>

#include <icircuitelementfactorycollection.h>
#include <icircuitnode.h>
#include <icircuitowner.h>
#include <inameservice.h>

#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>
#include <QTextStream>

// Holds only a borrowed pointer to the host's circuit and the fake factory. The factory is
// registered by address, so it lives as long as this test object.
class tst_HostCircuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void operations_data();
    void operations();
    void uniqueCaptions();
    void solverNumbers_data();
    void solverNumbers();
    void connectionNotify();
    void removalNotifiesOwnerFirst();
    void clearDestroysEachElementOnce_data();
    void clearDestroysEachElementOnce();
    void clearReleasesEverything_data();
    void clearReleasesEverything();
    void solverDeck();

private:
    // Taken from hostModel() in initTestCase and not owned here. It stays null if the model is
    // missing.
    HostCircuit *circuit = nullptr;
    // Tests read its destroyCalls counter and set disposes to choose whether the factory deletes
    // the elements it made.
    FakeFactory fake;
};

namespace {

// Formats a terminal as "element index.terminal name", with the index taken from its position in
// placed. For example, terminal p of the second placed element gives "1.p". An element whose slot
// was set to nullptr is not found and shows as -1, so the comparison fails where it can be seen.
QString terminalRef(const QList<ICircuitElement *> &placed, ICircuitElementNode *t)
{
    return QStringLiteral("%1.%2").arg(placed.indexOf(t->element())).arg(t->nodeName());
}

// Asks the element's container QObject for the properties interface by its Qt interface id.
// Callers use the result without a null check.
IEditableProperties *propertiesOf(ICircuitElement *element)
{
    return static_cast<IEditableProperties *>(
        element->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
}

// Linear search for the property in group "Nodes" whose name equals the terminal's name. It
// returns -1 when the element has no such property.
int nodesProperty(ICircuitElement *element, const QString &terminal)
{
    IEditableProperties *props = propertiesOf(element);
    for (int i = 0; i < props->propertyCount(); ++i) {
        if (props->propertyGroup(i) == QLatin1String("Nodes") && props->propertyName(i) == terminal)
            return i;
    }
    return -1;
}

} // namespace

// Components must be registered before they are started, and the host model only exists once they
// run.
void tst_HostCircuit::initTestCase()
{
    ReferenceHost::registerComponents();
    Dorn::ComponentFactory::instance().startComponents();
    QVERIFY(hostModel());
    circuit = hostModel()->circuit();
    auto *collection = findService<ICircuitElementFactoryCollection>(
        "com.tarnwick.ICircuitElementFactoryCollection/1.0");
    QVERIFY(collection);
    // Only the address of fake is stored, which is why fake is a member and not a local.
    collection->registerFactory(QStringLiteral("test"), &fake);
}

// Stopping first lets the host destroy whatever fake elements it still holds before the leak count
// is checked.
void tst_HostCircuit::cleanupTestCase()
{
    Dorn::ComponentFactory::instance().stopComponents();
    QCOMPARE(FakeElement::liveCount, 0);
}

// Resetting disposes keeps a row of clearDestroysEachElementOnce from changing how later tests
// dispose of fake elements.
void tst_HostCircuit::init()
{
    circuit->clear();
    fake.disposes = false;
}

// The steps are place TYPE, join A B, name A NODE, drop A, rename NODEINDEX NAME, set A VALUE ("-"
// clears) and remove INDEX. A and B are "index.terminal" references. The expected string lists
// nodes in the circuit's order, separated by spaces.
void tst_HostCircuit::operations_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("nodes"); // "name=terminal,terminal ..."; generated names show as N$

    const QString r = QStringLiteral("place resistor");
    const QString f = QStringLiteral("place probe.test");
    QTest::newRow("joining two free terminals makes a node")
        << QStringList{r, r, "join 0.p 1.p"} << "N$=0.p,1.p";
    QTest::newRow("a third terminal joins the node")
        << QStringList{r, r, r, "join 0.p 1.p", "join 2.n 1.p"} << "N$=0.p,1.p,2.n";
    QTest::newRow("joining two nodes merges them into the first terminal's")
        << QStringList{r, r, "name 0.p a", "name 1.n b", "join 0.p 1.n"} << "a=0.p,1.n";
    QTest::newRow("the same name is the same node")
        << QStringList{r, r, "name 0.p vin", "name 1.n vin"} << "vin=0.p,1.n";
    QTest::newRow("renaming a node renames every terminal's property")
        << QStringList{r, r, "join 0.p 1.p", "rename 0 out"} << "out=0.p,1.p";
    QTest::newRow("renaming onto a taken name merges")
        << QStringList{r, r, "name 0.p a", "name 1.p b", "rename 1 a"} << "a=0.p,1.p";
    QTest::newRow("a terminal named elsewhere leaves its node")
        << QStringList{r, r, "join 0.p 1.p", "name 1.p x"} << "N$=0.p x=1.p";
    QTest::newRow("an element renaming its terminal moves it")
        << QStringList{r, r, "join 0.p 1.p", "set 1.p other"} << "N$=0.p other=1.p";
    QTest::newRow("an element naming an existing node joins it")
        << QStringList{r, r, "name 0.p gnd", "set 1.n gnd"} << "gnd=0.p,1.n";
    QTest::newRow("an element clearing its terminal leaves the node")
        << QStringList{r, r, "join 0.p 1.p", "set 1.p -"} << "N$=0.p";
    // An empty expected string means the circuit ends with no nodes at all.
    QTest::newRow("letting go of the last terminal drops the node")
        << QStringList{r, "name 0.p a", "drop 0.p"} << "";
    QTest::newRow("a removed element leaves its nodes")
        << QStringList{r, r, "join 0.p 1.p", "remove 1"} << "N$=0.p";
    // "0.p" here is only a node name that looks like a reference, so it makes a second node
    // "0.p=1.out".
    QTest::newRow("a foreign element joins like a primitive")
        << QStringList{r, f, "join 0.p 1.in", "name 1.out 0.p"} << "N$=0.p,1.in 0.p=1.out";
    QTest::newRow("a foreign element moves its own terminal")
        << QStringList{f, r, "join 0.in 1.n", "set 0.in far"} << "N$=1.n far=0.in";
}

// Every check runs after the whole script, so one script exercises a chain of operations on the
// same nodes.
void tst_HostCircuit::operations()
{
    QFETCH(QStringList, script);
    QFETCH(QString, nodes);

    QList<ICircuitElement *> placed;
    // placed.value gives nullptr for an index out of range or a removed slot, so the lambda
    // returns nullptr rather than reading past the list.
    const auto terminal = [&](const QString &ref) -> ICircuitElementNode * {
        const QStringList parts = ref.split(QLatin1Char('.'));
        ICircuitElement *e = placed.value(parts.at(0).toInt());
        return e ? e->elementNode(parts.at(1)) : nullptr;
    };
    for (const QString &step : std::as_const(script)) {
        const QStringList w = step.split(QLatin1Char(' '));
        const QString op = w.at(0);
        if (op == QLatin1String("place")) {
            // The result is appended even when null so that later indices still line up, and the
            // check then reports the failing step.
            placed.append(circuit->placeElement(w.at(1)));
            QVERIFY2(placed.last(), qPrintable(step));
        } else if (op == QLatin1String("join")) {
            QVERIFY2(circuit->connectTerminals(terminal(w.at(1)), terminal(w.at(2))), qPrintable(step));
        } else if (op == QLatin1String("name")) {
            QVERIFY2(circuit->connectTerminal(terminal(w.at(1)), w.at(2)), qPrintable(step));
        } else if (op == QLatin1String("drop")) {
            circuit->disconnectTerminal(terminal(w.at(1)));
        } else if (op == QLatin1String("rename")) {
            // Nodes are addressed by their current position in the circuit's node list, not by
            // name.
            circuit->node(w.at(1).toInt())->setNodeName(w.at(2));
        } else if (op == QLatin1String("set")) {
            ICircuitElementNode *t = terminal(w.at(1));
            // Writes the terminal's "Nodes" property directly, the way an element changes its own
            // terminal, instead of calling the circuit.
            const int index = nodesProperty(t->element(), t->nodeName());
            QVERIFY(index >= 0);
            propertiesOf(t->element())->setPropertyValue(index, w.at(2) == QLatin1String("-") ? QString() : w.at(2));
        } else if (op == QLatin1String("remove")) {
            circuit->removeElement(placed.at(w.at(1).toInt()));
            // The slot is nulled, not removed, so the indices of later elements stay valid.
            placed[w.at(1).toInt()] = nullptr;
        } else {
            // An unknown operation fails the row with the step's text.
            QFAIL(qPrintable(step));
        }
    }

    QStringList described;
    QSet<QString> names;
    // Besides building the listing, this checks that node names are unique and that nodeOf maps
    // each listed terminal back to its node.
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        QVERIFY2(!names.contains(node->nodeName()), "two nodes share a name");
        names.insert(node->nodeName());
        QStringList refs;
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            QCOMPARE(circuit->nodeOf(node->elementNode(k)), node);
            refs.append(terminalRef(placed, node->elementNode(k)));
        }
        // Generated names are shortened to "N$" because their suffix is not fixed by the test. For
        // example, "N$3" becomes "N$", so joining 0.p and 1.p is expected as "N$=0.p,1.p".
        const QString name = node->nodeName().startsWith(QLatin1String("N$")) ? QStringLiteral("N$") : node->nodeName();
        described.append(name + QLatin1Char('=') + refs.join(QLatin1Char(',')));
    }
    QCOMPARE(described.join(QLatin1Char(' ')), nodes);

    // Every terminal's "Nodes" property names its node, or nothing when free.
    for (ICircuitElement *e : std::as_const(placed)) {
        // Removed elements are skipped, since their slots hold nullptr.
        if (!e)
            continue;
        for (const QString &t : e->elementNodeNames()) {
            // A free terminal has no node, and then its property must be the empty string.
            ICircuitNode *node = circuit->nodeOf(e->elementNode(t));
            QCOMPARE(propertiesOf(e)->propertyValue(nodesProperty(e, t)).toString(),
                     node ? node->nodeName() : QString());
        }
    }
}

// Each row gives the text typed for a resistor's R and whether it is accepted.
void tst_HostCircuit::solverNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("whole") << "1000" << true;
    QTest::newRow("suffix") << "4.7k" << true;
    QTest::newRow("suffix as the point") << "4k7" << true;
    QTest::newRow("exponent") << "1e-3" << true;
    QTest::newRow("exponent and suffix") << "2E+6meg" << true;
    QTest::newRow("unit") << "10uF" << true;
    QTest::newRow("micro sign") << QStringLiteral("1\u00B5") << true;
    QTest::newRow("blanks around") << " 2.2u " << true;
    QTest::newRow("leading point") << "-.5" << true;
    QTest::newRow("trailing point") << "5." << true;
    QTest::newRow("e alone is a suffix") << "1e" << true;
    QTest::newRow("e and letters") << "1ex5" << true;
    QTest::newRow("expression") << "{R1*2}" << true;
    QTest::newRow("exponent without digits") << "1e+" << false;
    QTest::newRow("point alone") << "." << false;
    QTest::newRow("sign alone") << "+" << false;
    QTest::newRow("two signs") << "+-1" << false;
    QTest::newRow("blank inside") << "1 k" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("digits after the suffix's digits") << "4k7x" << false;
    QTest::newRow("a word") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("empty expression") << "{}" << false;
}

// What the solver would not read is refused, the forms it reads are kept.
void tst_HostCircuit::solverNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Placed in the shared circuit, which init empties before the next row.
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(r);
    auto *element = static_cast<HostElement *>(r->containerObject());
    const int index = element->propertyIndex(QStringLiteral("rparams"), QStringLiteral("R"));
    QVERIFY(index >= 0);
    // An invalid QVariant means the text was refused. Accepted text comes back as given after
    // trimming and is not converted to a number. For example, " 2.2u " is kept as "2.2u".
    const QVariant value = element->propertyValueFromString(index, text);
    QCOMPARE(value.isValid(), accepted);
    if (accepted)
        QCOMPARE(value.toString(), text.trimmed());
}

// Places five elements, removes the second, and places one more. Then every live element must have
// a distinct caption made of its base letter and a number, registered with the name service.
void tst_HostCircuit::uniqueCaptions()
{
    auto *names = findService<INameService>("com.tarnwick.INameService/1.0");
    QVERIFY(names);
    QList<ICircuitElement *> placed;
    for (const char *type : {"resistor", "resistor", "probe.test", "resistor", "probe.test"})
        placed.append(circuit->placeElement(QString::fromLatin1(type)));
    // takeAt also drops the element from placed, so only live elements are checked.
    circuit->removeElement(placed.takeAt(1));
    placed.append(circuit->placeElement(QStringLiteral("resistor")));

    QSet<QString> captions;
    for (ICircuitElement *e : std::as_const(placed)) {
        // Named by kind: the catalog's designator, X for a sub-circuit's kind
        // (the fake answers it), U for another type that gives none.
        const QString base = e->elementDesc()->elementTypeName() == QLatin1String("resistor") ? QStringLiteral("R")
                           : e->elementDesc()->elementKind() == 5                           ? QStringLiteral("X")
                                                                                              : QStringLiteral("U");
        // The number must start with 1 to 9, so R1 and R12 match while R0 and R01 do not.
        QVERIFY2(QRegularExpression(QStringLiteral("^%1[1-9]\\d*$").arg(base)).match(e->caption()).hasMatch(),
                 qPrintable(e->caption()));
        QVERIFY(names->isNameRegistered(e->caption()));
        captions.insert(e->caption());
    }
    QCOMPARE(captions.size(), placed.size());

    // A node named like an element does not take the element's name away.
    const QString taken = placed.first()->caption();
    // The last element is the resistor placed after the removal; its first terminal is used.
    ICircuitElementNode *t = placed.last()->elementNode(placed.last()->elementNodeNames().first());
    QVERIFY(circuit->connectTerminal(t, taken));
    // Disconnecting the only terminal drops the node, which releases the node's use of the name.
    // The element must still hold that name afterwards.
    circuit->disconnectTerminal(t);
    QVERIFY(names->isNameRegistered(taken));
}

// The fake keeps a list of the nodes it is connected to, in order. The test compares that list
// after each connect and disconnect, and checks the node's own add and remove signals.
void tst_HostCircuit::connectionNotify()
{
    auto *probe = qobject_cast<FakeElement *>(circuit->placeElement(QStringLiteral("probe.test"))->containerObject());
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(probe && r);

    // connectTerminals returns the node that now holds both terminals.
    ICircuitNode *joined = circuit->connectTerminals(probe->terminal(0), r->elementNode(QStringLiteral("p")));
    QVERIFY(joined);
    QCOMPARE(probe->connections, QList<ICircuitNode *>{joined});

    // The spies are attached only once the node exists, so they count just the later changes.
    auto *node = qobject_cast<HostNode *>(joined->containerObject());
    QSignalSpy added(node, &HostNode::elementNodeAdded);
    QSignalSpy removed(node, &HostNode::elementNodeRemoved);
    // Naming a terminal with an existing node's name adds it to that node, giving exactly one
    // elementNodeAdded.
    circuit->connectTerminal(r->elementNode(QStringLiteral("n")), joined->nodeName());
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(0).value<ICircuitElementNode *>(), r->elementNode(QStringLiteral("n")));

    ICircuitNode *out = circuit->connectTerminal(probe->terminal(1), QStringLiteral("out"));
    QCOMPARE(probe->connections, (QList<ICircuitNode *>{joined, out}));
    // Only the joined node leaves the fake's list. The node itself stays because r's terminals
    // still use it.
    circuit->disconnectTerminal(probe->terminal(0));
    QCOMPARE(probe->connections, QList<ICircuitNode *>{out});
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(0).value<ICircuitElementNode *>(), probe->terminal(0));
}

// The slot records whether the element was still in the circuit when the owner was told. Owner
// notification must therefore come before the element is taken out.
void tst_HostCircuit::removalNotifiesOwnerFirst()
{
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
    HostProject *project = hostModel()->project();
    QCOMPARE(circuit->circuitOwner(), static_cast<ICircuitOwner *>(project));
    bool stillThere = false;
    connect(project, &HostProject::elementLeaving, this,
            [&](ICircuitElement *e) { stillThere = circuit->indexOfElement(e) >= 0; });
    QSignalSpy leaving(project, &HostProject::elementLeaving);
    QSignalSpy removed(circuit, &HostCircuit::elementRemoved);

    circuit->removeElement(r);
    QCOMPARE(leaving.size(), 1);
    QCOMPARE(leaving.at(0).at(0).value<ICircuitElement *>(), r);
    QVERIFY(stillThere);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(circuit->elementCount(), 0);
    // The lambda captures locals by reference, and the project outlives this test, so the
    // connection is cut before they go out of scope.
    disconnect(project, &HostProject::elementLeaving, this, nullptr);
}

void tst_HostCircuit::clearDestroysEachElementOnce_data()
{
    QTest::addColumn<bool>("factoryDisposes");
    QTest::newRow("the plugin's factory declines, the host deletes") << false;
    QTest::newRow("the plugin's factory deletes") << true;
}

// Each container's destroyed signal is counted. Four elements must die exactly once, and the fake
// factory must be asked twice, once for each probe.test, whether or not it deletes them itself.
void tst_HostCircuit::clearDestroysEachElementOnce()
{
    QFETCH(bool, factoryDisposes);
    fake.disposes = factoryDisposes;
    const int callsBefore = fake.destroyCalls;
    int destroyed = 0;
    QList<ICircuitElement *> placed;
    for (const char *type : {"resistor", "probe.test", "capacitor", "probe.test"}) {
        placed.append(circuit->placeElement(QString::fromLatin1(type)));
        // Each connection ends when its sender is destroyed inside clear, before the captured
        // counter goes out of scope.
        connect(placed.last()->containerObject(), &QObject::destroyed, this, [&destroyed] { ++destroyed; });
    }
    circuit->connectTerminals(placed.at(0)->elementNode(QStringLiteral("p")), placed.at(1)->elementNode(QStringLiteral("in")));
    // Adds a global variable so that clear must remove it as well.
    circuit->addGlobalVariable(QStringLiteral("g"), 1, true);
    QCOMPARE(FakeElement::liveCount, 2);

    circuit->clear();
    QCOMPARE(destroyed, 4);
    QCOMPARE(FakeElement::liveCount, 0);
    QCOMPARE(fake.destroyCalls - callsBefore, 2);
    QCOMPARE(circuit->elementCount(), 0);
    QCOMPARE(circuit->nodeCount(), 0);
    QCOMPARE(circuit->globalVariableCount(), 0);
}

namespace {

// Counts what an owner is told of.
class CountingOwner final : public ICircuitOwner
{
public:
    // Owner stub whose methods do nothing except count how many elements it is told are about to
    // go.
    QString ownerName() const override { return QStringLiteral("counting"); }
    QString fileName() const override { return QString(); }
    ICircuit *ownedCircuit() const override { return nullptr; }
    bool isModified() const override { return false; }
    void setModified(bool) override {}
    void elementAdded(ICircuitElement *) override {}
    void nodeNamesChanged() override {}
    void elementAboutToBeRemoved(ICircuitElement *) override { ++leaving; }
    // Incremented once per elementAboutToBeRemoved call.
    int leaving = 0;
};

} // namespace

void tst_HostCircuit::clearReleasesEverything_data()
{
    // The row name chooses which signal gets a connection before clear.
    QTest::addColumn<QString>("listener");
    QTest::newRow("nobody listens (everything at once)") << QString();
    QTest::newRow("the circuit's removals heard (one by one)") << QStringLiteral("circuit");
    QTest::newRow("a node's changes heard (one by one)") << QStringLiteral("node");
}

// Whether clear() tells of each removal or not, the names, nodes and
// elements all go, the owner hears of each element, and numbering starts
// again. A circuit of its own: the host's has the editor's scene listening.
void tst_HostCircuit::clearReleasesEverything()
{
    QFETCH(QString, listener);
    // A separate name service and circuit keep the shared host circuit out of this test. owner,
    // declared last, is destroyed first, so the final clear empties the circuit before then.
    HostNameService names;
    HostCircuit own(hostModel()->elementFactory(), &names);
    CountingOwner owner;
    own.setCircuitOwner(&owner);

    QList<ICircuitElement *> placed;
    int destroyed = 0;
    for (const char *type : {"resistor", "probe.test", "capacitor", "resistor", "ground"}) {
        placed.append(own.placeElement(QString::fromLatin1(type)));
        QVERIFY(placed.last());
        connect(placed.last()->containerObject(), &QObject::destroyed, this, [&destroyed] { ++destroyed; });
    }
    auto *probe = qobject_cast<FakeElement *>(placed.at(1)->containerObject());
    QVERIFY(probe);
    // Joins resistor p with the probe's first terminal into one generated node. The next three
    // lines put three terminals on "mid", for two nodes in all.
    QVERIFY(own.connectTerminals(placed.at(0)->elementNode(QStringLiteral("p")), probe->terminal(0)));
    own.connectTerminal(placed.at(0)->elementNode(QStringLiteral("n")), QStringLiteral("mid"));
    own.connectTerminal(placed.at(2)->elementNode(QStringLiteral("p")), QStringLiteral("mid"));
    own.connectTerminal(placed.at(3)->elementNode(QStringLiteral("p")), QStringLiteral("mid"));
    // An output variable on the capacitor that clear must also remove.
    own.addOutputVariable(QStringLiteral("vmid"), placed.at(2), QStringLiteral("v"), false);
    QCOMPARE(own.nodeCount(), 2);
    QVERIFY(names.isNameRegistered(QStringLiteral("mid")));
    // At least one name per element plus "mid".
    QVERIFY(names.registeredNameCount() >= placed.size() + 1);

    // Context object for the connections. It is declared after own, so it is destroyed first and
    // its connections go with it.
    QObject heard;
    int elementsRemoved = 0;
    int nodesRemoved = 0;
    if (listener == QLatin1String("circuit")) {
        connect(&own, &HostCircuit::elementRemoved, &heard, [&elementsRemoved] { ++elementsRemoved; });
        connect(&own, &HostCircuit::nodeRemoved, &heard, [&nodesRemoved] { ++nodesRemoved; });
    } else if (listener == QLatin1String("node")) {
        // The empty slot only makes the node have a listener during clear.
        connect(qobject_cast<HostNode *>(own.node(1)->containerObject()), &HostNode::nodeChanged, &heard, [] {});
    }

    own.clear();
    QCOMPARE(destroyed, placed.size());
    QCOMPARE(owner.leaving, placed.size());
    QCOMPARE(FakeElement::liveCount, 0);
    QCOMPARE(own.elementCount(), 0);
    QCOMPARE(own.nodeCount(), 0);
    QCOMPARE(own.outputVariableCount(), 0);
    // Captions and node names are all released with the circuit.
    QCOMPARE(names.registeredNameCount(), 0);
    if (listener == QLatin1String("circuit")) {
        QCOMPARE(elementsRemoved, placed.size());
        QCOMPARE(nodesRemoved, 2);
    }

    // After clear, numbering restarts at R1 and "mid" is free to make a new node.
    ICircuitElement *again = own.placeElement(QStringLiteral("resistor"));
    QCOMPARE(again->caption(), QStringLiteral("R1"));
    QCOMPARE(own.connectTerminal(again->elementNode(QStringLiteral("p")), QStringLiteral("mid"))->nodeName(),
             QStringLiteral("mid"));
    own.clear();
}

// Builds a source and resistor between nodes in and gnd, plus a ground and a fake probe on in.
// Captions are fixed explicitly so the deck text does not depend on numbering.
void tst_HostCircuit::solverDeck()
{
    ICircuitElement *v = circuit->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *g = circuit->placeElement(QStringLiteral("ground"));
    ICircuitElement *f = circuit->placeElement(QStringLiteral("probe.test"));
    QVERIFY(circuit->setElementCaption(v, QStringLiteral("V1")));
    QVERIFY(circuit->setElementCaption(r, QStringLiteral("R1")));
    QVERIFY(circuit->setElementCaption(g, QStringLiteral("G1")));
    QVERIFY(circuit->setElementCaption(f, QStringLiteral("F1")));
    circuit->connectTerminal(v->elementNode(QStringLiteral("p")), QStringLiteral("in"));
    circuit->connectTerminal(r->elementNode(QStringLiteral("p")), QStringLiteral("in"));
    circuit->connectTerminal(f->elementNode(QStringLiteral("in")), QStringLiteral("in"));
    circuit->connectTerminal(v->elementNode(QStringLiteral("n")), QStringLiteral("gnd"));
    circuit->connectTerminal(r->elementNode(QStringLiteral("n")), QStringLiteral("gnd"));
    circuit->connectTerminal(g->elementNode(QStringLiteral("gnd")), QStringLiteral("gnd"));
    // vr goes to output index 0, so vf, set by expression, is expected at index 1.
    QVERIFY(circuit->addOutputVariable(QStringLiteral("vr"), r, QStringLiteral("v"), false));
    circuit->setOutputVariable(QStringLiteral("vf"), QStringLiteral("F1.gain"));
    QCOMPARE(circuit->outputVariableExpression(1), QStringLiteral("F1.gain"));

    QString deck;
    QTextStream stream(&deck);
    // The expected text shows element lines as type letter plus caption, for example "VV1". The
    // gnd node is written as 0, and values are the ones the elements were placed with. The ground,
    // the fake probe and vf only appear as comment lines.
    QVERIFY(hostModel()->solver()->writeSolverInput(stream));
    // Values as plain numbers, ground as 0, output variables as the
    // expressions ngspice computes them by; what cannot be written is said.
    QCOMPARE(deck, QStringLiteral("* circuit written by the reference host\n"
                                  "VV1 in 0 DC 5 AC 0\n"
                                  "RR1 in 0 1000\n"
                                  "* ground G1 at 0\n"
                                  "* F1: no solver line for type probe.test\n"
                                  "* vr = v(in)-0 [V]\n"
                                  "* left out: vf: its element names no solver variable for it (vf=block_gain)\n"
                                  ".end\n"));
}

QTEST_MAIN(tst_HostCircuit)
#include "tst_hostcircuit.moc"
