/*
 * Drives the schematic canvas through real mouse and key events on the shown view, then checks
 * that three accounts of connectivity agree: the nets the circuit model holds, the nets worked out
 * from the drawn segments and labels alone, and the nets the deck writer groups by deck node.
 * initTestCase finds the editor's scene and view once; init places three resistors before each
 * test. Each run step turns one line of text into input events and ends by settling the wires, so
 * every check after it sees a finished drawing. Router tests call the routing helpers directly on
 * points and boxes, while the load tests write a project file by hand, load it and let the canvas
 * route it once events are processed. The elements map ties aliases such as R1 to live elements
 * and must be rebuilt whenever the circuit is cleared or reloaded, since every alias lookup goes
 * through it.
 */
#include "hostfixture.h"

#include "modalanswer.h"

#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitdocument.h>
#include <hostcircuitscene.h>
#include <hostdeckwriter.h>
#include <hostelementitem.h>
#include <hostelementplacement.h>
#include <hostnetlabelitem.h>
#include <hostnode.h>
#include <hostnodeitem.h>
#include <hostobjectloadsave.h>
#include <hostproject.h>
#include <hostterminalitem.h>
#include <hostwireitem.h>
#include <hostwirerouter.h>
#include <hostsymbolpainter.h>
#include <referencehost.h>

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ielementdesc.h>
#include <icircuiteditor.h>
#include <icircuiteditorext.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPainterPathStroker>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <map>

// Wires on the canvas as a person draws them, with the mouse and keys on
// the real view, checked against the nets the model holds and the deck:
// corners, a wire onto a wire, a move with wires attached, a segment cut,
// labels; the drawing kept by a save and reopen, routed for a project saved
// without it; copy and paste of a wired group.
class tst_HostWires : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void router_data();
    void router();
    void routeKeepsClearOfOtherTerminals();
    void routeGoesRoundBodies_data();
    void routeGoesRoundBodies();
    void openedRoutedRoundParts_data();
    void openedRoutedRoundParts();
    void wireClickPicksItsNet();
    void dragGoesRoundParts_data();
    void netNameClearOfWriting_data();
    void netNameClearOfWriting();
    void dragGoesRoundParts();
    void edits_data();
    void edits();
    void saveAndReopen();
    void undoAndRedo();
    void oldProjectRouted_data();
    void oldProjectRouted();
    void routedClearOfOtherNets();
    void pasteWiredGroup_data();
    void pasteWiredGroup();

private:
    // Scene point to viewport pixels; events are sent to the viewport, not the view, so every step
    // passes its points through here.
    QPoint at(const QPointF &scenePoint) const { return view->mapFromScene(scenePoint); }
    QWidget *port() const { return view->viewport(); }
    // Scene position of a terminal's item, or a NaN point when the alias or its item is unknown; a
    // NaN point never compares equal, so a bad alias fails the check that uses it.
    QPointF terminalAt(const QString &alias) const;
    ICircuitElementNode *terminalOf(const QString &alias) const;
    QString aliasOf(ICircuitElementNode *terminal) const;
    void run(const QString &step);
    // The nets of the model as "R1.n R2.p" (terminals sorted), named ones as
    // "name=R1.n R2.p"; names are given only for the nets in named.
    QStringList modelNets(const QStringList &named = {}) const;
    // The nets as the drawing joins terminals: wires that meet end to end or
    // end on another wire or a terminal, and labels of one text. Worked out
    // here from the segments alone, whatever net each belongs to.
    QStringList drawnNets() const;
    // The nets as the deck joins terminals (same deck node).
    QStringList deckNets() const;

    HostCircuit *circuit = nullptr;
    HostCircuitScene *scene = nullptr;
    HostCanvasView *view = nullptr;
    // Alias such as R1 or C2 to element. A std::map, so loops over it run in alias order; every
    // net text built from it is sorted anyway.
    std::map<QString, ICircuitElement *> elements;
};

void tst_HostWires::initTestCase()
{
    // Components are registered before they are started, and the circuit and editor service exist
    // only after the start.
    ReferenceHost::registerComponents();
    Dorn::ComponentFactory::instance().startComponents();
    circuit = hostModel()->circuit();
    auto *editor = findService<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0");
    QVERIFY(circuit && editor);
    // The service is an interface; its container object is the host editor that owns the scene and
    // view driven below.
    auto *hostEditor = qobject_cast<HostCircuitEditor *>(editor->containerObject());
    QVERIFY(hostEditor);
    scene = hostEditor->circuitScene();
    view = hostEditor->canvasView();
    view->resize(700, 500);
    view->show();
    // Mouse events and mapFromScene need a mapped window, so nothing runs until the view is
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // Sets the zoom once for all tests, so the scene points in the step strings map to viewport
    // pixels the same way in each.
    view->zoomOne();
}

void tst_HostWires::cleanupTestCase()
{
    // Clears the circuit while the components are still running, then stops them.
    circuit->clear();
    Dorn::ComponentFactory::instance().stopComponents();
}

// Three resistors in a row and a column: R1 at (0,0), R2 at (150,0), R3 at
// (150,100); each has p 30 to the left and n 30 to the right.
void tst_HostWires::init()
{
    // Both are cleared together: the map would otherwise keep elements the circuit no longer has.
    circuit->clear();
    elements.clear();
    elements["R1"] = circuit->placeElement(QStringLiteral("resistor"), QPointF(0, 0));
    elements["R2"] = circuit->placeElement(QStringLiteral("resistor"), QPointF(150, 0));
    elements["R3"] = circuit->placeElement(QStringLiteral("resistor"), QPointF(150, 100));
    // placeElement gives null on failure, and every later alias lookup dereferences these.
    for (const auto &e : elements)
        QVERIFY(e.second);
    // The middle of the three parts, whose terminals run from x -30 to 180 and y 0 to 100, so they
    // and the corner points the steps use fall inside the 700 by 500 viewport.
    view->centerOn(QPointF(80, 50));
    // Guards the geometry the step data rely on: a resistor at the origin has n at (30,0), so R2
    // at (150,0) has p at (120,0) and R3.p lies at (120,100).
    QCOMPARE(terminalAt(QStringLiteral("R1.n")), QPointF(30, 0));
}

ICircuitElementNode *tst_HostWires::terminalOf(const QString &alias) const
{
    // "R1.n" splits into element R1 and terminal n; an alias with no dot asks the element for a
    // terminal with an empty name.
    const QStringList parts = alias.split(QLatin1Char('.'));
    const auto it = elements.find(parts.value(0));
    return it == elements.end() ? nullptr : it->second->elementNode(parts.value(1));
}

QPointF tst_HostWires::terminalAt(const QString &alias) const
{
    ICircuitElementNode *terminal = terminalOf(alias);
    HostTerminalItem *item = terminal ? scene->terminalItem(terminal) : nullptr;
    return item ? item->scenePos() : QPointF(qQNaN(), qQNaN());
}

QString tst_HostWires::aliasOf(ICircuitElementNode *terminal) const
{
    // Linear search by element; a terminal whose element is not in the map, such as one of a
    // removed part, reads as "?" and so stands out in a compared net.
    for (const auto &e : elements) {
        if (terminal->hasElement() && terminal->element() == e.second)
            return e.first + QLatin1Char('.') + terminal->nodeName();
    }
    return QStringLiteral("?");
}

static QPointF pointFrom(const QString &text)
{
    const QStringList xy = text.split(QLatin1Char(','));
    return QPointF(xy.value(0).toDouble(), xy.value(1).toDouble());
}

