/*
 * Tests how the circuit editor's graphics scene tracks the host circuit model, using Qt Test
 * data-driven slots. initTestCase starts the registered components, looks up the editor service
 * with its extension interface and scene, and registers a fake element factory under "test" so
 * that "probe.test" elements can be placed. init clears the circuit and the highlight before every
 * case and expects an empty scene. Private helpers find items by kind through the extension's
 * itemKind/itemElement/itemElementNode/itemNode, describe the scene as sorted text lines, and
 * render it to an image. Each case compares those views before and after edits, highlights, saves,
 * loads, reads and clears on the one circuit, editor and scene that all cases share.
 */
#include "fakeelement.h"
#include "hostfixture.h"

#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementitem.h>
#include <hostnodeitem.h>
#include <hostwireitem.h>
#include <hostproject.h>
#include <hostremovedterminalitem.h>
#include <hostterminalitem.h>
#include <hostwirerouter.h>
#include <referencehost.h>

#include <icircuitelementfactorycollection.h>
#include <icircuiteditor.h>
#include <icircuiteditorext.h>
#include <icircuitview.h>

#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <hostelementplacement.h>
#include <ieditableproperties.h>

#include <algorithm>

// The circuit editor's canvas against the host circuit: the scene follows
// what is added, renamed and removed, answers what each item shows, marks
// one item at a time, and is rebuilt when a project is opened and closed.
class tst_HostCanvas : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any case; the pointer fields stay null until it gets past each of its
    // checks.
    void initTestCase();
    void cleanupTestCase();
    // Runs before every case, so each case starts with an empty circuit, no mark and an empty
    // scene.
    void init();

    // Checks the registered name of the editor service and that its view shows the shared scene.
    void service();
    void elementsAndTerminals_data();
    void elementsAndTerminals();
    void nodes();
    void renames_data();
    void renames();
    void elementDeletedBehindTheCircuit();
    void highlight_data();
    void highlight();
    void projectLoadAndClose();
    void clearWhileEditing();
    void terminalBounds_data();
    void terminalBounds();
    void foreignItems();
    void othersItemsOutliveAClear();
    void readTakenOnceDone();
    void projectReadAsDrawn_data();
    void projectReadAsDrawn();
    void wordsFitTheirPlace();
    void fewTopLevelItems_data();
    void fewTopLevelItems();
    void drawingRect_data();
    void drawingRect();
    void wordsZoomedOut_data();
    void wordsZoomedOut();

private:
    // What the canvas shows, item by item, named by captions and net
    // names: the same circuit shown gives the same lines.
    QStringList shown() const;
    // Counts through the extension's classification rather than by C++ type, so an item made in
    // another scene or a plain Qt item never counts (see foreignItems).
    QList<QGraphicsItem *> itemsOfKind(int kind) const;
    // The one item of that kind showing what; fails the test on none or several.
    QGraphicsItem *itemShowing(int kind, void *what) const;
    // Renders the whole drawing onto white with a margin, so that two pictures compare equal only
    // when they show the same drawing at the same size.
    QImage picture() const;

    // Set once in initTestCase and shared by every case; the test never deletes them.
    HostCircuit *circuit = nullptr;
    ICircuitEditor *editor = nullptr;
    ICircuitEditorExt *ext = nullptr;
    QGraphicsScene *scene = nullptr;
    // Registered by address in initTestCase, so it lives as a member for the whole run; the
    // "probe.test" elements come from it.
    FakeFactory fake;
};

void tst_HostCanvas::initTestCase()
{
    // Registration comes before start, and the service lookups below run only after the components
    // are started.
    ReferenceHost::registerComponents();
    Dorn::ComponentFactory::instance().startComponents();
    circuit = hostModel()->circuit();
    editor = findService<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0");
    QVERIFY(circuit && editor);
    // The extension is reached through the editor's container QObject with qobject_cast, not
    // through the editor interface itself.
    ext = qobject_cast<ICircuitEditorExt *>(editor->containerObject());
    QVERIFY(ext);
    QVERIFY(editor->circuitView());
    scene = editor->circuitView()->scene();
    QVERIFY(scene);
    // Makes the fake factory's element types, such as "probe.test", placeable by the circuit
    // alongside the built-in ones.
    findService<ICircuitElementFactoryCollection>("com.tarnwick.ICircuitElementFactoryCollection/1.0")
        ->registerFactory(QStringLiteral("test"), &fake);
}

void tst_HostCanvas::cleanupTestCase()
{
    // Empties the circuit, and so the canvas, before the components are stopped.
    circuit->clear();
    Dorn::ComponentFactory::instance().stopComponents();
}

void tst_HostCanvas::init()
{
    // Clearing first drops the previous case's items. Any item still left after that, such as one
    // added outside the circuit and never removed, fails the check below.
    circuit->clear();
    editor->clearHighlight();
    QVERIFY(scene->items().isEmpty());
}

QList<QGraphicsItem *> tst_HostCanvas::itemsOfKind(int kind) const
{
    QList<QGraphicsItem *> found;
    const QList<QGraphicsItem *> all = scene->items();
    for (QGraphicsItem *item : all) {
        // A net's wire segments and labels answer as the net (they are its
        // drawing); the item that shows the net is its node item.
        if (kind == ICircuitEditorExt::NodeItem && item->type() != HostNodeItem::Type)
            continue;
        // The extension returns 0 for items it does not know, so asking for kind 0 would match
        // such foreign items.
        if (ext->itemKind(item) == kind)
            found.append(item);
    }
    return found;
}

QGraphicsItem *tst_HostCanvas::itemShowing(int kind, void *what) const
{
    QList<QGraphicsItem *> found;
    for (QGraphicsItem *item : itemsOfKind(kind)) {
        // The pointer compared depends on the kind: the element for ElementItem, the terminal for
        // ElementNodeItem, the node otherwise. Casting to void* lets one comparison serve all
        // three.
        void *shown = kind == ICircuitEditorExt::ElementItem ? static_cast<void *>(ext->itemElement(item))
                : kind == ICircuitEditorExt::ElementNodeItem ? static_cast<void *>(ext->itemElementNode(item))
                                                             : static_cast<void *>(ext->itemNode(item));
        if (shown == what)
            found.append(item);
    }
    // Null on no match and on several matches, so a duplicated item fails the callers' QVERIFY
    // just as a missing one does.
    return found.size() == 1 ? found.first() : nullptr;
}

