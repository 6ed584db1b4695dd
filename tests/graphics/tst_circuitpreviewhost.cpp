// The circuit preview on the reference host's live canvas: presses name
// terminals and nodes, drags carry them, double clicks open the host's
// property editor.
#include "ccircuitpreview.h"
#include "csubcircuiteditor.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "hostcircuiteditor.h"
#include "hostcircuitscene.h"
#include "hostnodeitem.h"
#include "hostwireitem.h"
#include "pluginhost.h"
#include "modalanswer.h"
#include "noderef.h"

#include <abstractcomponent.h>
#include <icircuiteditor.h>
#include <icircuiteditorext.h>
#include <icircuitelement.h>
#include <icircuitview.h>
#include <ipropertyeditor.h>

#include <QDrag>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

// Shares one host circuit, built once in initTestCase, across all tests, and gives each test a
// fresh preview over the host editor's live scene, deleted again in cleanup.
class tst_CircuitPreviewHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void press_data();
    void press();
    void dragThresholdAndPayload_data();
    void dragThresholdAndPayload();
    void oneDragPerPress_data();
    void oneDragPerPress();
    void propertyDialog_data();
    void propertyDialog();
    void selectedNodeItemMarksHostItem_data();
    void selectedNodeItemMarksHostItem();

private:
    // What the host canvas marks: kind and the terminal, node or element shown.
    QPair<int, void *> marked() const;
    // A view position where the topmost item is the canvas item showing what.
    QPoint positionOf(int kind, void *what) const;
    // Scans the viewport on a 4-pixel grid and returns the first point with no item under it, or
    // (-1, -1) when every grid point is covered.
    QPoint emptyPosition() const;
    // A view position on the middle of one of the node's wire segments,
    // where that segment is the topmost item.
    QPoint wirePosition(ICircuitNode *node) const;
    // Sends a synthetic mouse event of the given type to the preview's viewport at a viewport
    // position.
    void send(QEvent::Type type, const QPoint &pos);

    HostCircuit *m_circuit = nullptr;
    ICircuitEditor *m_editor = nullptr;
    // Maps canvas items to their kind and to the element, terminal or node they show.
    ICircuitEditorExt *m_ext = nullptr;
    ICircuitElement *m_r1 = nullptr;
    ICircuitElement *m_c1 = nullptr;
    ICircuitNode *m_out = nullptr; // joins R1.n and C1.p; R1.p stays open
    CCircuitPreview *m_preview = nullptr;
    // The host's own top-level windows, counted after start so cleanup can wait until only they
    // remain.
    QWidgetList m_hostWidgets;
};

void tst_CircuitPreviewHost::initTestCase()
{
    QString error;
    // QVERIFY2 prints the plugin's error text when start fails.
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    m_editor = Dorn::findInterface<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0");
    QVERIFY(m_editor && m_editor->circuitView());
    // The extension is reached from the editor's container object by qobject_cast; without it no
    // canvas item can be told apart.
    m_ext = qobject_cast<ICircuitEditorExt *>(m_editor->containerObject());
    QVERIFY(m_ext);
    m_circuit = PluginHost::circuit();
    QVERIFY(m_circuit);
    m_r1 = m_circuit->placeElement(QStringLiteral("resistor"));
    m_c1 = m_circuit->placeElement(QStringLiteral("capacitor"));
    QVERIFY(m_r1 && m_c1);
    // The second call joins C1.p to the same name "OUT", so both terminals end on the node kept in
    // m_out.
    m_out = m_circuit->connectTerminal(m_r1->elementNode(QStringLiteral("n")), QStringLiteral("OUT"));
    m_circuit->connectTerminal(m_c1->elementNode(QStringLiteral("p")), QStringLiteral("OUT"));
    QVERIFY(m_out);
    // Taken after the circuit is built, so any windows the host opened by then count as its own.
    m_hostWidgets = QApplication::topLevelWidgets();
}

void tst_CircuitPreviewHost::cleanupTestCase()
{
    // Guarded because initTestCase can fail before the circuit is set.
    if (m_circuit)
        m_circuit->clear();
    PluginHost::stop();
}