// One step of an edit, as the mouse and keys make it:
//   drag A.t B.t            press on a terminal, release on another
//   click A.t x,y ... END   click a terminal, corners, and END: a terminal or @x,y on a wire
//   move R dx,dy            drag an element's body
//   moveall R,S dx,dy       click R, Ctrl-click S, drag R's body
//   remove R                click an element's body, press Delete
//   slide x,y dx,dy         drag a wire segment across itself
//   delete x,y              click a wire segment, press Delete
//   label x,y NAME          click a wire segment, press L, type the name
void tst_HostWires::run(const QString &step)
{
    // Extra spaces give no empty words, so word positions stay as the verb table below expects.
    const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    // '@' is tested first: "@80,0" is a bare point on a wire. Any word with a dot is taken as a
    // terminal alias, so corner points must be written without decimals: "80.5,0" would be looked
    // up as an element.
    const auto place = [&](const QString &word) {
        return word.startsWith(QLatin1Char('@')) ? pointFrom(word.mid(1))
            : word.contains(QLatin1Char('.'))    ? terminalAt(word)
                                                 : pointFrom(word);
    };
    if (verb == QLatin1String("drag")) {
        const QPointF from = terminalAt(words.at(1));
        const QPointF to = terminalAt(words.at(2));
        // Press, four moves in quarter steps, release: the moves make the view see a drag, not a
        // click. From R1.n (30,0) to R2.p (120,0) the moves land at x 52.5, 75, 97.5 and 120.
        QTest::mousePress(port(), Qt::LeftButton, {}, at(from));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(port(), at(from + (to - from) * i / 4.0));
        QTest::mouseRelease(port(), Qt::LeftButton, {}, at(to));
    } else if (verb == QLatin1String("click")) {
        // Each point is hovered before it is clicked, so the scene sees the pointer arrive there
        // as a real mouse would between clicks.
        for (int i = 1; i < words.size(); ++i) {
            QTest::mouseMove(port(), at(place(words.at(i))));
            QTest::mouseClick(port(), Qt::LeftButton, {}, at(place(words.at(i))));
        }
    } else if (verb == QLatin1String("move")) {
        // Pressed 4 below the element's position, on its body but off the line through its two
        // terminals, so the press grabs the part rather than starting a wire.
        const QPointF from = HostElementPlacement::position(elements.at(words.at(1))) + QPointF(0, 4);
        const QPointF to = from + pointFrom(words.at(2));
        QTest::mousePress(port(), Qt::LeftButton, {}, at(from));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(port(), at(from + (to - from) * i / 4.0));
        QTest::mouseRelease(port(), Qt::LeftButton, {}, at(to));
    } else if (verb == QLatin1String("moveall")) {
        // A plain click first selects R alone; each Ctrl-click adds one more, and the count is
        // checked before the drag so a missed click fails here rather than moving fewer parts.
        const QStringList names = words.at(1).split(QLatin1Char(','));
        const QPointF from = HostElementPlacement::position(elements.at(names.first())) + QPointF(0, 4);
        QTest::mouseClick(port(), Qt::LeftButton, {}, at(from));
        for (const QString &name : names.mid(1))
            QTest::mouseClick(port(), Qt::LeftButton, Qt::ControlModifier,
                              at(HostElementPlacement::position(elements.at(name)) + QPointF(0, 4)));
        QCOMPARE(scene->selectedElements().size(), names.size());
        const QPointF to = from + pointFrom(words.at(2));
        QTest::mousePress(port(), Qt::LeftButton, {}, at(from));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(port(), at(from + (to - from) * i / 4.0));
        QTest::mouseRelease(port(), Qt::LeftButton, {}, at(to));
    } else if (verb == QLatin1String("remove")) {
        // Cleared first so that Delete removes only the clicked element.
        scene->clearSelection();
        QTest::mouseClick(port(), Qt::LeftButton, {}, at(HostElementPlacement::position(elements.at(words.at(1))) + QPointF(0, 4)));
        QCOMPARE(scene->selectedElements().size(), 1);
        QTest::keyClick(port(), Qt::Key_Delete);
        // Dropped from the map so later alias loops skip the removed part's terminals.
        elements.erase(words.at(1));
    } else if (verb == QLatin1String("slide")) {
        // Press on a point of a wire segment and drag it by the offset; "slide 50,0 0,-30" drags
        // the point (50,0) to (50,-30).
        const QPointF from = pointFrom(words.at(1));
        const QPointF to = from + pointFrom(words.at(2));
        QTest::mousePress(port(), Qt::LeftButton, {}, at(from));
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(port(), at(from + (to - from) * i / 4.0));
        QTest::mouseRelease(port(), Qt::LeftButton, {}, at(to));
    } else if (verb == QLatin1String("delete")) {
        QTest::mouseClick(port(), Qt::LeftButton, {}, at(pointFrom(words.at(1))));
        // The click must have selected a wire, not an element or nothing, before Delete is
        // pressed; a miss fails with the step text instead of deleting something else.
        QVERIFY2(!scene->selectedItems().isEmpty(), qPrintable(step));
        QCOMPARE(scene->selectedItems().first()->type(), int(HostWireItem::Type));
        QTest::keyClick(port(), Qt::Key_Delete);
    } else if (verb == QLatin1String("label")) {
        QTest::mouseClick(port(), Qt::LeftButton, {}, at(pointFrom(words.at(1))));
        // The answer is armed before L is pressed because the name dialog is modal and would block
        // the key click until closed; the callback types the name and accepts.
        ModalAnswer answer;
        const QString name = words.at(2);
        answer.dialog([name](QDialog *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>())
                edit->setText(name);
            dialog->accept();
        });
        QTest::keyClick(port(), Qt::Key_L);
        // Fails the step if L opened no dialog, which would mean the click did not select a wire.
        QVERIFY2(answer.seen(), qPrintable(step));
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    // Every step ends with settled wires, so checks and the next step see the final drawing.
    scene->settleWires();
}

// Terminals on no node do not appear here at all, unlike drawnNets and deckNets, which list such a
// terminal as a net of its own. A node "mid" holding R2.p and R1.n gives "mid=R1.n R2.p" when
// named has "mid", else "R1.n R2.p".
QStringList tst_HostWires::modelNets(const QStringList &named) const
{
    QStringList nets;
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        QStringList members;
        for (int k = 0; k < node->elementNodeCount(); ++k)
            members.append(aliasOf(node->elementNode(k)));
        members.sort();
        const QString text = members.join(QLatin1Char(' '));
        nets.append(named.contains(node->nodeName()) ? node->nodeName() + QLatin1Char('=') + text : text);
    }
    nets.sort();
    return nets;
}

QStringList tst_HostWires::drawnNets() const
{
    // Points joined: a plain union-find over every segment end, terminal
    // and label, by exact coordinates.
    QList<QPointF> points;
    QList<int> parent;
    // Points are matched within 0.01 in x and y by linear search; a new point is appended as its
    // own root.
    const auto index = [&](const QPointF &p) {
        for (int i = 0; i < points.size(); ++i) {
            if (qAbs(points.at(i).x() - p.x()) < 0.01 && qAbs(points.at(i).y() - p.y()) < 0.01)
                return i;
        }
        points.append(p);
        parent.append(int(parent.size()));
        return int(points.size()) - 1;
    };
    // No path compression: the lists are small, and find only walks parent links to the root.
    const auto find = [&](int i) {
        while (parent.at(i) != i)
            i = parent.at(i);
        return i;
    };
    const auto join = [&](int a, int b) { parent[find(a)] = find(b); };
    QList<QLineF> segments;
    QMap<QString, QList<QPointF>> labels;
    // Segments and labels are collected from every node item alike, so a wire drawn into the wrong
    // net still joins what it touches.
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        HostNodeItem *item = scene->nodeItem(circuit->node(i));
        segments += item->segments();
        for (HostNetLabelItem *label : item->labelItems())
            labels[label->text()].append(label->anchor());
    }
    QStringList aliases;
    for (const auto &e : elements) {
        for (const QString &t : e.second->elementNodeNames())
            aliases.append(e.first + QLatin1Char('.') + t);
    }
    // Terminals are indexed first, so a terminal no wire reaches still has a point and comes out
    // as a net of one.
    for (const QString &alias : std::as_const(aliases))
        index(terminalAt(alias));
    for (const QLineF &s : std::as_const(segments))
        join(index(s.p1()), index(s.p2()));
    // Each label point is joined to the first label of the same text, so two "vout" labels on
    // separate wires make one net.
    for (const QList<QPointF> &same : std::as_const(labels)) {
        for (const QPointF &p : same)
            join(index(p), index(same.first()));
    }
    // An end on the middle of a segment joins it.
    for (const QLineF &s : std::as_const(segments)) {
        // Segments are horizontal or vertical, so the box padded by 0.01 is the segment itself:
        // (0,0)-(100,0) gives x -0.01 to 100.01, y -0.01 to 0.01, which holds an end at (40,0). A
        // crossing point is never an end, so two crossing wires stay apart.
        const QRectF box = QRectF(s.p1(), s.p2()).normalized().adjusted(-0.01, -0.01, 0.01, 0.01);
        for (int i = 0; i < points.size(); ++i) {
            if (box.contains(points.at(i)))
                join(i, index(s.p1()));
        }
    }
    QMap<int, QStringList> groups;
    // Terminals are grouped by their root; points without a terminal only carried joins and are
    // left out.
    for (const QString &alias : std::as_const(aliases))
        groups[find(index(terminalAt(alias)))].append(alias);
    QStringList nets;
    for (QStringList group : std::as_const(groups)) {
        group.sort();
        nets.append(group.join(QLatin1Char(' ')));
    }
    nets.sort();
    return nets;
}