QImage tst_HostCanvas::picture() const
{
    // Items spanning 100 by 40 give a 120 by 60 image: the extra 20 matches the 10-unit margin
    // added on each side of the source rect below.
    QImage image(scene->itemsBoundingRect().size().toSize() + QSize(20, 20), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // An empty target rect makes render fill the whole image, mapping the widened source rect onto
    // it.
    scene->render(&painter, QRectF(), scene->itemsBoundingRect().adjusted(-10, -10, 10, 10));
    return image;
}

void tst_HostCanvas::service()
{
    QString name;
    // The optional second argument receives the name the service was registered under.
    QCOMPARE(findService<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0", &name), editor);
    QCOMPARE(name, QStringLiteral("CCircuitEditorComponent.circuitEditor"));
    QCOMPARE(editor->circuit(), static_cast<ICircuit *>(circuit));
    QGraphicsView *view = editor->circuitView()->graphicsView();
    QVERIFY(view);
    QCOMPARE(view->scene(), scene);
    // Asked twice, the view returns the same QGraphicsView.
    QCOMPARE(editor->circuitView()->graphicsView(), view);
}

void tst_HostCanvas::elementsAndTerminals_data()
{
    QTest::addColumn<QStringList>("types");
    QTest::newRow("one resistor") << QStringList{"resistor"};
    // Includes two grounds, so one type appears twice and items have to be told apart by element,
    // not by type.
    QTest::newRow("a row and a half") << QStringList{"resistor", "voltage_probe", "ground", "capacitor",
                                                     "voltage_source", "inductor", "current_source", "ground"};
    // The foreign element comes from the fake factory and has to get an item just as the built-in
    // types do.
    QTest::newRow("foreign element") << QStringList{"probe.test", "resistor"};
}

void tst_HostCanvas::elementsAndTerminals()
{
    QFETCH(QStringList, types);
    QList<ICircuitElement *> elements;
    for (const QString &type : types) {
        // Placed without a position, so the canvas lays each one out itself.
        elements.append(circuit->placeElement(type));
        QVERIFY2(elements.last(), qPrintable(type));
    }
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), elements.size());

    QList<QRectF> places;
    for (ICircuitElement *element : std::as_const(elements)) {
        QGraphicsItem *item = itemShowing(ICircuitEditorExt::ElementItem, element);
        QVERIFY(item);
        QCOMPARE(ext->itemElementNode(item), nullptr);
        QCOMPARE(ext->itemNode(item), nullptr);
        QCOMPARE(static_cast<HostElementItem *>(item)->caption(), element->caption());
        // Automatic layout keeps items apart: each new item's scene rect is checked against every
        // earlier one, and the element's caption names the overlap on failure.
        for (const QRectF &other : std::as_const(places))
            QVERIFY2(!other.intersects(item->sceneBoundingRect()), qPrintable(element->caption()));
        places.append(item->sceneBoundingRect());

        for (const QString &name : element->elementNodeNames()) {
            ICircuitElementNode *terminal = element->elementNode(name);
            QGraphicsItem *t = itemShowing(ICircuitEditorExt::ElementNodeItem, terminal);
            QVERIFY2(t, qPrintable(name));
            // A terminal item sits at its element item's scene position plus the terminal's own
            // offset.
            QCOMPARE(t->scenePos(), item->scenePos() + terminal->position());
            QCOMPARE(ext->itemElement(t), element);
            QCOMPARE(ext->itemNode(t), nullptr);
            // Terminals stack above their element, so they stay visible and can be hit.
            QVERIFY(t->zValue() > item->zValue());
        }
    }

    // Removing one element has to drop its item and all of its terminal items. In the "one
    // resistor" row nothing remains, so zero terminals are expected.
    ICircuitElement *first = elements.takeFirst();
    const QStringList terminals = first->elementNodeNames();
    circuit->removeElement(first);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), elements.size());
    QCOMPARE(itemShowing(ICircuitEditorExt::ElementItem, first), nullptr);
    int terminalCount = 0;
    for (ICircuitElement *element : std::as_const(elements))
        terminalCount += element->elementNodeNames().size();
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementNodeItem).size(), terminalCount);
}

void tst_HostCanvas::nodes()
{
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *c = circuit->placeElement(QStringLiteral("capacitor"));
    ICircuitElement *g = circuit->placeElement(QStringLiteral("ground"));
    ICircuitElementNode *rn = r->elementNode(QStringLiteral("n"));
    ICircuitElementNode *cp = c->elementNode(QStringLiteral("p"));
    ICircuitElementNode *gnd = g->elementNode(QStringLiteral("gnd"));
    // Two calls with the same name join one node, so the scene ends up with two nodes: OUT,
    // holding rn and cp, and "0", holding gnd.
    ICircuitNode *out = circuit->connectTerminal(rn, QStringLiteral("OUT"));
    circuit->connectTerminal(cp, QStringLiteral("OUT"));
    ICircuitNode *ground = circuit->connectTerminal(gnd, QStringLiteral("0"));

    QCOMPARE(itemsOfKind(ICircuitEditorExt::NodeItem).size(), 2);
    auto *outItem = static_cast<HostNodeItem *>(itemShowing(ICircuitEditorExt::NodeItem, out));
    QVERIFY(outItem);
    QCOMPARE(ext->itemElement(outItem), nullptr);
    QCOMPARE(ext->itemElementNode(outItem), nullptr);
    QGraphicsItem *rnItem = itemShowing(ICircuitEditorExt::ElementNodeItem, rn);
    QGraphicsItem *cpItem = itemShowing(ICircuitEditorExt::ElementNodeItem, cp);
    QCOMPARE(ext->itemNode(rnItem), out);
    QCOMPARE(ext->itemNode(cpItem), out);
    QCOMPARE(ext->itemNode(itemShowing(ICircuitEditorExt::ElementNodeItem, r->elementNode(QStringLiteral("p")))),
             nullptr);
    // The wire ends follow the order in which the terminals joined the net: rn, then cp.
    QCOMPARE(outItem->wireEnds(), (QList<QPointF>{rnItem->scenePos(), cpItem->scenePos()}));
    // Once settled, the net's wires run from one terminal to the other.
    qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene()->settleWires();
    const auto reaches = [&](const QPointF &end) {
        const QList<QLineF> segments = outItem->segments();
        // Wire points are kept on the router's fine grid.
        return std::any_of(segments.cbegin(), segments.cend(), [&](const QLineF &s) {
            // Snapping can shift coordinates slightly, so ends are compared through the router's
            // own rule rather than by exact equality.
            return HostWireRouter::samePoint(s.p1(), end) || HostWireRouter::samePoint(s.p2(), end);
        });
    };
    QVERIFY(reaches(rnItem->scenePos()));
    QVERIFY(reaches(cpItem->scenePos()));
    // Each segment answers as the net it draws.
    QVERIFY(!outItem->wireItems().isEmpty());
    for (HostWireItem *wire : outItem->wireItems()) {
        QCOMPARE(ext->itemKind(wire), int(ICircuitEditorExt::NodeItem));
        QCOMPARE(ext->itemNode(wire), out);
    }
    // A lone terminal's node still shows apart from it.
    auto *groundItem = static_cast<HostNodeItem *>(itemShowing(ICircuitEditorExt::NodeItem, ground));
    QVERIFY(groundItem);
    QCOMPARE(groundItem->wireEnds().size(), 1);
    QVERIFY(groundItem->scenePos() != groundItem->wireEnds().first());
    // Terminals are drawn above wires and wires above elements, so a press
    // on a terminal finds the terminal.
    const QList<QGraphicsItem *> stacked = scene->items(Qt::DescendingOrder);
    QGraphicsItem *rItem = itemShowing(ICircuitEditorExt::ElementItem, r);
    QVERIFY(rItem);
    QVERIFY(stacked.indexOf(rnItem) < stacked.indexOf(outItem));
    QVERIFY(stacked.indexOf(outItem) < stacked.indexOf(rItem));
    // value(0) is null on an empty list, so a miss fails the comparison instead of crashing.
    QCOMPARE(scene->items(rnItem->scenePos()).value(0), rnItem);

    // Merging the ground node into OUT drops its item and wires OUT to three.
    circuit->connectTerminals(rn, gnd);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::NodeItem).size(), 1);
    QCOMPARE(outItem->wireEnds().size(), 3);

    // cp leaves OUT, which then holds rn and gnd: three ends less one gives two.
    circuit->disconnectTerminal(cp);
    QCOMPARE(ext->itemNode(cpItem), nullptr);
    QCOMPARE(outItem->wireEnds().size(), 2);

    // With cp already disconnected, removing g and r leaves no terminal in any net, so no node
    // item remains. Only c's two terminal items are left.
    circuit->removeElement(g);
    circuit->removeElement(r);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::NodeItem).size(), 0);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementNodeItem).size(), 2);
}

