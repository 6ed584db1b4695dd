// Terminals and circuit nodes of a reference-host circuit dropped onto the
// symbol body with the real drag payload, and the node items made from them.
#include "csubcircuitcomponent.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "pluginhost.h"
#include "noderef.h"

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QDataStream>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QIODevice>
#include <QMimeData>
#include <QPointer>
#include <QtTest>

// Shares one host circuit across tests; each test gets a fresh scene holding a new symbol item,
// and a separate widget that stands for the drag source.
class tst_SymbolDrop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void itemColour();
    void payload();
    void drop_data();
    void drop();
    void sameNodeTwice();
    void nodeBindsATerminalOnIt_data();
    void nodeBindsATerminalOnIt();
    void dragAcceptance_data();
    void dragAcceptance();
    void nodeItemReference();
    void highlight();

private:
    // Picks which of the two references ref builds.
    enum Source { Terminal, Node };
    NodeRef ref(Source source) const;
    // Returns true only when the symbol item accepted the drop and set the move action itself.
    bool dropOn(CSubCircuitItem *symbol, const QByteArray &payload, const QPointF &pos,
                bool withSource = true, const QString &format = QLatin1String(NodeRef::mimeType()));

    HostCircuit *m_circuit = nullptr;
    ICircuitElement *m_r1 = nullptr;
    ICircuitElement *m_c1 = nullptr;
    // The only node in this circuit; R1.n stays open.
    ICircuitNode *m_node = nullptr; // joins R1.p and C1.p
    QGraphicsScene *m_scene = nullptr;
    CSubCircuitItem *m_symbol = nullptr;
    // Given as the drop's source so the drop counts as one from this process; never shown.
    QWidget *m_dragSource = nullptr;
    QWidgetList m_hostWidgets; // the host's own, e.g. its element explorer
};

void tst_SymbolDrop::initTestCase()
{
    QString error;
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    m_circuit = PluginHost::circuit();
    QVERIFY(m_circuit);
    m_r1 = m_circuit->placeElement(QStringLiteral("resistor"));
    m_c1 = m_circuit->placeElement(QStringLiteral("capacitor"));
    QVERIFY(m_r1 && m_c1);
    // connectTerminals returns the node that now joins both terminals.
    m_node = m_circuit->connectTerminals(m_r1->elementNode(QStringLiteral("p")),
                                         m_c1->elementNode(QStringLiteral("p")));
    QVERIFY(m_node);
    m_hostWidgets = QApplication::topLevelWidgets();
}

void tst_SymbolDrop::cleanupTestCase()
{
    m_circuit->clear();
    PluginHost::stop();
}

void tst_SymbolDrop::init()
{
    // The scene owns the symbol item, so deleting the scene in cleanup also removes the symbol and
    // its node items.
    m_scene = new QGraphicsScene;
    m_symbol = new CSubCircuitItem;
    m_scene->addItem(m_symbol);
    m_dragSource = new QWidget;
}

void tst_SymbolDrop::cleanup()
{
    delete m_scene;
    delete m_dragSource;
    // Waits until only the host's own top-level windows remain.
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), m_hostWidgets.size());
}

// The node reference also names R1.p, a terminal on the node; the terminal reference names R1.n,
// which is on no node.
NodeRef tst_SymbolDrop::ref(Source source) const
{
    NodeRef ref;
    if (source == Node) {
        ref.kind = NodeRef::CircuitNodeKind;
        ref.node = m_node;
        ref.elementNode = m_r1->elementNode(QStringLiteral("p"));
    } else {
        ref.kind = NodeRef::ElementNodeKind;
        ref.elementNode = m_r1->elementNode(QStringLiteral("n"));
    }
    return ref;
}