QStringList tst_HostWires::deckNets() const
{
    // Writing the deck into a throwaway string is what fills terminals() with each terminal's deck
    // node and net.
    HostDeckWriter writer(circuit);
    QString deck;
    QTextStream stream(&deck);
    writer.write(stream);
    QMap<QString, QStringList> byNode;
    for (const HostDeckTerminal &t : writer.terminals()) {
        QString alias = QStringLiteral("?");
        for (const auto &e : elements) {
            // Deck terminals are matched to aliases by element caption; a terminal whose caption
            // matches no element keeps "?".
            if (e.second->caption() == t.element)
                alias = e.first + QLatin1Char('.') + t.terminal;
        }
        // An open terminal is a net of its own.
        byNode[t.node.isEmpty() || t.net.isEmpty() ? alias : t.node].append(alias);
    }
    QStringList nets;
    for (QStringList group : std::as_const(byNode)) {
        group.sort();
        nets.append(group.join(QLatin1Char(' ')));
    }
    nets.sort();
    return nets;
}

// Each row: input polylines, the normalized segment count, the junction dots in order, and how
// many connected groups result. In "a T", (0,0)-(100,0) is split at x 40 where the vertical ends,
// giving 3 segments and a dot at (40,0); in the overlap row, 0..60 and 40..100 merge into one run
// split at 40 and 60, again 3 segments but no dot.
void tst_HostWires::router_data()
{
    QTest::addColumn<QList<QPolygonF>>("wires");
    QTest::addColumn<int>("segments");
    QTest::addColumn<QList<QPointF>>("junctions");
    QTest::addColumn<int>("groups");
    QTest::newRow("an L") << QList<QPolygonF>{QPolygonF{{0, 0}, {50, 0}, {50, 40}}} << 2 << QList<QPointF>{} << 1;
    QTest::newRow("a T: an end on a wire's middle")
        << QList<QPolygonF>{QPolygonF{{0, 0}, {100, 0}}, QPolygonF{{40, 60}, {40, 0}}} << 3 << QList<QPointF>{{40, 0}} << 1;
    QTest::newRow("a crossing joins nothing")
        << QList<QPolygonF>{QPolygonF{{0, 0}, {100, 0}}, QPolygonF{{40, -60}, {40, 60}}} << 2 << QList<QPointF>{} << 2;
    QTest::newRow("overlapping runs are one, split where each ended")
        << QList<QPolygonF>{QPolygonF{{0, 0}, {60, 0}}, QPolygonF{{40, 0}, {100, 0}}} << 3 << QList<QPointF>{} << 1;
    QTest::newRow("four ends at a point")
        << QList<QPolygonF>{QPolygonF{{-50, 0}, {0, 0}}, QPolygonF{{0, 0}, {50, 0}}, QPolygonF{{0, -50}, {0, 0}},
                            QPolygonF{{0, 50}, {0, 0}}}
        << 4 << QList<QPointF>{{0, 0}} << 1;
    QTest::newRow("a run joined end to end") << QList<QPolygonF>{QPolygonF{{0, 0}, {40, 0}}, QPolygonF{{40, 0}, {100, 0}}}
                                            << 2 << QList<QPointF>{} << 1;
    QTest::newRow("a diagonal step goes round a corner") << QList<QPolygonF>{QPolygonF{{0, 0}, {30, 40}}} << 2
                                                         << QList<QPointF>{} << 1;
}

void tst_HostWires::router()
{
    QFETCH(QList<QPolygonF>, wires);
    QFETCH(int, segments);
    QFETCH(QList<QPointF>, junctions);
    QFETCH(int, groups);
    // segments() splits, merges and turns any diagonal into horizontal and vertical pieces; the
    // next loop holds every piece to that.
    const QList<QLineF> normal = HostWireRouter::segments(wires);
    QCOMPARE(normal.size(), segments);
    for (const QLineF &s : normal)
        QVERIFY(s.p1().x() == s.p2().x() || s.p1().y() == s.p2().y());
    // Compared as ordered lists, so the order of junctions is part of what is checked.
    QCOMPARE(HostWireRouter::junctions(normal), junctions);
    QCOMPARE(HostWireRouter::groups(normal).size(), groups);
    // Back to wires and again: the same drawing, the same wires.
    const QList<QPolygonF> stored = HostWireRouter::wires(normal);
    const QList<QLineF> again = HostWireRouter::segments(stored);
    QCOMPARE(HostWireRouter::junctions(again), junctions);
    QCOMPARE(HostWireRouter::groups(again).size(), groups);
    QCOMPARE(HostWireRouter::wires(HostWireRouter::segments(stored)), stored);
}

// A wire routed through another net's terminal reads as a connection: the
// elbow goes the other way round when that keeps clear, and a net's own
// terminals never count against it.
void tst_HostWires::routeKeepsClearOfOtherTerminals()
{
    // The two terminals form an L around the other point: the elbow through (0,50) runs along y 50
    // and passes (50,50), the one through (100,0) does not.
    const QList<QPointF> terminals{{0, 0}, {100, 50}};
    const QPointF other(50, 50);
    const auto touchesOther = [&](const QList<QLineF> &segments) {
        return std::any_of(segments.cbegin(), segments.cend(),
                           [&](const QLineF &s) { return HostWireRouter::touches(s, other); });
    };
    // With no clearance the default route touches (50,50), which is what makes the cleared route
    // below a real change.
    QVERIFY(touchesOther(HostWireRouter::route({}, terminals)));
    // The net's own terminals are in the clearance too; the route must still reach them, which the
    // loop after it checks.
    const HostWireRouter::Clearance clearance(terminals + QList<QPointF>{other});
    const QList<QLineF> routed = HostWireRouter::route({}, terminals, &clearance);
    QVERIFY(!touchesOther(routed));
    for (const QPointF &t : terminals)
        QVERIFY(std::any_of(routed.cbegin(), routed.cend(), [&](const QLineF &s) { return HostWireRouter::touches(s, t); }));
    // Blocked both ways round: a way round both points.
    const QPointF second(100, 20);
    const HostWireRouter::Clearance both(QList<QPointF>{other, second});
    const QList<QLineF> round = HostWireRouter::route({}, terminals, &both);
    QVERIFY(!touchesOther(round));
    QVERIFY(std::none_of(round.cbegin(), round.cend(), [&](const QLineF &s) { return HostWireRouter::touches(s, second); }));
    QCOMPARE(HostWireRouter::groups(round).size(), 1);
    for (const QPointF &t : terminals)
        QVERIFY(std::any_of(round.cbegin(), round.cend(), [&](const QLineF &s) { return HostWireRouter::touches(s, t); }));
}

namespace {

// Whether the segment runs inside the body or along its outline: its
// points every half pixel, those within a lead's end of the net's own
// terminals aside (a terminal at a lead's end lies a pen's width inside its
// symbol, and a wire may leave it sideways).
bool crossesBody(const QLineF &s, const QRectF &body, const QList<QPointF> &own)
{
    // One sample every half unit: a 61.5 long segment gives 123 steps and 124 points; a
    // zero-length one still gets its two end samples.
    const int steps = qMax(1, int(s.length() * 2));
    // Widened by a quarter unit so points lying on the outline count as crossing it.
    const QRectF closed = body.adjusted(-0.25, -0.25, 0.25, 0.25);
    for (int i = 0; i <= steps; ++i) {
        const QPointF p = s.pointAt(qreal(i) / steps);
        // Points within 8 of an own terminal are skipped, so a wire may leave its terminal even
        // though that terminal sits just inside the body.
        if (std::any_of(own.cbegin(), own.cend(), [&](const QPointF &t) { return QLineF(p, t).length() < 8; }))
            continue;
        if (closed.contains(p))
            return true;
    }
    return false;
}

// Whether the segment touches the part as it is drawn: the lines and
// solid parts of a drawn symbol, a pen's width wide, or a picture's whole
// body; the ends of its leads at the net's own terminals aside.
bool touchesPart(const QLineF &s, HostElementItem *item, const QList<QPointF> &own)
{
    // A part drawn from a picture has no strokes to test, so its whole body rectangle at the
    // item's position is used.
    if (!item->isVectorSymbol())
        return crossesBody(s, item->bodyRect().translated(item->pos()), own);
    const QString type = item->element()->elementDesc()->elementTypeName();
    QPainterPathStroker stroker;
    stroker.setWidth(HostSymbolPainter::penWidth);
    // The symbol's strokes widened to the pen width, plus its filled shapes; winding fill makes
    // overlapping pieces count as inside.
    QPainterPath drawn = stroker.createStroke(HostSymbolPainter::strokes(type));
    drawn.addPath(HostSymbolPainter::fills(type));
    drawn.setFillRule(Qt::WindingFill);
    QTransform toScene = item->symbolTransform();
    // Symbol transform first, then the item's position, so a rotated part is tested where it is
    // drawn on the scene.
    toScene *= QTransform::fromTranslate(item->pos().x(), item->pos().y());
    drawn = toScene.map(drawn);
    const int steps = qMax(1, int(s.length() * 2));
    for (int i = 0; i <= steps; ++i) {
        const QPointF p = s.pointAt(qreal(i) / steps);
        // A 6 unit allowance at own terminals here, against 8 for a plain body, since only the
        // drawn lead ends near a terminal and not the body's edge.
        if (std::any_of(own.cbegin(), own.cend(), [&](const QPointF &t) { return QLineF(p, t).length() < 6; }))
            continue;
        if (drawn.contains(p))
            return true;
    }
    return false;
}

QString text(const QLineF &s)
{
    // "x1,y1 x2,y2", used only as the message of a failed check.
    return QStringLiteral("%1,%2 %3,%4").arg(s.x1()).arg(s.y1()).arg(s.x2()).arg(s.y2());
}

} // namespace