void tst_HostCanvas::renames_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("type");
    QTest::newRow("element") << int(ICircuitEditorExt::ElementItem) << "resistor";
    // It does not tell of its caption itself: the circuit does.
    QTest::newRow("foreign element") << int(ICircuitEditorExt::ElementItem) << "probe.test";
    // The node row uses a resistor too; what gets renamed is the net on its first terminal.
    QTest::newRow("node") << int(ICircuitEditorExt::NodeItem) << "resistor";
}

void tst_HostCanvas::renames()
{
    QFETCH(int, kind);
    QFETCH(QString, type);
    ICircuitElement *r = circuit->placeElement(type);
    QVERIFY(r);
    // Connecting the first listed terminal works for both element types without knowing their
    // terminal names.
    ICircuitNode *node = circuit->connectTerminal(r->elementNode(r->elementNodeNames().value(0)), QStringLiteral("IN"));
    QGraphicsItem *item = kind == ICircuitEditorExt::ElementItem ? itemShowing(kind, r) : itemShowing(kind, node);
    QVERIFY(item);
    // Rendered before the rename, so the check further down proves the change reaches the drawn
    // picture and not just the accessors.
    const QImage before = picture();
    if (kind == ICircuitEditorExt::ElementItem) {
        QVERIFY(circuit->setElementCaption(r, QStringLiteral("Rload")));
        QCOMPARE(static_cast<HostElementItem *>(item)->caption(), QStringLiteral("Rload"));
    } else {
        node->setNodeName(QStringLiteral("VIN"));
        QCOMPARE(static_cast<HostNodeItem *>(item)->nodeName(), QStringLiteral("VIN"));
    }
    // The tooltip follows the new name with no extra call.
    QCOMPARE(item->toolTip(), kind == ICircuitEditorExt::ElementItem ? QStringLiteral("Rload") : QStringLiteral("VIN"));
    // The new name changes what is drawn.
    QVERIFY(picture() != before);
    // Still the same item, still answering for the same thing.
    QCOMPARE(itemsOfKind(kind).size(), 1);
    QCOMPARE(itemsOfKind(kind).first(), item);
}

void tst_HostCanvas::elementDeletedBehindTheCircuit()
{
    ICircuitElement *probe = circuit->placeElement(QStringLiteral("probe.test"));
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(probe && r);
    // The fake element's QObject lies behind the interface's container object; deleting it removes
    // the element without going through the circuit.
    auto *fakeElement = qobject_cast<FakeElement *>(probe->containerObject());
    QVERIFY(fakeElement);
    // Shares a net with the resistor, so the deletion can be seen shrinking the net's wire ends
    // from two to one.
    ICircuitNode *node = circuit->connectTerminals(fakeElement->terminal(0), r->elementNode(QStringLiteral("p")));
    QVERIFY(node);
    auto *nodeItem = static_cast<HostNodeItem *>(itemShowing(ICircuitEditorExt::NodeItem, node));
    QCOMPARE(nodeItem->wireEnds().size(), 2);
    // Marked first, so the test can show the mark being dropped rather than left pointing at a
    // deleted item.
    editor->highlightElement(probe);

    // Deleted behind the circuit's back. The checks below expect its item gone, its wire end gone
    // and the mark cleared.
    delete fakeElement;
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), 1);
    QCOMPARE(nodeItem->wireEnds().size(), 1);
    QCOMPARE(qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene()->highlightedItem(), nullptr);
    QVERIFY(!picture().isNull()); // painting touches nothing that has gone
}

void tst_HostCanvas::highlight_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("element") << int(ICircuitEditorExt::ElementItem);
    QTest::newRow("terminal") << int(ICircuitEditorExt::ElementNodeItem);
    QTest::newRow("node") << int(ICircuitEditorExt::NodeItem);
}