void tst_CircuitPreviewHost::init()
{
    m_preview = new CCircuitPreview;
    // Sharing the host editor's scene makes the preview show the live canvas items, not copies.
    m_preview->setScene(m_editor->circuitView()->scene());
    m_preview->setCircuitEditor(m_editor);
    m_preview->resize(400, 400);
    m_preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_preview));
    // Fitting brings every item into view, which positionOf and emptyPosition need, since both
    // search only the visible viewport.
    m_preview->zoomFit();
}

void tst_CircuitPreviewHost::cleanup()
{
    delete m_preview;
    m_preview = nullptr;
    // QTRY_COMPARE waits until the preview and any dialog it opened are gone, back to the host's
    // own window count.
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), m_hostWidgets.size());
}

// Walks every scene item, keeps those of the asked kind whose shown object, read through m_ext for
// that kind, is what; then scans each pixel of the item's rectangle in view coordinates until
// itemAt returns that very item, so covered parts are skipped. Returns (-1, -1) when no visible
// pixel exists; callers check x >= 0.
QPoint tst_CircuitPreviewHost::positionOf(int kind, void *what) const
{
    const QList<QGraphicsItem *> items = m_preview->scene()->items();
    for (QGraphicsItem *item : items) {
        if (m_ext->itemKind(item) != kind)
            continue;
        void *shown = kind == ICircuitEditorExt::ElementItem
                ? static_cast<void *>(m_ext->itemElement(item))
                : kind == ICircuitEditorExt::ElementNodeItem
                ? static_cast<void *>(m_ext->itemElementNode(item))
                : static_cast<void *>(m_ext->itemNode(item));
        if (shown != what)
            continue;
        // mapFromScene yields a polygon; its bounding rectangle bounds the pixel scan.
        const QRect area = m_preview->mapFromScene(item->sceneBoundingRect()).boundingRect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (m_preview->itemAt(QPoint(x, y)) == item)
                    return QPoint(x, y);
    }
    return QPoint(-1, -1);
}

QPoint tst_CircuitPreviewHost::wirePosition(ICircuitNode *node) const
{
    // Reaches the host's own editor class for the node item that draws the net; if the editor is
    // of another class the result is (-1, -1).
    auto *editor = qobject_cast<HostCircuitEditor *>(m_editor->containerObject());
    HostNodeItem *net = editor ? editor->circuitScene()->nodeItem(node) : nullptr;
    if (!net)
        return QPoint(-1, -1);
    for (HostWireItem *wire : net->wireItems()) {
        const QPoint pos = m_preview->mapFromScene(wire->segment().center());
        // A segment's middle may lie under another item, such as a terminal; then the next segment
        // is tried.
        if (m_preview->itemAt(pos) == wire)
            return pos;
    }
    return QPoint(-1, -1);
}

QPoint tst_CircuitPreviewHost::emptyPosition() const
{
    const QRect area = m_preview->viewport()->rect();
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4)
            if (!m_preview->itemAt(QPoint(x, y)))
                return QPoint(x, y);
    return QPoint(-1, -1);
}

void tst_CircuitPreviewHost::send(QEvent::Type type, const QPoint &pos)
{
    QWidget *viewport = m_preview->viewport();
    // Press, release and double click name the left button as the cause, a move names none;
    // buttons held are none only after the release, so a move is reported with the left button
    // down.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                        : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    // Mouse events go to the viewport, where QGraphicsView receives them.
    QApplication::sendEvent(viewport, &event);
}

void tst_CircuitPreviewHost::press_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("signal");
    // A wired terminal is picked as itself, not as its node.
    QTest::newRow("connected terminal") << QStringLiteral("R1.n") << QStringLiteral("terminal");
    QTest::newRow("open terminal") << QStringLiteral("R1.p") << QStringLiteral("terminal");
    QTest::newRow("circuit node") << QStringLiteral("OUT") << QStringLiteral("node");
    // A wire is the drawing of its net: pressed, it picks the net.
    QTest::newRow("wire of the node") << QStringLiteral("OUT wire") << QStringLiteral("node");
    QTest::newRow("empty space") << QString() << QStringLiteral("circuit");
}