void tst_HostWires::routeGoesRoundBodies_data()
{
    // terminals are the net's own, others are other nets' terminals to keep off, bodies are boxes
    // to keep out of, found says whether a way round exists.
    QTest::addColumn<QList<QPointF>>("terminals");
    QTest::addColumn<QList<QPointF>>("others");
    QTest::addColumn<QList<QRectF>>("bodies");
    QTest::addColumn<bool>("found");
    // A resistor lying between the two: its terminals a pen's width inside it.
    QTest::newRow("a part on the straight way")
        << QList<QPointF>{{0, 0}, {200, 0}} << QList<QPointF>{{70, 0}, {130, 0}}
        << QList<QRectF>{QRectF(69.25, -6.75, 61.5, 13.5)} << true;
    // The box spans x -20 to 120 over y 20 to 80, so it covers both elbow corners (0,100) and
    // (100,0) and their runs.
    QTest::newRow("a block over both corners")
        << QList<QPointF>{{0, 0}, {100, 100}} << QList<QPointF>{} << QList<QRectF>{QRectF(-20, 20, 140, 60)} << true;
    QTest::newRow("a source standing on the way")
        << QList<QPointF>{{0, -60}, {0, 60}} << QList<QPointF>{{0, -30}, {0, 30}}
        << QList<QRectF>{QRectF(-14.75, -30.75, 29.5, 61.5)} << true;
    // The net's own part still blocks: the route must go round its body, leaving only the ends
    // near its terminals.
    QTest::newRow("the net's own part between its terminals")
        << QList<QPointF>{{-30, 0}, {30, 0}} << QList<QPointF>{} << QList<QRectF>{QRectF(-30.75, -6.75, 61.5, 13.5)}
        << true;
    QTest::newRow("three terminals, parts in a row")
        << QList<QPointF>{{-30, 0}, {230, 0}, {100, 80}} << QList<QPointF>{{30, 0}, {70, 0}, {130, 0}, {170, 0}}
        << QList<QRectF>{QRectF(-30.75, -6.75, 61.5, 13.5), QRectF(69.25, -6.75, 61.5, 13.5),
                         QRectF(169.25, -6.75, 61.5, 13.5)}
        << true;
    // Walled in: no way round, so the usual elbow.
    QTest::newRow("a terminal walled in")
        << QList<QPointF>{{0, 0}, {100, 0}} << QList<QPointF>{}
        << QList<QRectF>{QRectF(80, -20, 40, 5), QRectF(80, 15, 40, 5), QRectF(80, -20, 5, 40), QRectF(115, -20, 5, 40)}
        << false;
}

// Where both elbows run through a body, the route goes round every body
// and every other net's terminal and still joins all the net's terminals.
void tst_HostWires::routeGoesRoundBodies()
{
    QFETCH(QList<QPointF>, terminals);
    QFETCH(QList<QPointF>, others);
    QFETCH(QList<QRectF>, bodies);
    QFETCH(bool, found);
    // Every terminal, own and other, goes into the clearance along with the bodies.
    const HostWireRouter::Clearance clearance(terminals + others, bodies);
    const QList<QLineF> routed = HostWireRouter::route({}, terminals, &clearance);
    // Found or not, the route is one connected piece touching every terminal of the net.
    QCOMPARE(HostWireRouter::groups(routed).size(), 1);
    for (const QPointF &t : terminals)
        QVERIFY(std::any_of(routed.cbegin(), routed.cend(), [&](const QLineF &s) { return HostWireRouter::touches(s, t); }));
    // With no way round the router gives exactly the plain route, as if no clearance had been
    // passed.
    if (!found) {
        QCOMPARE(routed, HostWireRouter::route({}, terminals));
        return;
    }
    // Each segment is straight, clear of every other terminal and out of every body apart from the
    // ends near own terminals.
    for (const QLineF &s : routed) {
        QVERIFY2(s.x1() == s.x2() || s.y1() == s.y2(), qPrintable(text(s)));
        for (const QPointF &o : others)
            QVERIFY2(!HostWireRouter::touches(s, o), qPrintable(text(s)));
        for (const QRectF &body : bodies)
            QVERIFY2(!crossesBody(s, body, terminals), qPrintable(text(s)));
    }
}

void tst_HostWires::openedRoutedRoundParts_data()
{
    // Each part: type x y rotation terminal=net ...
    QTest::addColumn<QStringList>("parts");
    // In the first row, net a joins the first part's n to the second's p, while the third part's b
    // and c are nets of one terminal; the third part sits at x 100, on the straight way.
    QTest::newRow("a part between the two it joins")
        << QStringList{"resistor 0 0 0 p=x n=a", "resistor 200 0 0 p=a n=y", "resistor 100 0 0 p=b n=c"};
    QTest::newRow("ground straight above the source")
        << QStringList{"voltage_source 0 0 0 p=in n=g", "ground 0 -100 0 gnd=g", "resistor 100 -30 0 p=in n=out"};
    QTest::newRow("standing parts on both corners")
        << QStringList{"resistor 0 0 0 p=x n=a", "resistor 130 100 0 p=a n=y", "resistor 100 40 90 p=b n=c",
                       "resistor 30 60 90 p=d n=e"};
    // The way round leaves the box of the two terminals: what lies beside
    // the row counts as much as what lies on it.
    QTest::newRow("a part between, another above the way round")
        << QStringList{"resistor 0 0 0 p=x n=a", "resistor 200 0 0 p=a n=y", "resistor 100 0 0 p=b n=c",
                       "resistor 100 -40 0 p=d n=e"};
    QTest::newRow("a part between, another below the way round")
        << QStringList{"resistor 0 0 0 p=x n=a", "resistor 200 0 0 p=a n=y", "resistor 100 0 0 p=b n=c",
                       "resistor 100 40 0 p=d n=e"};
    QTest::newRow("one net from end to end of a row")
        << QStringList{"resistor 0 0 0 p=a n=b", "resistor 100 0 0 p=b n=c", "resistor 200 0 0 p=c n=a"};
}