void tst_HostCanvas::highlight()
{
    QFETCH(int, kind);
    ICircuitElement *a = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *b = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitNode *na = circuit->connectTerminal(a->elementNode(QStringLiteral("n")), QStringLiteral("A"));
    ICircuitNode *nb = circuit->connectTerminal(b->elementNode(QStringLiteral("n")), QStringLiteral("B"));
    // Picks two items of the row's kind: element a or b, terminal p of a or b, or node A or B.
    void *first = kind == ICircuitEditorExt::ElementItem ? static_cast<void *>(a)
            : kind == ICircuitEditorExt::ElementNodeItem ? static_cast<void *>(a->elementNode(QStringLiteral("p")))
                                                         : static_cast<void *>(na);
    void *second = kind == ICircuitEditorExt::ElementItem ? static_cast<void *>(b)
            : kind == ICircuitEditorExt::ElementNodeItem ? static_cast<void *>(b->elementNode(QStringLiteral("p")))
                                                          : static_cast<void *>(nb);
    // Sends the highlight request that matches the row's kind to the editor.
    const auto mark = [&](void *what) {
        if (kind == ICircuitEditorExt::ElementItem)
            editor->highlightElement(static_cast<ICircuitElement *>(what));
        else if (kind == ICircuitEditorExt::ElementNodeItem)
            editor->highlightElementNode(static_cast<ICircuitElementNode *>(what));
        else
            editor->highlightNode(static_cast<ICircuitNode *>(what));
    };
    HostCircuitScene *canvas = qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene();
    const QImage plain = picture();

    mark(first);
    // One mark at a time: the marked item is exactly the one showing the first target.
    QCOMPARE(canvas->highlightedItem(), itemShowing(kind, first));
    const QImage firstMarked = picture();
    QVERIFY(firstMarked != plain);

    mark(second);
    QCOMPARE(canvas->highlightedItem(), itemShowing(kind, second));
    const QImage secondMarked = picture();
    QVERIFY(secondMarked != plain);
    // Marking the second moves the mark, so the picture differs from both the plain one and the
    // first mark.
    QVERIFY(secondMarked != firstMarked);

    // Marking anything else takes the mark away.
    editor->highlightElement(kind == ICircuitEditorExt::ElementItem ? a : b);
    QCOMPARE(canvas->highlightedItem(),
             itemShowing(ICircuitEditorExt::ElementItem, kind == ICircuitEditorExt::ElementItem ? a : b));
    QVERIFY(picture() != secondMarked);

    // Clearing brings back exactly the unmarked picture, pixel for pixel.
    editor->clearHighlight();
    QCOMPARE(canvas->highlightedItem(), nullptr);
    QCOMPARE(picture(), plain);
}

void tst_HostCanvas::projectLoadAndClose()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("divider.vmproj"));
    ICircuitElement *v = circuit->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
    circuit->connectTerminals(v->elementNode(QStringLiteral("p")), r->elementNode(QStringLiteral("p")));
    HostProject *project = hostModel()->project();
    // Saves the two elements and their shared node; the circuit is then changed before loading.
    QVERIFY(project->saveProject(file));

    circuit->clear();
    // Placed after the save, so the load is seen replacing what is on screen.
    ICircuitElement *mine = circuit->placeElement(QStringLiteral("inductor"));
    QVERIFY(project->loadProject(file));
    // The loaded project replaces what was shown: the inductor gets no item.
    QCOMPARE(itemShowing(ICircuitEditorExt::ElementItem, mine), nullptr);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), 2);
    for (int i = 0; i < circuit->elementCount(); ++i)
        QVERIFY(itemShowing(ICircuitEditorExt::ElementItem, circuit->element(i)));
    // The one node made by connectTerminals survives the save and load, and reaches both
    // terminals.
    QCOMPARE(itemsOfKind(ICircuitEditorExt::NodeItem).size(), 1);
    auto *node = static_cast<HostNodeItem *>(itemShowing(ICircuitEditorExt::NodeItem, circuit->node(0)));
    QVERIFY(node);
    QCOMPARE(node->wireEnds().size(), 2);
    // The loaded circuit starts the layout afresh.
    QCOMPARE(itemShowing(ICircuitEditorExt::ElementItem, circuit->element(0))->sceneBoundingRect().left(), 0.0);

    // Closing brings back what was shown before the load: the inductor, its terminals, and no
    // nodes.
    QVERIFY(project->closeProject());
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), 1);
    QVERIFY(itemShowing(ICircuitEditorExt::ElementItem, mine));
    QCOMPARE(itemsOfKind(ICircuitEditorExt::NodeItem).size(), 0);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementNodeItem).size(), mine->elementNodeNames().size());
}

// A clear in the middle of drawing a wire, with a terminal marked: nothing
// is left behind, the wire ends on nothing, and a mark set on an element not
// yet shown waits for it as before.
void tst_HostCanvas::clearWhileEditing()
{
    ICircuitElement *a = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *b = circuit->placeElement(QStringLiteral("resistor"));
    circuit->connectTerminals(a->elementNode(QStringLiteral("n")), b->elementNode(QStringLiteral("p")));
    HostCircuitScene *canvas = qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene();
    ICircuitElementNode *from = b->elementNode(QStringLiteral("n"));
    editor->highlightElementNode(from);
    QVERIFY(canvas->highlightedItem());
    // Builds a scene mouse event; press and move report the left button held, release reports
    // none, as a real drag does.
    const auto mouse = [&](QEvent::Type type, const QPointF &at) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(at);
        event.setButton(Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        // Sent straight to the scene, so no view or window is needed.
        QCoreApplication::sendEvent(canvas, &event);
    };
    // Counts only items whose type() is exactly the plain path item type.
    const auto lines = [&] {
        const QList<QGraphicsItem *> all = canvas->items();
        return std::count_if(all.cbegin(), all.cend(),
                             [](const QGraphicsItem *item) { return item->type() == QGraphicsPathItem::Type; });
    };
    const auto linesBefore = lines();
    const QPointF start = itemShowing(ICircuitEditorExt::ElementNodeItem, from)->scenePos();
    // Press on the marked terminal and drag away from it to start drawing a wire.
    mouse(QEvent::GraphicsSceneMousePress, start);
    mouse(QEvent::GraphicsSceneMouseMove, start + QPointF(30, 30));
    QCOMPARE(lines(), linesBefore + 1); // the wire being drawn

    // Cleared mid-drag with a terminal marked: the drawn line, every item and the mark are
    // expected to go.
    circuit->clear();
    QVERIFY(canvas->items().isEmpty());
    QCOMPARE(canvas->highlightedItem(), nullptr);
    // The drag continues and ends after the clear; it must neither draw anything nor make a node.
    mouse(QEvent::GraphicsSceneMouseMove, start + QPointF(40, 40));
    mouse(QEvent::GraphicsSceneMouseRelease, start + QPointF(40, 40));
    QVERIFY(canvas->items().isEmpty());
    QCOMPARE(circuit->nodeCount(), 0);

    // The next element is laid out from the start again.
    ICircuitElement *next = circuit->placeElement(QStringLiteral("resistor"));
    // Automatic layout starts again at the origin after a clear.
    QCOMPARE(itemShowing(ICircuitEditorExt::ElementItem, next)->sceneBoundingRect().topLeft(), QPointF(0, 0));

    // Marked before it is shown, it is marked when it comes, a clear between.
    ICircuitElement *later = fake.createElement(QStringLiteral("probe.test"));
    QVERIFY(later);
    editor->highlightElement(later);
    circuit->clear();
    // Added after the clear in between; the pending mark is expected to find its new item.
    circuit->addElement(later);
    QCOMPARE(canvas->highlightedItem(), itemShowing(ICircuitEditorExt::ElementItem, later));
}