void tst_CircuitPreviewHost::press()
{
    QFETCH(QString, what);
    QFETCH(QString, signal);
    QSignalSpy terminal(m_preview, qOverload<ICircuitElementNode *>(&CCircuitPreview::nodePressed));
    QSignalSpy node(m_preview, qOverload<ICircuitNode *>(&CCircuitPreview::nodePressed));
    QSignalSpy circuit(m_preview, &CCircuitPreview::circuitPressed);

    // Names with a dot take the R1 terminal after the dot, so "R1.n" gives n; other non-empty
    // names point at the OUT node, by its node item or by one of its wires.
    ICircuitElementNode *pressed = what.contains(QLatin1Char('.'))
            ? m_r1->elementNode(what.section(QLatin1Char('.'), 1)) : nullptr;
    const QPoint pos = pressed ? positionOf(ICircuitEditorExt::ElementNodeItem, pressed)
                     : what.isEmpty() ? emptyPosition()
                     : what.endsWith(QLatin1String("wire")) ? wirePosition(m_out)
                                      : positionOf(ICircuitEditorExt::NodeItem, m_out);
    // A negative x means no visible point was found for the row's target.
    QVERIFY(pos.x() >= 0);
    // Release at the same point right after the press, so no drag can start.
    send(QEvent::MouseButtonPress, pos);
    send(QEvent::MouseButtonRelease, pos);

    QCOMPARE(node.size(), signal == QLatin1String("node") ? 1 : 0);
    QCOMPARE(terminal.size(), signal == QLatin1String("terminal") ? 1 : 0);
    QCOMPARE(circuit.size(), signal == QLatin1String("circuit") ? 1 : 0);
    // Beyond the signal, the host canvas must highlight the same node the signal carried.
    if (!node.isEmpty()) {
        QCOMPARE(node.first().at(0).value<ICircuitNode *>(), m_out);
        QCOMPARE(marked(), qMakePair(int(ICircuitEditorExt::NodeItem), static_cast<void *>(m_out)));
    }
    if (!terminal.isEmpty()) {
        QCOMPARE(terminal.first().at(0).value<ICircuitElementNode *>(), pressed);
        QCOMPARE(marked(), qMakePair(int(ICircuitEditorExt::ElementNodeItem),
                                     static_cast<void *>(pressed)));
    }
}

// Reads the host scene's highlighted item and maps it to kind and shown object as positionOf does;
// gives {0, nullptr} when nothing is highlighted or the editor is not the host's class.
QPair<int, void *> tst_CircuitPreviewHost::marked() const
{
    auto *editor = qobject_cast<HostCircuitEditor *>(m_editor->containerObject());
    QGraphicsItem *item = editor ? editor->circuitScene()->highlightedItem() : nullptr;
    if (!item)
        return {0, nullptr};
    const int kind = m_ext->itemKind(item);
    void *shown = kind == ICircuitEditorExt::ElementItem
            ? static_cast<void *>(m_ext->itemElement(item))
            : kind == ICircuitEditorExt::ElementNodeItem
            ? static_cast<void *>(m_ext->itemElementNode(item))
            : static_cast<void *>(m_ext->itemNode(item));
    return {kind, shown};
}

void tst_CircuitPreviewHost::selectedNodeItemMarksHostItem_data()
{
    QTest::addColumn<bool>("byNode");
    QTest::newRow("terminal") << false;
    QTest::newRow("circuit node") << true;
}

void tst_CircuitPreviewHost::selectedNodeItemMarksHostItem()
{
    QFETCH(bool, byNode);
    // Clears any highlight left by earlier tests, so only this selection can produce the mark
    // checked below.
    m_editor->clearHighlight();
    CSubCircuitEditor symbolEditor;
    symbolEditor.setCircuitEditor(m_editor);
    // Setting the editor on the symbol editor must pass it on to its symbol item.
    QCOMPARE(symbolEditor.symbolItem()->circuitEditor(), m_editor);

    NodeRef ref;
    ref.kind = byNode ? NodeRef::CircuitNodeKind : NodeRef::ElementNodeKind;
    // The terminal row names C1.n, which sits on no node of the preview tests; the node row names
    // OUT without a terminal.
    ref.elementNode = byNode ? nullptr : m_c1->elementNode(QStringLiteral("n"));
    ref.node = byNode ? m_out : nullptr;
    // The item is made as the symbol item's child and then registered with addNodeItem, as a drop
    // would.
    auto *item = new CSubCircuitNodeItem(symbolEditor.symbolItem());
    item->setNodeRef(ref);
    item->setPos(-30, 0);
    symbolEditor.symbolItem()->addNodeItem(item);

    // Selecting the node item on the symbol alone must mark the matching host item; no press in
    // the preview is involved.
    item->setSelected(true);
    QCOMPARE(marked(), byNode ? qMakePair(int(ICircuitEditorExt::NodeItem),
                                          static_cast<void *>(m_out))
                              : qMakePair(int(ICircuitEditorExt::ElementNodeItem),
                                          static_cast<void *>(ref.elementNode)));
}