// A project saved without a drawing: each net is routed round the parts'
// bodies and clear of other nets' terminals, joining just the terminals
// the model's nodes join.
void tst_HostWires::openedRoutedRoundParts()
{
    // Each part becomes an Element with its rotation and one Nodes property per terminal, and its
    // terminals are listed under their net's Node by the part's index in the row.
    QFETCH(QStringList, parts);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.vmproj"));
    QString elementsXml;
    QMap<QString, QString> nodesXml;
    for (int i = 0; i < parts.size(); ++i) {
        const QStringList words = parts.at(i).split(QLatin1Char(' '));
        elementsXml += QStringLiteral("<Element Caption=\"\" Type=\"%1\" Model=\"\" X=\"%2\" Y=\"%3\">"
                                      "<Property Name=\"Rotation\" Value=\"%4\"/>")
                           .arg(words.at(0), words.at(1), words.at(2), words.at(3));
        for (const QString &connection : words.mid(4)) {
            const QString terminal = connection.section(QLatin1Char('='), 0, 0);
            const QString net = connection.section(QLatin1Char('='), 1);
            elementsXml += QStringLiteral("<EditableProperty Group=\"Nodes\" Name=\"%1\" Value=\"%2\"/>").arg(terminal, net);
            // Keyed by net name; QMap iteration writes the Node entries in name order.
            nodesXml[net] += QStringLiteral("<Terminal Element=\"%1\" Name=\"%2\"/>").arg(i).arg(terminal);
        }
        elementsXml += QStringLiteral("</Element>");
    }
    QString nodes;
    for (auto it = nodesXml.cbegin(); it != nodesXml.cend(); ++it)
        nodes += QStringLiteral("<Node Name=\"%1\">%2</Node>").arg(it.key(), it.value());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("<!DOCTYPE VelmarProject><VelmarProject Version=\"1\"><Elements>%1</Elements>"
                             "<Nodes>%2</Nodes></VelmarProject>")
                  .arg(elementsXml, nodes)
                  .toUtf8());
    out.close();
    // Both cleared before loading, so aliases are rebuilt only from the loaded circuit.
    circuit->clear();
    elements.clear();
    HostProject *project = hostModel()->project();
    QVERIFY(project->loadProject(file));
    QCOMPARE(circuit->elementCount(), parts.size());
    // Aliases E1, E2 and so on follow the circuit's element order after loading.
    for (int i = 0; i < circuit->elementCount(); ++i)
        elements[QStringLiteral("E%1").arg(i + 1)] = circuit->element(i);
    QCoreApplication::processEvents(); // the canvas routes once the project is in
    // Compared without names: the drawing joins exactly what the nodes join, and a net of one
    // terminal, such as b in the first row, shows as that terminal alone in both.
    QCOMPARE(drawnNets(), modelNets());
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        QList<QPointF> own;
        // The node's own terminals, whose lead ends may touch their parts; every other point of a
        // segment must keep off every part, its own included.
        for (int k = 0; k < node->elementNodeCount(); ++k)
            own.append(scene->terminalItem(node->elementNode(k))->scenePos());
        for (const QLineF &s : scene->nodeItem(node)->segments()) {
            QVERIFY2(s.x1() == s.x2() || s.y1() == s.y2(), qPrintable(text(s)));
            for (const auto &e : elements)
                QVERIFY2(!touchesPart(s, scene->elementItem(e.second), own),
                         qPrintable(node->nodeName() + QLatin1Char(' ') + e.first + QLatin1Char(' ') + text(s)));
        }
    }
    // The project is closed so the next test's init starts from a circuit of its own.
    QVERIFY(project->closeProject());
}

void tst_HostWires::dragGoesRoundParts_data()
{
    QTest::addColumn<QString>("step");
    // R1.p (-30,0) to R2.n (180,0): the straight way runs through both R1 and R2.
    QTest::newRow("across both parts of the row") << QStringLiteral("drag R1.p R2.n");
    // R1.n (30,0) to R3.p (120,100): the elbow through (120,0) would meet R2.p, so the way through
    // (30,100) is the one left.
    QTest::newRow("the elbow through a terminal: the other way round") << QStringLiteral("drag R1.n R3.p");
    // R3.n (180,100) to R1.p (-30,0): through (-30,100) the run along y 100 crosses R3, through
    // (180,0) the run along y 0 crosses R1 and R2.
    QTest::newRow("both elbows through parts") << QStringLiteral("drag R3.n R1.p");
}

// A wire dragged from terminal to terminal without corners: the canvas
// picks the way, and it keeps out of every body and off other terminals.
void tst_HostWires::dragGoesRoundParts()
{
    QFETCH(QString, step);
    run(step);
    const QStringList words = step.split(QLatin1Char(' '));
    // Both terminals must end on one model node; a null node means the drag made no net.
    ICircuitNode *node = circuit->nodeOf(terminalOf(words.at(1)));
    QVERIFY(node);
    QCOMPARE(circuit->nodeOf(terminalOf(words.at(2))), node);
    const QList<QPointF> own{terminalAt(words.at(1)), terminalAt(words.at(2))};
    // Every terminal but the two dragged ones, including the free ends of the same parts.
    QList<QPointF> others;
    for (const auto &e : elements) {
        for (const QString &t : e.second->elementNodeNames()) {
            const QString alias = e.first + QLatin1Char('.') + t;
            if (alias != words.at(1) && alias != words.at(2))
                others.append(terminalAt(alias));
        }
    }
    const QList<QLineF> segments = scene->nodeItem(node)->segments();
    QVERIFY(!segments.isEmpty());
    for (const QLineF &s : segments) {
        QVERIFY2(s.x1() == s.x2() || s.y1() == s.y2(), qPrintable(text(s)));
        for (const QPointF &o : std::as_const(others))
            QVERIFY2(!HostWireRouter::touches(s, o), qPrintable(text(s)));
        for (const auto &e : elements) {
            HostElementItem *item = scene->elementItem(e.second);
            QVERIFY2(!touchesPart(s, item, own), qPrintable(e.first + QLatin1Char(' ') + text(s)));
        }
    }
    // The deck joins what the drawing joins, lone terminals included.
    QCOMPARE(drawnNets(), deckNets());
}

void tst_HostWires::netNameClearOfWriting_data()
{
    // Where writing covers the net's name, relative to where the name goes
    // with nothing in the way.
    QTest::addColumn<QList<QPointF>>("covers");
    QTest::newRow("over the name") << QList<QPointF>{{0, 0}};
    QTest::newRow("over it and the spot below the wire") << QList<QPointF>{{0, 0}, {0, 20}};
    QTest::newRow("over every spot beside the first run")
        << QList<QPointF>{{0, 0}, {0, 20}, {-40, 0}, {-40, 20}, {-20, 10}};
}

// An unlabelled net's name moves off the parts' names and values it would
// cover, and stays beside one of its wires.
void tst_HostWires::netNameClearOfWriting()
{
    QFETCH(QList<QPointF>, covers);
    // R1.n (30,0), a corner at (60,60), then R3.p (120,100): a net with no label, so its name is
    // placed by the canvas.
    run(QStringLiteral("click R1.n 60,60 R3.p"));
    ICircuitNode *node = circuit->nodeOf(terminalOf(QStringLiteral("R1.n")));
    HostNodeItem *net = scene->nodeItem(node);
    QVERIFY(net && net->labels().isEmpty());
    // Where the name goes with nothing in the way; the covers are placed relative to it.
    const QRectF free = net->nameRect();
    QVERIFY(!free.isEmpty());
    QList<QRectF> writing;
    for (const QPointF &by : covers)
        writing.append(free.translated(by));
    // The same drawing set again with only the writing rectangles changed, so any move of the name
    // comes from the writing alone.
    net->setDrawing(net->segments(), net->junctions(), {}, net->wireEnds(), net->anchor(), net->anchor(), writing);
    const QRectF name = net->nameRect();
    for (const QRectF &w : std::as_const(writing))
        QVERIFY2(!name.intersects(w), qPrintable(QStringLiteral("%1,%2").arg(name.x()).arg(name.y())));
    QCOMPARE(name.size(), free.size());
    // Beside a wire: within a few points of one.
    const QList<QLineF> segments = net->segments();
    // Some segment's nearest point to the name's centre lies within 8 of the name's rectangle.
    QVERIFY(std::any_of(segments.cbegin(), segments.cend(), [&](const QLineF &s) {
        const QPointF near = HostWireRouter::nearestPoint({s}, name.center());
        return name.adjusted(-8, -8, 8, 8).contains(near);
    }));
    // Nothing in the way: back where it was.
    net->setDrawing(net->segments(), net->junctions(), {}, net->wireEnds(), net->anchor(), net->anchor(), {});
    QCOMPARE(net->nameRect(), free);
}

// Pressed on the canvas, a wire segment is selected, and the editor says
// it shows its net (the wizard asks so what is under the mouse).
void tst_HostWires::wireClickPicksItsNet()
{
    // A straight drag between R1.n (30,0) and R2.p (120,0) gives one segment, whose centre is
    // (75,0).
    run(QStringLiteral("drag R1.n R2.p"));
    ICircuitNode *node = circuit->nodeOf(terminalOf(QStringLiteral("R1.n")));
    QVERIFY(node);
    const QList<QLineF> segments = scene->nodeItem(node)->segments();
    QCOMPARE(segments.size(), 1);
    // Cleared so the one selected item after the click can only come from the click itself.
    scene->clearSelection();
    QTest::mouseClick(port(), Qt::LeftButton, {}, at(segments.first().center()));
    const QList<QGraphicsItem *> selected = scene->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->type(), int(HostWireItem::Type));
    auto *ext = findService<ICircuitEditorExt>("com.tarnwick.ICircuitEditorExt/1.0");
    QVERIFY(ext);
    // The editor's extension reports a wire as a node item of its own net, with no element and no
    // element terminal behind it.
    QCOMPARE(ext->itemKind(selected.first()), int(ICircuitEditorExt::NodeItem));
    QCOMPARE(ext->itemNode(selected.first()), node);
    QCOMPARE(ext->itemElement(selected.first()), nullptr);
    QCOMPARE(ext->itemElementNode(selected.first()), nullptr);
}