void tst_HostCanvas::terminalBounds_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("dangling") << false << false;
    QTest::newRow("connected") << true << false;
    QTest::newRow("highlighted") << true << true;
    QTest::newRow("dangling, highlighted") << false << true;
}

// A terminal's dot is bounded as any ellipse of its size and pen, through
// every change of look and back.
void tst_HostCanvas::terminalBounds()
{
    QFETCH(bool, connected);
    QFETCH(bool, highlighted);
    ICircuitElement *a = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *b = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElementNode *terminal = a->elementNode(QStringLiteral("n"));
    auto *item = static_cast<HostTerminalItem *>(itemShowing(ICircuitEditorExt::ElementNodeItem, terminal));
    // Builds a plain ellipse with the item's current rect and pen; Qt's bounds for it include half
    // the pen width beyond the rect.
    const auto asAnyEllipse = [&] {
        QGraphicsEllipseItem plain(item->rect());
        plain.setPen(item->pen());
        return plain.boundingRect();
    };
    // The dangling, unmarked look, taken before any change.
    const QRectF before = item->boundingRect();
    QCOMPARE(before, asAnyEllipse());

    // Each row changes the look by connecting, marking, both or neither, so the check covers every
    // look.
    if (connected)
        circuit->connectTerminals(terminal, b->elementNode(QStringLiteral("p")));
    if (highlighted)
        editor->highlightElementNode(terminal);
    QCOMPARE(item->isDangling(), !connected);
    QCOMPARE(item->isHighlighted(), highlighted);
    QCOMPARE(item->boundingRect(), asAnyEllipse());
    // Scene bounds follow from the same local bounds, so the item has no hidden transform.
    QCOMPARE(item->sceneBoundingRect(), item->mapRectToScene(asAnyEllipse()));

    // Undoing both changes restores the starting bounds exactly.
    editor->clearHighlight();
    circuit->disconnectTerminal(terminal);
    QCOMPARE(item->boundingRect(), before);
    QCOMPARE(item->boundingRect(), asAnyEllipse());
}

void tst_HostCanvas::foreignItems()
{
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
    QGraphicsScene other;
    // An element item made outside the canvas, in another scene, for an element the canvas does
    // show. That scene deletes it when it goes out of scope.
    auto *copy = new HostElementItem(r);
    other.addItem(copy);
    QGraphicsRectItem plain(0, 0, 10, 10);
    // Null, the copy and a plain Qt item each answer kind 0 and no element, terminal or node.
    for (QGraphicsItem *item : {static_cast<QGraphicsItem *>(nullptr), static_cast<QGraphicsItem *>(copy),
                                static_cast<QGraphicsItem *>(&plain)}) {
        QCOMPARE(ext->itemKind(item), 0);
        QCOMPARE(ext->itemElement(item), nullptr);
        QCOMPARE(ext->itemElementNode(item), nullptr);
        QCOMPARE(ext->itemNode(item), nullptr);
    }
}

// A component may put items of its own into the scene the view shows; a
// cleared circuit takes only the canvas's items with it.
void tst_HostCanvas::othersItemsOutliveAClear()
{
    // Sets the flag it was given when it is destroyed, so the test can tell whether the clear
    // deleted it.
    struct Overlay : QGraphicsRectItem
    {
        explicit Overlay(bool *gone) : QGraphicsRectItem(0, 0, 40, 40), gone(gone) { }
        ~Overlay() override { *gone = true; }
        bool *gone;
    };
    bool overlayGone = false;
    bool childGone = false;
    auto *overlay = new Overlay(&overlayGone);
    auto *child = new Overlay(&childGone);
    // The child shows that the clear leaves nested foreign items alone as well.
    child->setParentItem(overlay);
    scene->addItem(overlay);
    ICircuitElement *a = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *b = circuit->placeElement(QStringLiteral("resistor"));
    circuit->connectTerminals(a->elementNode(QStringLiteral("n")), b->elementNode(QStringLiteral("p")));
    QVERIFY(itemsOfKind(ICircuitEditorExt::ElementItem).size() == 2);

    // The clear removes the circuit's items only; the overlay and its child stay in the scene,
    // still joined.
    circuit->clear();
    QVERIFY(!overlayGone);
    QVERIFY(!childGone);
    QCOMPARE(overlay->scene(), scene);
    QCOMPARE(child->parentItem(), overlay);
    // The overlay and its child are the only items left.
    QCOMPARE(scene->items().size(), 2);
    // The canvas goes on showing what comes next.
    circuit->placeElement(QStringLiteral("resistor"));
    // The overlay is not of an element kind, so only the new resistor is counted.
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), 1);
    // Removed before it is deleted; deleting the parent deletes the child too, which sets both
    // flags.
    scene->removeItem(overlay);
    delete overlay;
    QVERIFY(overlayGone && childGone);
}

QStringList tst_HostCanvas::shown() const
{
    // Formats with QString's default number formatting, so 10 prints as "10" and 2.5 as "2.5".
    const auto point = [](const QPointF &p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); };
    const auto rect = [&](const QRectF &r) { return point(r.topLeft()) + QLatin1Char(' ') + point(r.bottomRight()); };
    QStringList lines;
    for (QGraphicsItem *item : itemsOfKind(ICircuitEditorExt::ElementItem)) {
        auto *e = static_cast<HostElementItem *>(item);
        // One line per element: caption, position, value, then its body, caption, value and
        // bounding rects, separated by bars.
        lines << QStringList{e->caption(), point(e->pos()), e->valueText(), rect(e->bodyRect()), rect(e->captionRect()),
                             rect(e->valueRect()), rect(e->boundingRect())}
                     .join(QLatin1Char('|'));
    }
    for (QGraphicsItem *item : itemsOfKind(ICircuitEditorExt::ElementNodeItem)) {
        auto *t = static_cast<HostTerminalItem *>(item);
        // For example, a dangling terminal n of R1 at 10,0 gives "R1.n|10,0|open".
        lines << t->terminal()->element()->caption() + QLatin1Char('.') + t->terminal()->nodeName() + QLatin1Char('|')
                + point(t->scenePos()) + (t->isDangling() ? QStringLiteral("|open") : QString());
    }
    for (QGraphicsItem *item : itemsOfKind(ICircuitEditorExt::NodeItem)) {
        auto *n = static_cast<HostNodeItem *>(item);
        QStringList ends, segments;
        for (const QPointF &p : n->wireEnds())
            ends << point(p);
        for (const QLineF &l : n->segments())
            segments << point(l.p1()) + QLatin1Char('-') + point(l.p2());
        // Sorted so that the order in which ends joined and segments were routed does not change
        // the text.
        ends.sort();
        segments.sort();
        lines << QStringList{n->nodeName(), ends.join(QLatin1Char(' ')), segments.join(QLatin1Char(' ')),
                             rect(n->nameRect())}
                     .join(QLatin1Char('|'));
    }
    // Sorted as a whole because the scene's item order depends on stacking and indexing, not on
    // the drawing.
    lines.sort();
    return lines;
}