void tst_CircuitPreviewHost::dragThresholdAndPayload_data()
{
    QTest::addColumn<QString>("what"); // a terminal of R1, or the node OUT
    QTest::addColumn<int>("kind");
    QTest::newRow("connected terminal") << QStringLiteral("n") << int(NodeRef::ElementNodeKind);
    QTest::newRow("open terminal") << QStringLiteral("p") << int(NodeRef::ElementNodeKind);
    QTest::newRow("circuit node") << QStringLiteral("OUT") << int(NodeRef::CircuitNodeKind);
}

void tst_CircuitPreviewHost::dragThresholdAndPayload()
{
    QFETCH(QString, what);
    QFETCH(int, kind);
    ICircuitElementNode *terminal = kind == NodeRef::ElementNodeKind ? m_r1->elementNode(what) : nullptr;
    const QPoint pos = terminal ? positionOf(ICircuitEditorExt::ElementNodeItem, terminal)
                                : positionOf(ICircuitEditorExt::NodeItem, m_out);
    QVERIFY(pos.x() >= 0);
    // The threshold comes from the platform's start-drag distance.
    const int distance = QApplication::startDragDistance();

    send(QEvent::MouseButtonPress, pos);
    // A move whose length equals the distance starts no drag; the next move, one pixel further
    // down, passes it and does.
    send(QEvent::MouseMove, pos + QPoint(distance, 0));
    // The drag object is a child of the preview, so findChild shows whether one was made.
    QVERIFY(!m_preview->findChild<QDrag *>());
    // The drag runs (and, offscreen, ends at once) inside the move.
    send(QEvent::MouseMove, pos + QPoint(distance, 1));
    // The QDrag still exists after its exec returned, so findChild can find it for inspection.
    auto *drag = m_preview->findChild<QDrag *>();
    QVERIFY(drag);
    const QMimeData *mime = drag->mimeData();
    const QString expectedText = kind == NodeRef::CircuitNodeKind
            ? QStringLiteral("Circuit Node: ") + m_out->nodeName()
            : QStringLiteral("Element Node: ") + terminal->nodeName();
    QCOMPARE(mime->text(), expectedText);
    QVERIFY(!drag->pixmap().isNull());
    NodeRef ref;
    // The payload must decode back to the same kind, terminal and node; a circuit node row carries
    // no terminal here.
    QVERIFY(NodeRef::fromPayload(mime->data(QLatin1String(NodeRef::mimeType())), &ref));
    QCOMPARE(ref.kind, kind);
    QCOMPARE(ref.elementNode, terminal);
    QCOMPARE(ref.node, kind == NodeRef::CircuitNodeKind ? m_out : nullptr);
    send(QEvent::MouseButtonRelease, pos + QPoint(distance, 1));
    // QTRY_VERIFY waits for the drag object to be deleted after the release.
    QTRY_VERIFY(!m_preview->findChild<QDrag *>());
}

void tst_CircuitPreviewHost::oneDragPerPress_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("drags");
    QTest::newRow("moves on past the distance") << QStringLiteral("move move move") << 1;
    QTest::newRow("a new press drags again") << QStringLiteral("move press move") << 2;
    // The release went elsewhere: a move without the button ends the press.
    QTest::newRow("move without the button") << QStringLiteral("hover move") << 0;
    QTest::newRow("released first") << QStringLiteral("release move") << 0;
}