void tst_HostWires::edits_data()
{
    // steps run in order; nets are the expected nets, "name=" on a net requires that name in the
    // model; named says which names modelNets shows; corners must appear among segment ends;
    // junctions is the exact ordered list of dots.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("nets");
    QTest::addColumn<QStringList>("named");
    // Corners the drawing must keep.
    QTest::addColumn<QList<QPointF>>("corners");
    QTest::addColumn<QList<QPointF>>("junctions");

    // Each click leg turns once: (30,0) to (60,-40) turns at (60,0), and the last leg from
    // (100,-40) to R2.p (120,0) turns at (120,-40).
    QTest::newRow("wire with corners")
        << QStringList{QStringLiteral("click R1.n 60,-40 100,-40 R2.p")}
        << QStringList{QStringLiteral("R1.n R2.p")} << QStringList{}
        << QList<QPointF>{{60, 0}, {60, -40}, {120, -40}} << QList<QPointF>{};
    QTest::newRow("dragged terminal to terminal")
        << QStringList{QStringLiteral("drag R1.n R2.p")} << QStringList{QStringLiteral("R1.n R2.p")} << QStringList{}
        << QList<QPointF>{} << QList<QPointF>{};
    // R3.p (120,100) runs left to (80,100), then up onto the R1 to R2 wire at (80,0), which
    // becomes a dot.
    QTest::newRow("wire onto a wire")
        << QStringList{QStringLiteral("drag R1.n R2.p"), QStringLiteral("click R3.p 80,100 @80,0")}
        << QStringList{QStringLiteral("R1.n R2.p R3.p")} << QStringList{} << QList<QPointF>{{80, 100}}
        << QList<QPointF>{{80, 0}};
    // Moving R2 60 up redraws only its own piece: the branch corner and the dot stay put.
    QTest::newRow("move with wires attached")
        << QStringList{QStringLiteral("drag R1.n R2.p"), QStringLiteral("click R3.p 80,100 @80,0"),
                       QStringLiteral("move R2 0,-60")}
        << QStringList{QStringLiteral("R1.n R2.p R3.p")} << QStringList{} << QList<QPointF>{{80, 100}}
        << QList<QPointF>{{80, 0}};
    // R3 goes from (150,100) to (150,160), taking the end of the R2.n to R3.n wire along.
    QTest::newRow("move both ends: the wire moves along")
        << QStringList{QStringLiteral("drag R2.n R3.n"), QStringLiteral("move R3 0,60")}
        << QStringList{QStringLiteral("R2.n R3.n")} << QStringList{} << QList<QPointF>{} << QList<QPointF>{};
    // The piece from R1.n (30,0) to the dot at (80,0) is dragged 30 up, so it runs between
    // (30,-30) and (80,-30), still joined to both.
    QTest::newRow("a segment slid across itself keeps its ends joined")
        << QStringList{QStringLiteral("drag R1.n R2.p"), QStringLiteral("click R3.p 80,100 @80,0"),
                       QStringLiteral("slide 50,0 0,-30")}
        << QStringList{QStringLiteral("R1.n R2.p R3.p")} << QStringList{}
        << QList<QPointF>{{30, -30}, {80, -30}, {80, 100}} << QList<QPointF>{{80, 0}};
    // Both parts move by (20,40), so the corners at (220,0) and (220,100) become (240,40) and
    // (240,140).
    QTest::newRow("two elements moved together: the wire between keeps its shape")
        << QStringList{QStringLiteral("click R2.n 220,0 220,100 R3.n"), QStringLiteral("moveall R2,R3 20,40")}
        << QStringList{QStringLiteral("R2.n R3.n")} << QStringList{} << QList<QPointF>{{240, 40}, {240, 140}}
        << QList<QPointF>{};
    // Removing R2 leaves R1.n and R3.p; the wire ends where the dot was, so no dot is left.
    QTest::newRow("an element removed: its wires go back to the junction")
        << QStringList{QStringLiteral("drag R1.n R2.p"), QStringLiteral("click R3.p 80,100 @80,0"),
                       QStringLiteral("remove R2")}
        << QStringList{QStringLiteral("R1.n R3.p")} << QStringList{} << QList<QPointF>{{80, 100}} << QList<QPointF>{};
    // (80,50) is on the branch from (80,100) up to (80,0); cutting it leaves R3.p alone.
    QTest::newRow("cut the branch: it leaves the net")
        << QStringList{QStringLiteral("drag R1.n R2.p"), QStringLiteral("click R3.p 80,100 @80,0"),
                       QStringLiteral("delete 80,50")}
        << QStringList{QStringLiteral("R1.n R2.p"), QStringLiteral("R3.p")} << QStringList{} << QList<QPointF>{}
        << QList<QPointF>{};
    QTest::newRow("cut the only wire: two nets")
        << QStringList{QStringLiteral("drag R1.n R2.p"), QStringLiteral("delete 75,0")}
        << QStringList{QStringLiteral("R1.n"), QStringLiteral("R2.p")} << QStringList{} << QList<QPointF>{}
        << QList<QPointF>{};
    QTest::newRow("a label names the net")
        << QStringList{QStringLiteral("drag R1.n R2.p"), QStringLiteral("label 70,0 mid")}
        << QStringList{QStringLiteral("mid=R1.n R2.p")} << QStringList{QStringLiteral("mid")} << QList<QPointF>{}
        << QList<QPointF>{};
    // The second label sits on the straight R2.n to R3.n wire along x 180; both read vout, so the
    // two wires form one net.
    QTest::newRow("two labels, one name: one net")
        << QStringList{QStringLiteral("drag R1.n R2.p"), QStringLiteral("drag R2.n R3.n"),
                       QStringLiteral("label 70,0 vout"), QStringLiteral("label 180,50 vout")}
        << QStringList{QStringLiteral("vout=R1.n R2.n R2.p R3.n")} << QStringList{QStringLiteral("vout")}
        << QList<QPointF>{} << QList<QPointF>{};
    // The cut at (60,30) is on the run between (60,0) and (60,60), between the two labels; the
    // shared name still holds the halves together.
    QTest::newRow("cut between labels of one name: still one net")
        << QStringList{QStringLiteral("click R1.n 60,60 R3.p"), QStringLiteral("label 40,0 vout"),
                       QStringLiteral("label 90,60 vout"), QStringLiteral("delete 60,30")}
        << QStringList{QStringLiteral("vout=R1.n R3.p")} << QStringList{QStringLiteral("vout")} << QList<QPointF>{}
        << QList<QPointF>{};
}

void tst_HostWires::edits()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, nets);
    QFETCH(QStringList, named);
    QFETCH(QList<QPointF>, corners);
    QFETCH(QList<QPointF>, junctions);
    for (const QString &step : std::as_const(steps)) {
        // Later steps would act on an unexpected drawing after a failed one, so the test stops at
        // the first failure.
        run(step);
        if (QTest::currentTestFailed())
            return;
    }
    // Every terminal in one net: the nets given, the rest alone.
    const auto partition = [&](const QStringList &given) {
        QStringList all;
        QSet<QString> seen;
        for (const QString &net : given) {
            // Strips "name="; with no '=' indexOf gives -1 and mid(0) keeps the whole text.
            const QString bare = net.mid(net.indexOf(QLatin1Char('=')) + 1);
            all.append(bare);
            for (const QString &alias : bare.split(QLatin1Char(' ')))
                seen.insert(alias);
        }
        // Every terminal not named in a given net is added alone, so expected and model lists both
        // cover all terminals.
        for (const auto &e : elements) {
            for (const QString &t : e.second->elementNodeNames()) {
                if (!seen.contains(e.first + QLatin1Char('.') + t))
                    all.append(e.first + QLatin1Char('.') + t);
            }
        }
        all.sort();
        return all;
    };
    const QStringList bare = partition(nets);
    const QStringList model = modelNets(named);
    // Names are left out of this comparison; the loop after it checks each required name
    // separately.
    QCOMPARE(partition(model), bare);
    for (const QString &net : std::as_const(nets)) {
        if (net.contains(QLatin1Char('=')))
            QVERIFY2(model.contains(net), qPrintable(model.join(QStringLiteral(" | "))));
    }
    // The drawing joins what the model joins, and the deck too.
    QCOMPARE(drawnNets(), bare);
    QCOMPARE(deckNets(), bare);
    // Every segment is horizontal or vertical; corners and dots as drawn.
    QList<QPointF> vertices;
    QList<QPointF> dots;
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        HostNodeItem *item = scene->nodeItem(circuit->node(i));
        for (const QLineF &s : item->segments()) {
            QVERIFY(s.p1().x() == s.p2().x() || s.p1().y() == s.p2().y());
            // Ends are kept with repeats, so a point shared by two segments appears twice or more.
            vertices << s.p1() << s.p2();
        }
        dots += item->junctions();
    }
    // No wire ends in the open: each end is on a terminal, another wire or a label.
    QList<QPointF> held;
    for (const auto &e : elements) {
        for (const QString &t : e.second->elementNodeNames())
            held.append(terminalAt(e.first + QLatin1Char('.') + t));
    }
    for (int i = 0; i < circuit->nodeCount(); ++i)
        held += scene->nodeItem(circuit->node(i))->labels();
    for (const QPointF &end : std::as_const(vertices)) {
        // An end that appears once belongs to a single segment, so it must sit on a terminal or a
        // label; a dot where three segments meet is never alone.
        if (vertices.count(end) == 1)
            QVERIFY2(held.contains(end), qPrintable(QStringLiteral("a wire ends free at %1,%2").arg(end.x()).arg(end.y())));
    }
    for (const QPointF &corner : std::as_const(corners))
        QVERIFY2(vertices.contains(corner), qPrintable(QStringLiteral("no corner at %1,%2").arg(corner.x()).arg(corner.y())));
    // Dots are gathered node by node in circuit order and compared as an ordered list.
    QCOMPARE(dots, junctions);
    // Labels show the net's name.
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        for (HostNetLabelItem *label : scene->nodeItem(circuit->node(i))->labelItems())
            QCOMPARE(label->text(), circuit->node(i)->nodeName());
    }
}