// While a project is read the canvas shows nothing of it (each element
// has its properties set one at a time, each net grows terminal by
// terminal); once the read is done every element, terminal and net is
// shown once, with all it was given. An item asked for amid the read is
// shown at once.
void tst_HostCanvas::readTakenOnceDone()
{
    auto *canvas = qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene();
    // Begins a read, as a project load does; until endRead the canvas is expected to show none of
    // it.
    circuit->beginRead();
    ICircuitElement *a = circuit->placeElement(QStringLiteral("resistor"), QPointF(0, 0));
    ICircuitElement *b = circuit->placeElement(QStringLiteral("resistor"), QPointF(100, 0));
    ICircuitElement *gone = circuit->placeElement(QStringLiteral("capacitor"), QPointF(200, 0));
    // A named node whose only member is removed later in the same read.
    ICircuitNode *lone = circuit->connectTerminal(gone->elementNode(QStringLiteral("p")), QStringLiteral("LONE"));
    QVERIFY(lone);
    circuit->connectTerminals(a->elementNode(QStringLiteral("n")), b->elementNode(QStringLiteral("p")));
    circuit->connectTerminal(a->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    // Nothing at all is shown while the read lasts, not even the parts that remain.
    circuit->removeElement(gone); // its node goes with it
    QVERIFY(scene->items().isEmpty());
    // Ending the read shows the result in one step.
    circuit->endRead();
    // Two resistors with two terminals each, and two nets: the a.n–b.p join and IN; LONE went with
    // the capacitor.
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), 2);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementNodeItem).size(), 4);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::NodeItem).size(), circuit->nodeCount());
    QCOMPARE(circuit->nodeCount(), 2);
    auto *joined = static_cast<HostNodeItem *>(itemShowing(ICircuitEditorExt::NodeItem,
                                                           circuit->nodeOf(b->elementNode(QStringLiteral("p")))));
    QVERIFY(joined);
    QCOMPARE(joined->wireEnds().size(), 2);
    // a.p is in IN, so it is connected; b.n was never connected, so it stays open.
    QVERIFY(!static_cast<HostTerminalItem *>(itemShowing(ICircuitEditorExt::ElementNodeItem, a->elementNode(QStringLiteral("p"))))
                 ->isDangling());
    QVERIFY(static_cast<HostTerminalItem *>(itemShowing(ICircuitEditorExt::ElementNodeItem, b->elementNode(QStringLiteral("n"))))
                ->isDangling());

    // Asked for amid a read: what was read so far is shown, and follows
    // what the read does after.
    circuit->clear();
    circuit->beginRead();
    ICircuitElement *c = circuit->placeElement(QStringLiteral("resistor"), QPointF(0, 0));
    // Asking for an element's item mid-read makes the item at once, even though the read is not
    // over.
    HostElementItem *item = canvas->elementItem(c);
    QVERIFY(item);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), 1);
    circuit->setElementCaption(c, QStringLiteral("Rload"));
    ICircuitNode *in = circuit->connectTerminal(c->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    circuit->endRead();
    // The same item stays and picks up the caption set later in the read; the net made after it is
    // shown once the read ends.
    QCOMPARE(item->caption(), QStringLiteral("Rload"));
    QCOMPARE(canvas->elementItem(c), item);
    QVERIFY(canvas->nodeItem(in));
    QCOMPARE(canvas->nodeItem(in)->wireEnds().size(), 1);
}

void tst_HostCanvas::projectReadAsDrawn_data()
{
    QTest::addColumn<QString>("circuitKind");
    QTest::newRow("divider with values") << "divider";
    QTest::newRow("turned and mirrored parts") << "turned";
    QTest::newRow("source with AC, net drawn and labelled") << "labelled";
}