bool tst_SymbolDrop::dropOn(CSubCircuitItem *symbol, const QByteArray &payload, const QPointF &pos,
                            bool withSource, const QString &format)
{
    QMimeData mime;
    mime.setData(format, payload);
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setPos(pos);
    // pos is in the symbol item's coordinates; the scene position is mapped through the item.
    drop.setScenePos(symbol->mapToScene(pos));
    drop.setMimeData(&mime);
    drop.setPossibleActions(Qt::MoveAction);
    drop.setProposedAction(Qt::MoveAction);
    drop.setSource(withSource ? m_dragSource : nullptr);
    // As the scene hands it on: accepted unless refused, no action yet.
    drop.setDropAction(Qt::IgnoreAction);
    m_scene->sendEvent(symbol, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::MoveAction;
}

void tst_SymbolDrop::itemColour()
{
    CSubCircuitComponent *component = CSubCircuitComponent::instance();
    QVERIFY(component);
    // The symbol made in init takes the component's current item colour.
    QCOMPARE(m_symbol->brush().color(), component->subCircuitItemColor());

    const QString previous = component->subCircuitItemColorName();
    // The name is restored right after building the red item, before any comparison can end the
    // test early and leave red for later tests.
    component->setSubCircuitItemColorName(QStringLiteral("red"));
    CSubCircuitItem red;
    component->setSubCircuitItemColorName(previous);
    QCOMPARE(red.brush().color(), QColor(Qt::red));
    // Read once, at construction.
    QCOMPARE(m_symbol->brush().color(), QColor(previous));
}

void tst_SymbolDrop::payload()
{
    const NodeRef node = ref(Node);
    const QByteArray payload = node.toPayload();
    // Twenty bytes: a qint32 kind of 4 bytes and two quint64 pointers of 8 bytes each, read back
    // in that order below.
    QCOMPARE(payload.size(), 20);

    QDataStream stream(payload);
    qint32 kind = 0;
    quint64 nodePointer = 0;
    quint64 terminalPointer = 0;
    stream >> kind >> nodePointer >> terminalPointer;
    // A circuit node reference is written with kind 3.
    QCOMPARE(kind, 3);
    QCOMPARE(nodePointer, quint64(quintptr(node.node)));
    QCOMPARE(terminalPointer, quint64(quintptr(node.elementNode)));

    NodeRef decoded;
    QVERIFY(NodeRef::fromPayload(payload, &decoded));
    QCOMPARE(decoded, node);
    // The first 12 bytes and a 21-byte copy are both refused, so the decoder wants exactly 20
    // bytes.
    QVERIFY(!NodeRef::fromPayload(payload.left(12), &decoded));
    QVERIFY(!NodeRef::fromPayload(payload + '\0', &decoded));
}

void tst_SymbolDrop::drop_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QPointF>("placed");
    // Each expected place is the drop point moved to the nearest multiple of 10 on both axes:
    // (-33, 16) gives (-30, 20), (4, -27) gives (0, -30).
    QTest::newRow("terminal on the left edge") << int(Terminal) << QPointF(-33, 16) << true
                                               << QPointF(-30, 20);
    QTest::newRow("node on the top edge") << int(Node) << QPointF(4, -27) << true << QPointF(0, -30);
    QTest::newRow("node at a corner") << int(Node) << QPointF(33, 28) << true << QPointF(30, 30);
    QTest::newRow("terminal inside the body") << int(Terminal) << QPointF(-10, 0) << false
                                              << QPointF();
    QTest::newRow("node outside the band") << int(Node) << QPointF(50, 0) << false << QPointF();
}

void tst_SymbolDrop::drop()
{
    QFETCH(int, source);
    QFETCH(QPointF, pos);
    QFETCH(bool, accepted);
    QFETCH(QPointF, placed);

    const NodeRef dropped = ref(Source(source));
    QCOMPARE(dropOn(m_symbol, dropped.toPayload(), pos), accepted);

    const QList<CSubCircuitNodeItem *> items = m_symbol->nodeItems();
    QCOMPARE(items.size(), accepted ? 1 : 0);
    // A refused drop adds no child item either.
    QCOMPARE(m_symbol->childItems().size(), accepted ? 1 : 0);
    if (!accepted)
        return;
    CSubCircuitNodeItem *item = items.first();
    // A node keeps its name for the user, but binds to the terminal the
    // drag named on it, in the form a reader finds it by.
    const QString original = m_r1->elementName() + (source == Node ? QStringLiteral("_p") : QStringLiteral("_n"));
    QCOMPARE(item->nodeRef(), dropped);
    QCOMPARE(item->originalName(), original);
    // A node keeps the node's name; a terminal's name is its original name.
    QCOMPARE(item->name(), source == Node ? m_node->nodeName() : original);
    QCOMPARE(item->boundTerminal(), dropped.elementNode);
    QCOMPARE(item->pos(), placed);
    QCOMPARE(item->parentItem(), m_symbol);
}

