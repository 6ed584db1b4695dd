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
    void dragAcceptance_data();
    void dragAcceptance();
    void nodeItemReference();
    void highlight();

private:
    enum Source { Terminal, Node };
    NodeRef ref(Source source) const;
    bool dropOn(CSubCircuitItem *symbol, const QByteArray &payload, const QPointF &pos,
                bool withSource = true, const QString &format = QLatin1String(NodeRef::mimeType()));

    HostCircuit *m_circuit = nullptr;
    ICircuitElement *m_r1 = nullptr;
    ICircuitElement *m_c1 = nullptr;
    ICircuitNode *m_node = nullptr; // joins R1.p and C1.p
    QGraphicsScene *m_scene = nullptr;
    CSubCircuitItem *m_symbol = nullptr;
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
    m_scene = new QGraphicsScene;
    m_symbol = new CSubCircuitItem;
    m_scene->addItem(m_symbol);
    m_dragSource = new QWidget;
}

void tst_SymbolDrop::cleanup()
{
    delete m_scene;
    delete m_dragSource;
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), m_hostWidgets.size());
}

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
    QCOMPARE(m_symbol->brush().color(), component->subCircuitItemColor());

    const QString previous = component->subCircuitItemColorName();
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
    QCOMPARE(payload.size(), 20);

    QDataStream stream(payload);
    qint32 kind = 0;
    quint64 nodePointer = 0;
    quint64 terminalPointer = 0;
    stream >> kind >> nodePointer >> terminalPointer;
    QCOMPARE(kind, 3);
    QCOMPARE(nodePointer, quint64(quintptr(node.node)));
    QCOMPARE(terminalPointer, quint64(quintptr(node.elementNode)));

    NodeRef decoded;
    QVERIFY(NodeRef::fromPayload(payload, &decoded));
    QCOMPARE(decoded, node);
    QVERIFY(!NodeRef::fromPayload(payload.left(12), &decoded));
    QVERIFY(!NodeRef::fromPayload(payload + '\0', &decoded));
}

void tst_SymbolDrop::drop_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QPointF>("pos");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QPointF>("placed");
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
    QCOMPARE(m_symbol->childItems().size(), accepted ? 1 : 0);
    if (!accepted)
        return;
    CSubCircuitNodeItem *item = items.first();
    const QString name = source == Node
            ? m_node->nodeName()
            : m_r1->elementName() + QStringLiteral("_n");
    QCOMPARE(item->nodeRef(), dropped);
    QCOMPARE(item->originalName(), name);
    QCOMPARE(item->name(), name);
    QCOMPARE(item->pos(), placed);
    QCOMPARE(item->parentItem(), m_symbol);
}

void tst_SymbolDrop::sameNodeTwice()
{
    QVERIFY(dropOn(m_symbol, ref(Node).toPayload(), QPointF(-33, 0)));
    QVERIFY(dropOn(m_symbol, ref(Terminal).toPayload(), QPointF(0, 33)));
    QPointer<QObject> first = m_symbol->nodeItems().first();
    QVERIFY(dropOn(m_symbol, ref(Node).toPayload(), QPointF(33, 0)));

    const QList<CSubCircuitNodeItem *> items = m_symbol->nodeItems();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->nodeRef(), ref(Terminal));
    QCOMPARE(items.at(1)->nodeRef(), ref(Node));
    QCOMPARE(items.at(1)->pos(), QPointF(30, 0));
    QTRY_VERIFY(first.isNull());
    QCOMPARE(m_symbol->childItems().size(), 2);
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
    QCOMPARE(dropOn(m_symbol, ref(Terminal).toPayload(), pos, withSource, format), accepted);
    QCOMPARE(m_symbol->nodeItems().size(), accepted ? 1 : 0);

    // The old layout with 4-byte pointers is refused, not misread.
    QByteArray old;
    QDataStream stream(&old, QIODevice::WriteOnly);
    stream << qint32(2) << quint32(0x1234) << quint32(0x5678);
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
    QCOMPARE(byTerminal->toolTip(), QStringLiteral("%1 (p)").arg(m_node->nodeName()));
    QCOMPARE(byTerminal->brush().color(), terminal->color());

    auto *byNode = new CSubCircuitNodeItem(m_symbol);
    NodeRef nodeRef;
    nodeRef.kind = NodeRef::CircuitNodeKind;
    nodeRef.node = m_node;
    byNode->setNodeRef(nodeRef);
    QCOMPARE(byNode->toolTip(), m_node->nodeName());
    QCOMPARE(byNode->brush().color(), m_node->elementNode(0)->color());

    // The same reference again leaves the name tooltip in place.
    byNode->setName(QStringLiteral("OUT"));
    const QString named = byNode->toolTip();
    byNode->setNodeRef(nodeRef);
    QCOMPARE(byNode->toolTip(), named);
}

void tst_SymbolDrop::highlight()
{
    QVERIFY(dropOn(m_symbol, ref(Terminal).toPayload(), QPointF(-30, 0)));
    QVERIFY(dropOn(m_symbol, ref(Node).toPayload(), QPointF(30, 0)));
    CSubCircuitNodeItem *terminalItem = m_symbol->nodeItems().at(0);
    CSubCircuitNodeItem *nodeItem = m_symbol->nodeItems().at(1);

    m_symbol->highlight(m_node);
    QTRY_VERIFY(nodeItem->transform().m11() > 1.0);
    QCOMPARE(terminalItem->transform(), QTransform());
    QTRY_COMPARE(nodeItem->transform(), QTransform());

    // Matched by the terminal, not by the node item's terminal.
    m_symbol->highlight(m_r1->elementNode(QStringLiteral("n")));
    QTRY_VERIFY(terminalItem->transform().m11() > 1.0);
    QCOMPARE(nodeItem->transform(), QTransform());
    QTRY_COMPARE(terminalItem->transform(), QTransform());
}

QTEST_MAIN(tst_SymbolDrop)
#include "tst_symboldrop.moc"