void tst_HostWires::saveAndReopen()
{
    // One net: R1.n to R2.p over corners at y -40, a branch from R3.p onto that run at (80,-40),
    // and a label vout on it.
    run(QStringLiteral("click R1.n 60,-40 100,-40 R2.p"));
    run(QStringLiteral("click R3.p 80,100 @80,-40"));
    run(QStringLiteral("label 90,-40 vout"));
    QCOMPARE(circuit->nodeCount(), 1);
    auto *node = qobject_cast<HostNode *>(circuit->node(0)->containerObject());
    QVERIFY(node);
    // The stored polylines and label points, kept to compare exactly after reopening.
    const QList<QPolygonF> wires = node->wires();
    const QList<QPointF> labels = node->labels();
    QVERIFY(!wires.isEmpty());
    QCOMPARE(labels.size(), 1);
    const QStringList drawn = drawnNets();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wired.vmproj"));
    HostProject *project = hostModel()->project();
    QVERIFY(project->saveProject(file));
    // The circuit and the aliases are emptied, so everything checked below comes from the file.
    circuit->clear();
    elements.clear();
    QVERIFY(project->loadProject(file));
    // Settled before reading, as after every run step.
    scene->settleWires();
    for (int i = 0; i < circuit->elementCount(); ++i)
        elements[QStringLiteral("R%1").arg(i + 1)] = circuit->element(i);
    QCOMPARE(circuit->nodeCount(), 1);
    node = qobject_cast<HostNode *>(circuit->node(0)->containerObject());
    // The label's text became the node's name and came back with the file.
    QCOMPARE(node->nodeName(), QStringLiteral("vout"));
    // The wires are read back exactly, not routed again.
    QCOMPARE(node->wires(), wires);
    QCOMPARE(node->labels(), labels);
    QCOMPARE(drawnNets(), drawn);
    QVERIFY(project->closeProject());
}

// Each step undone brings back the wires and labels after the step before,
// and redone those after it.
void tst_HostWires::undoAndRedo()
{
    HostObjectLoadSave loadSave;
    // A document of its own is put into the editor, so the steps below are recorded in it; the
    // editor's previous document is given back at the end.
    HostCircuitDocument document(circuit, hostModel()->project(), &loadSave);
    auto *editor = qobject_cast<HostCircuitEditor *>(
        findService<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0")->containerObject());
    HostCircuitDocument *before = editor->document();
    editor->setDocument(&document);
    // The three placed resistors become the first recorded state, which the undos stop at.
    document.commit(QStringLiteral("Place"));
    // Each node as "name | wire points | ... | label x,y", the list sorted, so two drawings
    // compare as plain text.
    const auto drawing = [this] {
        QStringList nets;
        for (int i = 0; i < circuit->nodeCount(); ++i) {
            auto *node = qobject_cast<HostNode *>(circuit->node(i)->containerObject());
            QStringList parts{node->nodeName()};
            for (const QPolygonF &wire : node->wires()) {
                QStringList points;
                for (const QPointF &p : wire)
                    points.append(QStringLiteral("%1,%2").arg(p.x()).arg(p.y()));
                parts.append(points.join(QLatin1Char(' ')));
            }
            for (const QPointF &p : node->labels())
                parts.append(QStringLiteral("label %1,%2").arg(p.x()).arg(p.y()));
            nets.append(parts.join(QStringLiteral(" | ")));
        }
        nets.sort();
        return nets;
    };
    QList<QStringList> states{drawing()};
    for (const QString &step : {QStringLiteral("click R1.n 60,-40 100,-40 R2.p"), QStringLiteral("click R3.p 80,100 @80,-40"),
                                QStringLiteral("label 90,-40 vout"), QStringLiteral("slide 100,-40 0,-20"),
                                QStringLiteral("delete 80,30")}) {
        run(step);
        states.append(drawing());
        // Each step must change the drawing, or its undo and redo would prove nothing.
        QVERIFY2(states.last() != states.at(states.size() - 2), qPrintable(step));
    }
    // Five steps make six states; the undos walk from the fifth state back to the first.
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        document.undo();
        scene->settleWires();
        QCOMPARE(drawing(), states.at(i));
    }
    // Redo then walks forward again to the last state.
    for (int i = 1; i < states.size(); ++i) {
        document.redo();
        scene->settleWires();
        QCOMPARE(drawing(), states.at(i));
    }
    editor->setDocument(before);
}

void tst_HostWires::oldProjectRouted_data()
{
    QTest::addColumn<QString>("drawing");
    QTest::newRow("no drawing") << QString();
    // A point with a nan coordinate, a diagonal wire, a point with one coordinate, a wire with no
    // points and a label at an infinite x.
    QTest::newRow("damaged drawing") << QStringLiteral(
        "<Wire Points=\"30,0 nan,0\"/><Wire Points=\"30,0 120,40\"/><Wire Points=\"1,2 3\"/><Wire Points=\"\"/>"
        "<Label X=\"inf\" Y=\"0\"/>");
    QTest::newRow("a wire to another net's terminal") << QStringLiteral("<Wire Points=\"30,0 30,100 120,100\"/>");
}

// A project from before wires were kept: every net gets wires joining its
// terminals, and what is damaged or disagrees with the nets is not drawn.
void tst_HostWires::oldProjectRouted()
{
    // The drawing text goes into net a's Node entry, after its terminals.
    QFETCH(QString, drawing);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.vmproj"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const auto element = [](int x, int y, const QString &p, const QString &n) {
        return QStringLiteral("<Element Caption=\"\" Type=\"resistor\" Model=\"\" X=\"%1\" Y=\"%2\">"
                              "<EditableProperty Group=\"Nodes\" Name=\"p\" Value=\"%3\"/>"
                              "<EditableProperty Group=\"Nodes\" Name=\"n\" Value=\"%4\"/>"
                              "<EditableProperty Group=\"rparams\" Name=\"R\" Value=\"1k\"/></Element>")
            .arg(x)
            .arg(y)
            .arg(p, n);
    };
    // R1's p has an empty net and is in no Node, so it stays a net of one; a joins R1.n, R2.p and
    // R3.p, b joins R2.n and R3.n.
    out.write(QStringLiteral("<!DOCTYPE VelmarProject><VelmarProject Version=\"1\"><Elements>%1%2%3</Elements><Nodes>"
                             "<Node Name=\"a\"><Terminal Element=\"0\" Name=\"n\"/><Terminal Element=\"1\" Name=\"p\"/>"
                             "<Terminal Element=\"2\" Name=\"p\"/>%4</Node>"
                             "<Node Name=\"b\"><Terminal Element=\"1\" Name=\"n\"/><Terminal Element=\"2\" Name=\"n\"/></Node>"
                             "</Nodes></VelmarProject>")
                  .arg(element(0, 0, QStringLiteral(""), QStringLiteral("a")),
                       element(150, 0, QStringLiteral("a"), QStringLiteral("b")),
                       element(150, 100, QStringLiteral("a"), QStringLiteral("b")), drawing)
                  .toUtf8());
    out.close();
    circuit->clear();
    elements.clear();
    HostProject *project = hostModel()->project();
    QVERIFY(project->loadProject(file));
    QCOMPARE(circuit->elementCount(), 3);
    for (int i = 0; i < circuit->elementCount(); ++i)
        elements[QStringLiteral("R%1").arg(i + 1)] = circuit->element(i);
    // Guards the layout: R3 at (150,100) has p at (120,100).
    QCOMPARE(terminalAt(QStringLiteral("R3.p")), QPointF(120, 100));
    QCoreApplication::processEvents(); // the canvas routes once the project is in
    // Whatever drawing the file held, the drawn nets are just the model's nets, and the deck
    // agrees.
    const QStringList nets{QStringLiteral("R1.n R2.p R3.p"), QStringLiteral("R1.p"), QStringLiteral("R2.n R3.n")};
    QCOMPARE(drawnNets(), nets);
    QCOMPARE(deckNets(), nets);
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        // Every segment is horizontal or vertical, so the diagonal wire of the damaged row is not
        // drawn as it stands.
        for (const QLineF &s : scene->nodeItem(circuit->node(i))->segments())
            QVERIFY(s.p1().x() == s.p2().x() || s.p1().y() == s.p2().y());
    }
    QVERIFY(project->closeProject());
}