void tst_SymbolDrop::sameNodeTwice()
{
    // The node dropped again at a new point replaces its first item instead of adding one, and the
    // replacement comes after the terminal item in the list.
    QVERIFY(dropOn(m_symbol, ref(Node).toPayload(), QPointF(-33, 0)));
    QVERIFY(dropOn(m_symbol, ref(Terminal).toPayload(), QPointF(0, 33)));
    // A QPointer shows when the first item is deleted; QTRY_VERIFY allows deletion to be deferred.
    QPointer<QObject> first = m_symbol->nodeItems().first();
    QVERIFY(dropOn(m_symbol, ref(Node).toPayload(), QPointF(33, 0)));

    const QList<CSubCircuitNodeItem *> items = m_symbol->nodeItems();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->nodeRef(), ref(Terminal));
    QCOMPARE(items.at(1)->nodeRef(), ref(Node));
    // The second drop at (33, 0) lands at (30, 0).
    QCOMPARE(items.at(1)->pos(), QPointF(30, 0));
    QTRY_VERIFY(first.isNull());
    QCOMPARE(m_symbol->childItems().size(), 2);
}

void tst_SymbolDrop::nodeBindsATerminalOnIt_data()
{
    QTest::addColumn<QString>("named"); // the terminal the payload names beside the node
    QTest::addColumn<QString>("bound");
    QTest::newRow("the node alone") << QString() << QStringLiteral("first");
    QTest::newRow("a terminal on it") << QStringLiteral("C1.p") << QStringLiteral("C1.p");
    // A terminal elsewhere would bind the symbol terminal off the node.
    QTest::newRow("a terminal not on it") << QStringLiteral("R1.n") << QStringLiteral("first");
}

void tst_SymbolDrop::nodeBindsATerminalOnIt()
{
    QFETCH(QString, named);
    QFETCH(QString, bound);
    // Names starting with R1 pick R1, any other C1; the terminal is the part after the dot.
    const auto terminal = [this](const QString &which) {
        ICircuitElement *element = which.startsWith(QLatin1String("R1")) ? m_r1 : m_c1;
        return element->elementNode(which.section(QLatin1Char('.'), 1));
    };
    NodeRef dropped;
    dropped.kind = NodeRef::CircuitNodeKind;
    dropped.node = m_node;
    dropped.elementNode = named.isEmpty() ? nullptr : terminal(named);
    // (-30, 0) is on the left edge band, so each row's drop is taken.
    QVERIFY(dropOn(m_symbol, dropped.toPayload(), QPointF(-30, 0)));

    CSubCircuitNodeItem *item = m_symbol->nodeItems().value(0);
    QVERIFY(item);
    // "first" means the node's terminal at index 0.
    ICircuitElementNode *expected = bound == QLatin1String("first") ? m_node->elementNode(0) : terminal(bound);
    QCOMPARE(item->boundTerminal(), expected);
    QCOMPARE(item->nodeRef().elementNode, expected);
    QCOMPARE(item->originalName(), expected->element()->elementName() + QLatin1Char('_') + expected->nodeName());
    QCOMPARE(item->name(), m_node->nodeName());
    QVERIFY(item->toolTip().contains(QStringLiteral("Bound to terminal %1 of %2, on node %3")
                                         .arg(expected->nodeName(), expected->element()->elementName(),
                                              m_node->nodeName())));
}

void tst_SymbolDrop::dragAcceptance_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<bool>("accepted");
    const QString node = QLatin1String(NodeRef::mimeType());
    QTest::newRow("node type on the band") << node << QPointF(-30, 0) << true << true;
    QTest::newRow("node type inside the body") << node << QPointF(0, 0) << true << false;
    QTest::newRow("other type on the band") << QStringLiteral("text/plain") << QPointF(-30, 0)
                                            << true << false;
    // Raw addresses from another process must never be used.
    QTest::newRow("drag from another process") << node << QPointF(-30, 0) << false << false;
}

void tst_SymbolDrop::dragAcceptance()
{
    QFETCH(QString, format);
    QFETCH(QPointF, pos);
    QFETCH(bool, withSource);
    QFETCH(bool, accepted);
    // Only the node reference type, dropped on the band from this process, is taken, and each
    // taken drop adds exactly one node item.
    QCOMPARE(dropOn(m_symbol, ref(Terminal).toPayload(), pos, withSource, format), accepted);
    QCOMPARE(m_symbol->nodeItems().size(), accepted ? 1 : 0);

    // The old layout with 4-byte pointers is refused, not misread.
    QByteArray old;
    // The old form is a qint32 kind and two 4-byte values, 12 bytes, which the length check
    // refuses.
    QDataStream stream(&old, QIODevice::WriteOnly);
    stream << qint32(2) << quint32(0x1234) << quint32(0x5678);
    // (30, 0) is on the band, so only the payload's form can cause the refusal.
    QVERIFY(!dropOn(m_symbol, old, QPointF(30, 0)));
}