// Each drag runs an event loop of its own: a press starts at most one, and
// only while the button is held.
void tst_CircuitPreviewHost::oneDragPerPress()
{
    QFETCH(QString, gesture);
    QFETCH(int, drags);
    const QPoint pos = positionOf(ICircuitEditorExt::ElementNodeItem, m_r1->elementNode(QStringLiteral("n")));
    QVERIFY(pos.x() >= 0);
    // Three pixels past the start distance puts each step clearly beyond the threshold.
    const int far = QApplication::startDragDistance() + 3;
    QSet<QDrag *> started;
    // Collects every drag child seen after each step; the set counts each drag object once,
    // however often it is seen.
    const auto collect = [&] {
        for (QDrag *drag : m_preview->findChildren<QDrag *>())
            started.insert(drag);
    };
    send(QEvent::MouseButtonPress, pos);
    int step = 1;
    for (const QString &word : gesture.split(QLatin1Char(' '))) {
        // Step n lands n times far to the right of the press point: far, 2 * far and so on; a new
        // press resets the count to 1.
        const QPoint at = pos + QPoint(far * step++, 0);
        if (word == QLatin1String("move")) {
            send(QEvent::MouseMove, at);
        } else if (word == QLatin1String("press")) {
            // Ends the first press and starts another at the terminal, so a later move may start a
            // second drag.
            send(QEvent::MouseButtonRelease, at);
            send(QEvent::MouseButtonPress, pos);
            step = 1;
        } else if (word == QLatin1String("release")) {
            send(QEvent::MouseButtonRelease, at);
        } else if (word == QLatin1String("hover")) {
            // Moves without a button reach the view once a scene holds an
            // item that takes hover events (the scene turns tracking on).
            QWidget *viewport = m_preview->viewport();
            // Turning tracking on lets the viewport receive a move with no button down, the case
            // where a release was missed.
            viewport->setMouseTracking(true);
            QMouseEvent hover(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &hover);
        }
        collect();
    }
    // A final release ends whatever press is still open.
    send(QEvent::MouseButtonRelease, pos);
    QCOMPARE(started.size(), drags);
    QTRY_VERIFY(!m_preview->findChild<QDrag *>());
}

void tst_CircuitPreviewHost::propertyDialog_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("element") << int(ICircuitEditorExt::ElementItem);
    QTest::newRow("circuit node") << int(ICircuitEditorExt::NodeItem);
    QTest::newRow("empty space") << int(ICircuitEditorExt::NoItem);
}

void tst_CircuitPreviewHost::propertyDialog()
{
    QFETCH(int, kind);
    // The property editor component must be registered for any property dialog to appear.
    QVERIFY(Dorn::ComponentFactory::instance().findComponent(QStringLiteral("PropertyEditorComponent")));

    // Empty space is the default; the other two rows replace it with a point on C1 or on the OUT
    // node.
    QPoint pos = emptyPosition();
    QString title;
    if (kind == ICircuitEditorExt::ElementItem) {
        pos = positionOf(kind, m_c1);
        title = m_c1->caption() + QStringLiteral(" : Element Properties");
    } else if (kind == ICircuitEditorExt::NodeItem) {
        pos = positionOf(kind, m_out);
        title = m_out->nodeName() + QStringLiteral(" : Circuit Node Properties");
    }
    QVERIFY(pos.x() >= 0);

    QString shownTitle;
    QSize shownSize;
    bool hasEditor = false;
    ModalAnswer answer;
    // The handler records the dialog's title and size, notes any descendant widget that casts to
    // IPropertyEditor, then rejects so the modal dialog returns.
    answer.dialog([&](QDialog *dialog) {
        shownTitle = dialog->windowTitle();
        shownSize = dialog->size();
        const QList<QWidget *> children = dialog->findChildren<QWidget *>();
        for (QWidget *child : children)
            hasEditor = hasEditor || qobject_cast<IPropertyEditor *>(child);
        dialog->reject();
    });
    send(QEvent::MouseButtonDblClick, pos);

    // A double click on empty space opens no dialog, so the remaining checks are skipped.
    QCOMPARE(answer.seen(), kind != ICircuitEditorExt::NoItem);
    if (!answer.seen())
        return;
    QCOMPARE(shownTitle, title);
    // The dialog opens at a fixed 320 by 640.
    QCOMPARE(shownSize, QSize(320, 640));
    QVERIFY(hasEditor);
}

QTEST_MAIN(tst_CircuitPreviewHost)
#include "tst_circuitpreviewhost.moc"