// Opened without a drawing, R2's n is wired to R1 the way round that does
// not run through R2's own p, which is on another net.
void tst_HostWires::routedClearOfOtherNets()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("old.vmproj"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    const auto element = [](int x, int y, const QString &p, const QString &n) {
        return QStringLiteral("<Element Caption=\"\" Type=\"resistor\" Model=\"\" X=\"%1\" Y=\"%2\">"
                              "<EditableProperty Group=\"Nodes\" Name=\"p\" Value=\"%3\"/>"
                              "<EditableProperty Group=\"Nodes\" Name=\"n\" Value=\"%4\"/></Element>")
            .arg(x)
            .arg(y)
            .arg(p, n);
    };
    // R1 at the origin has both terminals on g; R2 at (100,-50) has p alone on h at (70,-50) and n
    // on g at (130,-50).
    out.write(QStringLiteral("<!DOCTYPE VelmarProject><VelmarProject Version=\"1\"><Elements>%1%2</Elements><Nodes>"
                             "<Node Name=\"g\"><Terminal Element=\"0\" Name=\"p\"/><Terminal Element=\"0\" Name=\"n\"/>"
                             "<Terminal Element=\"1\" Name=\"n\"/></Node>"
                             "<Node Name=\"h\"><Terminal Element=\"1\" Name=\"p\"/></Node>"
                             "</Nodes></VelmarProject>")
                  .arg(element(0, 0, QStringLiteral("g"), QStringLiteral("g")),
                       element(100, -50, QStringLiteral("h"), QStringLiteral("g")))
                  .toUtf8());
    out.close();
    circuit->clear();
    elements.clear();
    HostProject *project = hostModel()->project();
    QVERIFY(project->loadProject(file));
    // Aliases R1 and R2 follow the loaded element order.
    for (int i = 0; i < circuit->elementCount(); ++i)
        elements[QStringLiteral("R%1").arg(i + 1)] = circuit->element(i);
    QCoreApplication::processEvents(); // the canvas routes once the project is in
    // From R2.n (130,-50) to R1, the elbow through (30,-50) would run along y -50 through
    // (70,-50), R2's own p on net h; the elbow through (130,0) keeps off it.
    const QPointF otherNet = terminalAt(QStringLiteral("R2.p"));
    QCOMPARE(otherNet, QPointF(70, -50));
    const QList<QLineF> ground = scene->nodeItem(circuit->findNodes(QStringLiteral("g")).value(0))->segments();
    QVERIFY(!ground.isEmpty());
    for (const QLineF &s : ground)
        QVERIFY2(!HostWireRouter::touches(s, otherNet), qPrintable(QStringLiteral("%1,%2 %3,%4").arg(s.p1().x()).arg(s.p1().y()).arg(s.p2().x()).arg(s.p2().y())));
    QCOMPARE(deckNets(), drawnNets());
    QVERIFY(project->closeProject());
}

void tst_HostWires::pasteWiredGroup_data()
{
    // The label column names the net before copying; the key is V for copy and paste, D for
    // duplicate.
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("key");
    QTest::newRow("copy, paste") << QString() << int(Qt::Key_V);
    QTest::newRow("duplicate") << QString() << int(Qt::Key_D);
    QTest::newRow("labelled net joins by its name") << QStringLiteral("mid") << int(Qt::Key_V);
}

// R1 and R2 wired together, R2 also to R3; R1 and R2 copied: the copy is
// wired the same between them, its net apart from the original's unless a
// label names it, and R2's wire to R3 left behind.
void tst_HostWires::pasteWiredGroup()
{
    QFETCH(QString, label);
    QFETCH(int, key);
    // R1.n (30,0) to R2.p (120,0) over a corner at (60,-30) is the net inside the copied pair;
    // R2.n to R3.n is a wire that leaves the pair.
    run(QStringLiteral("click R1.n 60,-30 R2.p"));
    run(QStringLiteral("drag R2.n R3.n"));
    // The label sits at (40,0), on the first leg of the R1 to R2 wire.
    if (!label.isEmpty())
        run(QStringLiteral("label 40,0 ") + label);
    scene->clearSelection();
    // Selected directly, not by mouse, so the copy holds exactly R1 and R2.
    scene->elementItem(elements.at("R1"))->setSelected(true);
    scene->elementItem(elements.at("R2"))->setSelected(true);
    const int before = circuit->elementCount();
    ICircuitNode *mid = circuit->nodeOf(terminalOf(QStringLiteral("R1.n")));
    // Taken before the paste, to compare with the copy's wire moved by the paste offset.
    const QList<QLineF> midWires = scene->nodeItem(mid)->segments();
    // Only paste needs a copy first; duplicate copies and places in one key.
    if (key == Qt::Key_V)
        QTest::keyClick(port(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(port(), Qt::Key(key), Qt::ControlModifier);
    scene->settleWires();
    QCOMPARE(circuit->elementCount(), before + 2);
    // The copies are taken to be appended after the existing elements, R1's copy first.
    ICircuitElement *r1 = circuit->element(before);
    ICircuitElement *r2 = circuit->element(before + 1);
    // New names, the pasted pair selected.
    QStringList captions;
    for (int i = 0; i < circuit->elementCount(); ++i)
        captions.append(circuit->element(i)->caption());
    // Every caption differs, so the copies got new names.
    QCOMPARE(QSet<QString>(captions.cbegin(), captions.cend()).size(), captions.size());
    QCOMPARE(scene->selectedElements().size(), 2);
    // The copies join the aliases, so the net texts below include their terminals.
    elements["C1"] = r1;
    elements["C2"] = r2;
    ICircuitNode *pastedMid = circuit->nodeOf(r1->elementNode(QStringLiteral("n")));
    QVERIFY(pastedMid);
    QCOMPARE(circuit->nodeOf(r2->elementNode(QStringLiteral("p"))), pastedMid);
    // Outside connections stay behind.
    QCOMPARE(circuit->nodeOf(r2->elementNode(QStringLiteral("n"))), nullptr);
    QCOMPARE(circuit->nodeOf(r1->elementNode(QStringLiteral("p"))), nullptr);
    if (label.isEmpty()) {
        QVERIFY(pastedMid != mid);
        // The copy's wire, its corners moved with it.
        QList<QLineF> moved;
        // The paste offset, read from R1 and its copy; it must not be zero, or the comparison
        // below could not tell the copy from the original.
        const QPointF by = HostElementPlacement::position(r1) - HostElementPlacement::position(elements.at("R1"));
        QVERIFY(!by.isNull());
        for (const QLineF &s : midWires)
            moved.append(s.translated(by));
        // The copy's segments are the original's moved by the offset, in the same order.
        QCOMPARE(scene->nodeItem(pastedMid)->segments(), moved);
        QCOMPARE(drawnNets(), deckNets());
    } else {
        // The shared name joins the copy's net to the original, which now carries both labels.
        QCOMPARE(pastedMid, mid);
        QCOMPARE(pastedMid->nodeName(), label);
        QCOMPARE(scene->nodeItem(mid)->labelItems().size(), 2);
    }
    // Without a label: the original pair's net, the R2 to R3 net and the copy's net make 3; with
    // one, the copy's net is the original, leaving 2.
    QCOMPARE(modelNets().size(), label.isEmpty() ? 3 : 2);
}

QTEST_MAIN(tst_HostWires)
#include "tst_hostwires.moc"