void tst_SymbolDrop::nodeItemReference()
{
    ICircuitElementNode *terminal = m_r1->elementNode(QStringLiteral("p"));
    auto *byTerminal = new CSubCircuitNodeItem(m_symbol);
    NodeRef terminalRef;
    terminalRef.kind = NodeRef::ElementNodeKind;
    terminalRef.elementNode = terminal;
    byTerminal->setNodeRef(terminalRef);
    // The terminal's "Nodes" property names its circuit node.
    const QString boundToP = QStringLiteral("Bound to terminal p of %1, on node %2")
                                     .arg(m_r1->elementName(), m_node->nodeName());
    // The second tool tip line tells what the item is bound to.
    QCOMPARE(byTerminal->toolTip().section(QLatin1Char('\n'), 1, 1), boundToP);
    // The fill takes the terminal's colour; the outline stays black.
    QCOMPARE(byTerminal->brush().color(), terminal->color());
    QCOMPARE(byTerminal->pen().color(), QColor(Qt::black));

    // A node without a terminal named binds its first one.
    auto *byNode = new CSubCircuitNodeItem(m_symbol);
    NodeRef nodeRef;
    nodeRef.kind = NodeRef::CircuitNodeKind;
    nodeRef.node = m_node;
    byNode->setNodeRef(nodeRef);
    // With no terminal named, the item binds the node's terminal at index 0 and takes its colour.
    QCOMPARE(byNode->boundTerminal(), m_node->elementNode(0));
    QCOMPARE(byNode->brush().color(), m_node->elementNode(0)->color());

    // An open terminal says so.
    auto *open = new CSubCircuitNodeItem(m_symbol);
    NodeRef openRef;
    openRef.kind = NodeRef::ElementNodeKind;
    openRef.elementNode = m_r1->elementNode(QStringLiteral("n"));
    open->setNodeRef(openRef);
    // R1.n is on no node, so the line ends with "not connected".
    QCOMPARE(open->toolTip().section(QLatin1Char('\n'), 1, 1),
             QStringLiteral("Bound to terminal n of %1, not connected").arg(m_r1->elementName()));

    // The same reference again leaves the name tooltip in place.
    byNode->setName(QStringLiteral("OUT"));
    const QString named = byNode->toolTip();
    QVERIFY(named.startsWith(QStringLiteral("Name : OUT (Default : )\n")));
    byNode->setNodeRef(nodeRef);
    QCOMPARE(byNode->toolTip(), named);
}

void tst_SymbolDrop::highlight()
{
    QVERIFY(dropOn(m_symbol, ref(Terminal).toPayload(), QPointF(-30, 0)));
    QVERIFY(dropOn(m_symbol, ref(Node).toPayload(), QPointF(30, 0)));
    CSubCircuitNodeItem *terminalItem = m_symbol->nodeItems().at(0);
    CSubCircuitNodeItem *nodeItem = m_symbol->nodeItems().at(1);

    // Highlighting scales the matching item up for a while; QTRY waits for the growth and then for
    // the return to the identity transform.
    m_symbol->highlight(m_node);
    QTRY_VERIFY(nodeItem->transform().m11() > 1.0);
    // The terminal item is bound to R1.n, not on the node, so it stays unscaled.
    QCOMPARE(terminalItem->transform(), QTransform());
    QTRY_COMPARE(nodeItem->transform(), QTransform());

    // Matched by the terminal, not by the node item's terminal.
    m_symbol->highlight(m_r1->elementNode(QStringLiteral("n")));
    QTRY_VERIFY(terminalItem->transform().m11() > 1.0);
    // The node item, bound to R1.p, is not scaled by a highlight of R1.n.
    QCOMPARE(nodeItem->transform(), QTransform());
    QTRY_COMPARE(terminalItem->transform(), QTransform());
}

QTEST_MAIN(tst_SymbolDrop)
#include "tst_symboldrop.moc"