// A project opened is shown as the same circuit drawn by hand was: every
// item where it was, with the same words, wires and picture.
void tst_HostCanvas::projectReadAsDrawn()
{
    QFETCH(QString, circuitKind);
    // Sets every property matching the group and name through the element's editable-properties
    // interface; a name with no match changes nothing.
    const auto set = [](ICircuitElement *e, const QString &group, const QString &name, const QString &value) {
        auto *props = static_cast<IEditableProperties *>(
            e->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
        for (int i = 0; i < props->propertyCount(); ++i) {
            if (props->propertyGroup(i) == group && props->propertyName(i) == name)
                props->setPropertyValue(i, value);
        }
    };
    ICircuitElement *v = circuit->placeElement(QStringLiteral("voltage_source"), QPointF(0, 0));
    ICircuitElement *r1 = circuit->placeElement(QStringLiteral("resistor"), QPointF(100, -60));
    ICircuitElement *r2 = circuit->placeElement(QStringLiteral("resistor"), QPointF(200, 0));
    set(r1, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("4.7k"));
    set(r2, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("2k2"));
    // Three nets: IN joins v.p and r1.p, r1.n joins r2.p, and "0" joins r2.n and v.n.
    circuit->connectTerminal(v->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    circuit->connectTerminal(r1->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    circuit->connectTerminals(r1->elementNode(QStringLiteral("n")), r2->elementNode(QStringLiteral("p")));
    circuit->connectTerminal(r2->elementNode(QStringLiteral("n")), QStringLiteral("0"));
    circuit->connectTerminal(v->elementNode(QStringLiteral("n")), QStringLiteral("0"));
    if (circuitKind == QLatin1String("turned")) {
        // Turns and mirrors parts through QObject dynamic properties, so terminal positions and
        // wires change with them.
        r1->containerObject()->setProperty("Rotation", 90);
        r2->containerObject()->setProperty("Flip", 2);
        v->containerObject()->setProperty("Rotation", 270);
    } else if (circuitKind == QLatin1String("labelled")) {
        set(v, QStringLiteral("rparams"), QStringLiteral("AC"), QStringLiteral("1"));
        auto *canvas = qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene();
        canvas->settleWires();
        ICircuitNode *out = circuit->nodeOf(r2->elementNode(QStringLiteral("p")));
        // Settles the wires first so the net has an anchor, then places an OUT label there.
        QVERIFY(canvas->placeLabel(out, canvas->nodeItem(out)->anchor(), QStringLiteral("OUT")));
    }
    QCoreApplication::sendPostedEvents(); // the nets' wires routed, as the window does
    // Both the text and the picture are kept, so the reopened project must match in geometry and
    // in pixels.
    const QStringList drawn = shown();
    const QImage drawnPicture = picture();
    QVERIFY(!drawn.isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("drawn.vmproj"));
    HostProject *project = hostModel()->project();
    QVERIFY(project->saveProject(file));
    // Emptied and checked empty, so anything shown afterwards comes from the reopened file.
    circuit->clear();
    QVERIFY(scene->items().isEmpty());
    QVERIFY(project->openProject(file));
    // Delivers the posted routing work, as was done for the hand-drawn circuit.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(shown(), drawn);
    QCOMPARE(picture(), drawnPicture);
}

// Each part's name and value get a place as wide as the words, whatever
// was measured before (words are measured once per distinct text).
void tst_HostCanvas::wordsFitTheirPlace()
{
    // The test assumes these fonts: 10 px bold for captions and 9 px for values.
    QFont captionFont;
    captionFont.setPixelSize(10);
    captionFont.setBold(true);
    QFont valueFont;
    valueFont.setPixelSize(9);
    const QFontMetricsF captionMetrics(captionFont);
    const QFontMetricsF valueMetrics(valueFont);
    // R1 and R2 share the value "1", so the second one is laid out from text measured earlier.
    const QList<QPair<QString, QString>> parts{{QStringLiteral("R1"), QStringLiteral("1")},
                                               {QStringLiteral("Rfeedback_long"), QStringLiteral("100meg")},
                                               {QStringLiteral("Rx"), QStringLiteral("4.7k")},
                                               {QStringLiteral("R2"), QStringLiteral("1")}};
    auto *canvas = qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene();
    for (const auto &part : parts) {
        ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"));
        QVERIFY(circuit->setElementCaption(r, part.first));
        auto *props = static_cast<IEditableProperties *>(
            r->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
        // Sets any property named R, whatever its group.
        for (int i = 0; i < props->propertyCount(); ++i) {
            if (props->propertyName(i) == QLatin1String("R"))
                props->setPropertyValue(i, part.second);
        }
        HostElementItem *item = canvas->elementItem(r);
        QVERIFY(item);
        QCOMPARE(item->valueText(), part.second);
        const qreal captionWidth = captionMetrics.horizontalAdvance(part.first);
        const qreal valueWidth = valueMetrics.horizontalAdvance(part.second);
        // The place is at least as wide as the measured text and at most 6 wider, so neither short
        // nor long text is clipped or padded too much.
        QVERIFY2(item->captionRect().width() >= captionWidth && item->captionRect().width() <= captionWidth + 6,
                 qPrintable(part.first));
        QVERIFY2(item->valueRect().width() >= valueWidth && item->valueRect().width() <= valueWidth + 6,
                 qPrintable(part.second));
    }
}

void tst_HostCanvas::drawingRect_data()
{
    QTest::addColumn<QString>("circuitKind");
    QTest::newRow("nothing") << "empty";
    QTest::newRow("one part") << "one";
    QTest::newRow("parts far apart, wired, one turned") << "wired";
    QTest::newRow("a net labelled") << "labelled";
    QTest::newRow("a removed terminal's mark") << "marked";
}

// The bounds the view fits are Qt's own bounds of every item in the scene:
// parts, terminals, nets with their wires and labels, marks.
void tst_HostCanvas::drawingRect()
{
    QFETCH(QString, circuitKind);
    auto *canvas = qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene();
    if (circuitKind != QLatin1String("empty")) {
        // Placed far from the origin, so bounds that stopped short of the part would show.
        ICircuitElement *a = circuit->placeElement(QStringLiteral("resistor"), QPointF(-530, 310));
        if (circuitKind == QLatin1String("marked"))
            canvas->markRemovedTerminal(a, QPointF(-400, 200), QStringLiteral("gnd"), QStringLiteral("0"), this);
        // The wired and labelled rows add a second, turned part far away and two nets, then settle
        // the wires.
        if (circuitKind != QLatin1String("one") && circuitKind != QLatin1String("marked")) {
            ICircuitElement *b = circuit->placeElement(QStringLiteral("voltage_source"), QPointF(820, -240));
            b->containerObject()->setProperty("Rotation", 1);
            circuit->connectTerminals(a->elementNode(QStringLiteral("n")), b->elementNode(QStringLiteral("p")));
            circuit->connectTerminal(a->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
            canvas->settleWires();
            if (circuitKind == QLatin1String("labelled")) {
                ICircuitNode *net = circuit->nodeOf(b->elementNode(QStringLiteral("p")));
                QVERIFY(canvas->placeLabel(net, canvas->nodeItem(net)->anchor(), QStringLiteral("FAR_OUT")));
            }
        }
    }
    QCoreApplication::sendPostedEvents();
    // The canvas's own bounds have to equal Qt's bounds over every item in the scene.
    QCOMPARE(canvas->drawingRect(), scene->itemsBoundingRect());
    if (circuitKind == QLatin1String("marked")) {
        // Below and left of its part (and of the origin, where the canvas's
        // layers sit): the bounds hold it only if it is counted.
        QCOMPARE(canvas->removedTerminalMarks().size(), 1);
        const QRectF mark = canvas->removedTerminalMarks().first()->sceneBoundingRect();
        const QRectF part = canvas->elementItem(circuit->element(0))->sceneBoundingRect();
        QVERIFY2(mark.left() < part.left() && mark.bottom() > part.bottom(),
                 qPrintable(QStringLiteral("%1,%2").arg(mark.x()).arg(mark.y())));
    }
    // Checks that the label exists, so the bounds compared above really had a label to include.
    if (circuitKind == QLatin1String("labelled"))
        QVERIFY(!canvas->nodeItem(circuit->nodeOf(circuit->element(1)->elementNode(QStringLiteral("p"))))
                     ->labelItems()
                     .isEmpty());
}

void tst_HostCanvas::wordsZoomedOut_data()
{
    QTest::addColumn<qreal>("zoom");
    QTest::addColumn<bool>("asWords");
    QTest::newRow("full size") << 1.0 << true;
    QTest::newRow("half size") << 0.5 << true;
    QTest::newRow("a fifth: words a pixel or two high") << 0.2 << false;
    QTest::newRow("fitted to a large project") << 0.08 << false;
}

// A part's name and value, and a net's name, are words where the view
// shows them large enough to read, and faint bars where they would be
// specks: never the full black of words there.
void tst_HostCanvas::wordsZoomedOut()
{
    QFETCH(qreal, zoom);
    QFETCH(bool, asWords);
    auto *canvas = qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene();
    ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"), QPointF(0, 0));
    QVERIFY(circuit->setElementCaption(r, QStringLiteral("RWWWWWWWWW")));
    ICircuitNode *net = circuit->connectTerminal(r->elementNode(QStringLiteral("p")), QStringLiteral("NWWWWWWWWW"));
    QVERIFY(net);
    QCoreApplication::sendPostedEvents();
    HostElementItem *item = canvas->elementItem(r);
    HostNodeItem *netItem = canvas->nodeItem(net);
    QVERIFY(item && netItem && !netItem->nameRect().isEmpty());

    const QRectF source = scene->itemsBoundingRect().adjusted(-10, -10, 10, 10);
    // The image is the scaled source plus 2 pixels, leaving room for rounding at the edges.
    QImage image((source.size() * zoom).toSize() + QSize(2, 2), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Draws the margin-padded source rect scaled by zoom into the top-left of the image,
        // antialiased so that small text turns grey rather than disappearing.
        scene->render(&painter, QRectF(QPointF(0, 0), source.size() * zoom), source);
    }
    // The darkest pixel among each text's place, in the picture.
    const auto darkest = [&](const QRectF &sceneRect) {
        // Maps a scene rect to image pixels by subtracting the source origin and scaling. At zoom
        // 0.5, a rect 20,10 past the origin and 40 by 10 in size becomes pixels 10,5 and 20 by 5.
        // toAlignedRect rounds outward.
        const QRect at = QRectF((sceneRect.topLeft() - source.topLeft()) * zoom, sceneRect.size() * zoom)
                             .toAlignedRect()
                             .intersected(image.rect());
        int least = 255;
        for (int y = at.top(); y <= at.bottom(); ++y) {
            for (int x = at.left(); x <= at.right(); ++x)
                least = std::min(least, qGray(image.pixel(x, y)));
        }
        return least;
    };
    // captionRect is in the item's coordinates and is shifted by the item's position; nameRect is
    // used as it stands.
    const int caption = darkest(item->captionRect().translated(item->pos()));
    const int name = darkest(netItem->nameRect());
    if (asWords) {
        // Readable words reach near-black: below 100 for the caption and below 140 for the net's
        // name.
        QVERIFY2(caption < 100, qPrintable(QString::number(caption)));
        QVERIFY2(name < 140, qPrintable(QString::number(name)));
    } else {
        // Ink there, but faint.
        QVERIFY2(caption < 255 && caption >= 140, qPrintable(QString::number(caption)));
        QVERIFY2(name < 255 && name >= 140, qPrintable(QString::number(name)));
    }
}

// The moc include below must follow the class, because the class declares Q_OBJECT in this .cpp.
QTEST_MAIN(tst_HostCanvas)
#include "tst_hostcanvas.moc"

void tst_HostCanvas::fewTopLevelItems_data()
{
    // The third row builds the same chain inside a read, so the grouping is checked on that path
    // too.
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<bool>("read");
    QTest::newRow("drawn far from the origin") << QPointF(1000, 800) << false;
    QTest::newRow("drawn around the origin") << QPointF(-300, -200) << false;
    QTest::newRow("read far from the origin") << QPointF(1000, 800) << true;
}

// The scene looks at each of its top-level items after every change, and
// its index hands out every child of a top-level item it finds: a project's
// items are held in groups of a few dozen, each group filed where its items
// are, so neither an edit nor a question about one spot costs a look at the
// whole project. The drawing's bounds still reach the origin, as the
// window's fit and every picture of it always had them.
void tst_HostCanvas::fewTopLevelItems()
{
    QFETCH(QPointF, origin);
    QFETCH(bool, read);
    // 300 parts, enough that the cap of count / 8 (37) top-level items needs many children per
    // group.
    const int count = 300;
    if (read)
        circuit->beginRead();
    ICircuitElement *previous = nullptr;
    for (int i = 0; i < count; ++i) {
        // Twenty per row, 60 apart: i = 25 lands at origin + (300, 60).
        ICircuitElement *r = circuit->placeElement(QStringLiteral("resistor"),
                                                   origin + QPointF((i % 20) * 60, (i / 20) * 60));
        if (previous)
            circuit->connectTerminals(previous->elementNode(QStringLiteral("n")), r->elementNode(QStringLiteral("p")));
        previous = r;
    }
    if (read)
        circuit->endRead();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementItem).size(), count);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::ElementNodeItem).size(), 2 * count);
    QCOMPARE(itemsOfKind(ICircuitEditorExt::NodeItem).size(), count - 1);

    QRectF drawing;
    int topLevel = 0;
    const QList<QGraphicsItem *> all = scene->items();
    for (QGraphicsItem *item : all) {
        // Items flagged as having no contents, such as the groups, are left out of the drawing's
        // bounds.
        if (!(item->flags() & QGraphicsItem::ItemHasNoContents))
            drawing |= item->sceneBoundingRect();
        // Children are skipped; only top-level items are counted and checked.
        if (item->parentItem())
            continue;
        ++topLevel;
        // A group is filed at a spot of what it holds.
        const QList<QGraphicsItem *> held = item->childItems();
        if (held.isEmpty())
            continue;
        QRectF heldBounds;
        for (QGraphicsItem *child : held)
            heldBounds |= child->sceneBoundingRect();
        // A group's centre lies inside the union of what it holds, so the index files the group
        // near its items.
        QVERIFY2(heldBounds.contains(item->sceneBoundingRect().center()),
                 qPrintable(QStringLiteral("a group of %1 items filed at %2,%3")
                                .arg(held.size())
                                .arg(item->sceneBoundingRect().center().x())
                                .arg(item->sceneBoundingRect().center().y())));
    }
    // Integer division: 300 / 8 allows at most 37 top-level items.
    QVERIFY2(topLevel <= count / 8, qPrintable(QString::number(topLevel)));
    // The bounds are the drawing joined with a 1-unit square centred on the origin, so they reach
    // the origin even for the rows drawn far from it.
    QCOMPARE(scene->itemsBoundingRect(), drawing | QRectF(-0.5, -0.5, 1, 1));

    // A question about one part finds that part, not the project.
    HostElementItem *middle = static_cast<HostElementItem *>(
        itemShowing(ICircuitEditorExt::ElementItem, circuit->element(count / 2)));
    QVERIFY(middle);
    // A point query at the middle part's centre returns that part.
    QVERIFY(scene->items(middle->sceneBoundingRect().center()).contains(middle));

    // Clearing a large grouped scene leaves nothing behind, groups included.
    circuit->clear();
    QVERIFY(scene->items().isEmpty());
}
