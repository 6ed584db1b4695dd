#include "hostmainwindow.h"
#include "modalanswer.h"
#include "pluginhost.h"

#include <ccircuiteditorcomponent.h>
#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuitdocument.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostdeckwriter.h>
#include <hostelementitem.h>
#include <hostinstanceview.h>
#include <hostobjectloadsave.h>
#include <hostprojectfile.h>
#include <hostresultswindow.h>
#include <hostanalysis.h>
#include <hostnodeitem.h>

#include <icircuitelement.h>
#include <icircuitnode.h>
#include <hostterminalitem.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>

// Open Instance in the window: a sub-circuit that nests the library's
// voltage divider is placed, opened by a double-click on the real canvas,
// and the divider inside it opened the same way. What is shown must be this
// instance's values, the voltage on each net inside must be the one worked
// out by hand, and nothing the mouse or keys do there may change anything.
class tst_OpenInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void nestedTwoLevels();
    void nothingEditable_data();
    void nothingEditable();
    void contextMenuOpensAndPathLeadsBack();
    void transientCursorAndPlot();

private:
    ICircuitElement *place(const QString &type, const QString &caption, const QPointF &at);
    void wire(ICircuitElement *element, const QString &terminal, const QString &net);
    // Top: a 1 V source on "in", X1 (outer.subckt: Rs from IN to a, then the
    // divider X2 from a to OUT and GND) with Rs set to 2k.
    void buildTop();
    // A point of the element's body that nothing else covers, in view coordinates.
    QPoint freePoint(QGraphicsView *view, QGraphicsItem *item) const;
    QString deck() const;
    QString shownForm() const;
    double shownVoltage(const QString &net) const;

    HostMainWindow *window = nullptr;
    HostCircuit *circuit = nullptr;
    HostCircuitEditor *editor = nullptr;
    HostCircuitDocument *document = nullptr;
    HostInstanceView *inside = nullptr;
    QStackedWidget *stack = nullptr;
    mutable HostObjectLoadSave loadSave;
};

ICircuitElement *tst_OpenInstance::place(const QString &type, const QString &caption, const QPointF &at)
{
    ICircuitElement *element = circuit->placeElement(type, at);
    if (element)
        circuit->setElementCaption(element, caption);
    return element;
}

void tst_OpenInstance::wire(ICircuitElement *element, const QString &terminal, const QString &net)
{
    circuit->connectTerminal(element->elementNode(terminal), net);
}

void tst_OpenInstance::buildTop()
{
    ICircuitElement *v = place(QStringLiteral("voltage_source"), QStringLiteral("V1"), QPointF(0, 100));
    PluginHost::setParameter(v, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("1"));
    ICircuitElement *g = place(QStringLiteral("ground"), QStringLiteral("G1"), QPointF(0, 250));
    ICircuitElement *x = place(QStringLiteral("outer.subckt"), QStringLiteral("X1"), QPointF(250, 100));
    QVERIFY(v && g && x);
    wire(v, QStringLiteral("p"), QStringLiteral("in"));
    wire(v, QStringLiteral("n"), QStringLiteral("gnd"));
    wire(g, QStringLiteral("gnd"), QStringLiteral("gnd"));
    wire(x, QStringLiteral("IN"), QStringLiteral("in"));
    wire(x, QStringLiteral("GND"), QStringLiteral("gnd"));
    wire(x, QStringLiteral("OUT"), QStringLiteral("out"));
    // This instance's value: the entry's file says 1k.
    PluginHost::setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rser"), QStringLiteral("2k"));
    document->commit(QStringLiteral("Build"));
}

QPoint tst_OpenInstance::freePoint(QGraphicsView *view, QGraphicsItem *item) const
{
    const QRectF bounds = item->sceneBoundingRect();
    for (int i = 1; i < 8; ++i) {
        for (int k = 1; k < 8; ++k) {
            const QPoint p = view->mapFromScene(
                QPointF(bounds.left() + bounds.width() * i / 8, bounds.top() + bounds.height() * k / 8));
            if (view->itemAt(p) == item)
                return p;
        }
    }
    return {};
}

QString tst_OpenInstance::deck() const
{
    QString text;
    QTextStream stream(&text);
    HostDeckWriter writer(circuit);
    writer.write(stream);
    return text;
}

QString tst_OpenInstance::shownForm() const
{
    return HostProjectFile::toDocument(inside->shownCircuit(), &loadSave).toString(1);
}

// The number after "= " in the net's label.
double shownVoltageOf(const QString &label)
{
    const int at = label.indexOf(QLatin1String("= "));
    if (at < 0)
        return NAN;
    bool ok = false;
    const double value = label.mid(at + 2).section(QLatin1Char(' '), 0, 0).toDouble(&ok);
    return ok ? value : NAN;
}

double tst_OpenInstance::shownVoltage(const QString &net) const
{
    return shownVoltageOf(inside->netLabel(net));
}

void tst_OpenInstance::initTestCase()
{
    PluginHost::usePrivateTempDir();
    PluginHost::cleanLibrary();
    const QString source = qEnvironmentVariable("SUBCKT_SOURCE_DIR") + QStringLiteral("/examples/voltage_divider.subckt");
    QVERIFY2(QFile::copy(source, PluginHost::libraryDirectory() + QStringLiteral("/voltage_divider.subckt")), qPrintable(source));
    QVERIFY(PluginHost::start());
    auto &factory = Dorn::ComponentFactory::instance();
    auto *model = qobject_cast<CCircuitSolverComponent *>(factory.findComponent(QStringLiteral("CCircuitSolverComponent")));
    auto *component = qobject_cast<CCircuitEditorComponent *>(factory.findComponent(QStringLiteral("CCircuitEditorComponent")));
    QVERIFY(model && component);
    circuit = model->circuit();
    editor = component->circuitEditor();
    document = component->document();

    // outer.subckt: Rs (exposed as Rser) from IN to a, the divider X2 from a to OUT and GND.
    ICircuitElement *rs = place(QStringLiteral("resistor"), QStringLiteral("Rs"), QPointF(0, 0));
    ICircuitElement *x2 = place(QStringLiteral("voltage_divider.subckt"), QStringLiteral("X2"), QPointF(150, 0));
    QVERIFY(rs && x2);
    PluginHost::setParameter(rs, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
    wire(rs, QStringLiteral("p"), QStringLiteral("IN"));
    wire(rs, QStringLiteral("n"), QStringLiteral("a"));
    wire(x2, QStringLiteral("in"), QStringLiteral("a"));
    wire(x2, QStringLiteral("out"), QStringLiteral("OUT"));
    wire(x2, QStringLiteral("gnd"), QStringLiteral("GND"));
    const auto node = [](ICircuitElement *element, const QString &terminal, const QString &name, const QPointF &at) {
        SubCircuitSymbolNode n;
        n.position = at;
        n.terminal = element->elementNode(terminal);
        n.originalName = element->caption() + QLatin1Char('_') + terminal;
        n.name = name;
        return n;
    };
    SubCircuitContents outer;
    outer.symbol.size = QSize(6, 4);
    outer.symbol.nodes = {node(rs, QStringLiteral("p"), QStringLiteral("IN"), QPointF(-30, 0)),
                          node(x2, QStringLiteral("out"), QStringLiteral("OUT"), QPointF(30, 0)),
                          node(x2, QStringLiteral("gnd"), QStringLiteral("GND"), QPointF(0, 20))};
    ExposedParameter rser;
    rser.element = rs;
    rser.type = QStringLiteral("rparams");
    rser.name = QStringLiteral("Rser");
    rser.originalName = QStringLiteral("Rs_R");
    rser.elementParameter = QStringLiteral("R");
    outer.parameters = {rser};
    const QString written = PluginHost::writeSubCircuit(QStringLiteral("outer"), outer);
    QVERIFY(!written.isEmpty());
    CSubCircuitComponent::instance()->registerSubCircuitFile(written);
    circuit->clear();

    window = new HostMainWindow;
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    inside = window->findChild<HostInstanceView *>(QStringLiteral("instanceView"));
    stack = window->findChild<QStackedWidget *>(QStringLiteral("centralStack"));
    QVERIFY(inside && stack);
}

void tst_OpenInstance::cleanupTestCase()
{
    delete window;
    PluginHost::stop();
}

void tst_OpenInstance::init()
{
    inside->goUp(0);
    QVERIFY(window->newProject());
    buildTop();
    editor->canvasView()->zoomToFit();
}

void tst_OpenInstance::nestedTwoLevels()
{
    HostCanvasView *canvas = editor->canvasView();
    HostElementItem *x1 = editor->circuitScene()->elementItem(circuit->elementByCaption(QStringLiteral("X1")));
    QVERIFY(x1);
    const QPoint at = freePoint(canvas, x1);
    QVERIFY(!at.isNull());
    QTest::mouseDClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(stack->currentWidget(), inside);
    QCOMPARE(inside->pathText(), QStringLiteral("Top \u25b8 X1"));

    // The entry's circuit as drawn, with this instance's value.
    HostCircuit *shown = inside->shownCircuit();
    QCOMPARE(shown->elementCount(), 2);
    ICircuitElement *rs = shown->elementByCaption(QStringLiteral("Rs"));
    ICircuitElement *x2 = shown->elementByCaption(QStringLiteral("X2"));
    QVERIFY(rs && x2);
    const int r = PluginHost::propertyIndex(rs, QStringLiteral("rparams"), QStringLiteral("R"));
    QCOMPARE(PluginHost::propertiesOf(rs)->propertyValue(r).toString(), QStringLiteral("2k"));

    // ngspice's operating point, against the circuit worked out by hand:
    // 1 V over Rs = 2k, then the divider's 10k and 4k7 in series.
    QSignalSpy shownVoltages(inside, &HostInstanceView::voltagesShown);
    inside->findChild<QPushButton *>(QStringLiteral("operatingPointButton"))->click();
    QVERIFY(shownVoltages.wait(60000));
    QCOMPARE(shownVoltages.constFirst().constFirst().toBool(), true);
    const double total = 2e3 + 10e3 + 4.7e3;
    QVERIFY2(std::abs(shownVoltage(QStringLiteral("IN")) - 1.0) < 1e-6, qPrintable(inside->netLabel(QStringLiteral("IN"))));
    QVERIFY2(std::abs(shownVoltage(QStringLiteral("a")) - 14.7e3 / total) < 1e-6, qPrintable(inside->netLabel(QStringLiteral("a"))));
    // Only sub-circuit terminals on OUT: the voltage comes from inside X2.
    QVERIFY2(std::abs(shownVoltage(QStringLiteral("OUT")) - 4.7e3 / total) < 1e-6, qPrintable(inside->netLabel(QStringLiteral("OUT"))));
    QVERIFY(inside->netLabel(QStringLiteral("a")).startsWith(QStringLiteral("X1.a = ")));

    // The divider inside, one level down, by a double-click on the real view.
    QGraphicsView *view = inside->graphicsView();
    HostElementItem *x2Item = inside->scene()->elementItem(x2);
    QVERIFY(x2Item);
    const QPoint x2At = freePoint(view, x2Item);
    QVERIFY(!x2At.isNull());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, x2At);
    QCOMPARE(inside->pathText(), QStringLiteral("Top \u25b8 X1 \u25b8 X2"));
    QCOMPARE(inside->shownCircuit()->elementCount(), 2);
    // The divider's own midpoint, named from the top.
    QString mid;
    for (int i = 0; i < inside->shownCircuit()->nodeCount(); ++i) {
        const QString net = inside->shownCircuit()->node(i)->nodeName();
        if (std::abs(shownVoltage(net) - 4.7e3 / total) < 1e-6)
            mid = net;
    }
    QVERIFY2(!mid.isEmpty(), qPrintable(inside->netLabel(QStringLiteral("N$0"))));
    QVERIFY(inside->netLabel(mid).startsWith(QStringLiteral("X1.X2.") + mid + QStringLiteral(" = ")));
}

void tst_OpenInstance::nothingEditable_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("drag an element") << QStringLiteral("drag");
    QTest::newRow("drag from a terminal") << QStringLiteral("wire");
    QTest::newRow("click, then Delete") << QStringLiteral("delete");
    QTest::newRow("click, then R") << QStringLiteral("rotate");
    QTest::newRow("rubber band, then Delete") << QStringLiteral("band");
    QTest::newRow("Ctrl+A, then Delete") << QStringLiteral("select all");
    QTest::newRow("Ctrl+R and flips") << QStringLiteral("turn");
}

void tst_OpenInstance::nothingEditable()
{
    QFETCH(QString, gesture);
    // As a double-click on it leaves it: selected on the canvas below.
    HostElementItem *x1 = editor->circuitScene()->elementItem(circuit->elementByCaption(QStringLiteral("X1")));
    x1->setSelected(true);
    emit editor->circuitScene()->elementActivated(x1->element());
    QCOMPARE(stack->currentWidget(), inside);
    QGraphicsView *view = inside->graphicsView();
    const QString before = deck();
    const QString shownBefore = shownForm();
    const int steps = document->undoStack()->count();
    HostElementItem *rs = inside->scene()->elementItem(inside->shownCircuit()->elementByCaption(QStringLiteral("Rs")));
    QVERIFY(rs);
    const QPoint at = freePoint(view, rs);
    QVERIFY(!at.isNull());
    QWidget *port = view->viewport();
    if (gesture == QLatin1String("drag") || gesture == QLatin1String("wire")) {
        QPoint from = at;
        if (gesture == QLatin1String("wire")) {
            QGraphicsItem *terminal = inside->scene()->terminalItem(
                inside->shownCircuit()->elementByCaption(QStringLiteral("Rs"))->elementNode(QStringLiteral("n")));
            QVERIFY(terminal);
            from = view->mapFromScene(terminal->scenePos());
        }
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(port, from + QPoint(60, 40));
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 40));
    } else if (gesture == QLatin1String("select all")) {
        QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(port, Qt::Key_Delete);
    } else if (gesture == QLatin1String("turn")) {
        QTest::keyClick(port, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(port, Qt::Key_H, Qt::ControlModifier);
        QTest::keyClick(port, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (gesture == QLatin1String("band")) {
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QTest::mouseMove(port, QPoint(port->width() - 2, port->height() - 2));
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(port->width() - 2, port->height() - 2));
        QTest::keyClick(port, Qt::Key_Delete);
    } else {
        QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClick(port, gesture == QLatin1String("delete") ? Qt::Key_Delete : Qt::Key_R);
    }
    QVERIFY(inside->scene()->selectedItems().isEmpty());
    QCOMPARE(shownForm(), shownBefore);
    QCOMPARE(deck(), before);
    QCOMPARE(document->undoStack()->count(), steps);
    QCOMPARE(inside->pathText(), QStringLiteral("Top \u25b8 X1"));
    QVERIFY(circuit->elementByCaption(QStringLiteral("X1")));
    // Back on the canvas, its edits work again.
    inside->goUp(0);
    QVERIFY(window->action(QStringLiteral("actionDelete"))->isEnabled());
}

void tst_OpenInstance::contextMenuOpensAndPathLeadsBack()
{
    HostCanvasView *canvas = editor->canvasView();
    const QString before = deck();
    const int steps = document->undoStack()->count();
    HostElementItem *x1 = editor->circuitScene()->elementItem(circuit->elementByCaption(QStringLiteral("X1")));
    const QPoint at = freePoint(canvas, x1);
    QVERIFY(!at.isNull());
    ModalAnswer menu;
    menu.menu([](QMenu *shown) {
        for (QAction *action : shown->actions()) {
            if (action->objectName() == QLatin1String("openInstanceAction") && action->isEnabled()) {
                shown->close();
                action->trigger();
                return;
            }
        }
        shown->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->viewport()->mapToGlobal(at));
    QApplication::sendEvent(canvas->viewport(), &event);
    QVERIFY(menu.seen());
    QCOMPARE(stack->currentWidget(), inside);
    QCOMPARE(inside->pathText(), QStringLiteral("Top \u25b8 X1"));

    // A non-sub-circuit offers no Open Instance.
    HostElementItem *v1 = editor->circuitScene()->elementItem(circuit->elementByCaption(QStringLiteral("V1")));
    QVERIFY(!HostInstanceView::canOpen(v1->element()));

    QVERIFY(inside->openShown(inside->shownCircuit()->elementByCaption(QStringLiteral("X2"))));
    QCOMPARE(inside->pathText(), QStringLiteral("Top \u25b8 X1 \u25b8 X2"));
    QToolButton *up = inside->findChild<QToolButton *>(QStringLiteral("pathButton1"));
    QVERIFY(up && up->isEnabled());
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(inside->pathText(), QStringLiteral("Top \u25b8 X1"));
    QToolButton *top = inside->findChild<QToolButton *>(QStringLiteral("pathButton0"));
    QVERIFY(top);
    QTest::mouseClick(top, Qt::LeftButton);
    QCOMPARE(inside->depth(), 0);
    QCOMPARE(stack->currentWidget(), canvas);
    // Looking inside left the user's circuit as it was.
    QCOMPARE(deck(), before);
    QCOMPARE(document->undoStack()->count(), steps);
}

// A transient of the same circuit, its source stepping from 0 to 1 V: the
// cursor on the first point shows 0 V inside, on the last the divided value;
// clicking a net's junction lists it under its name from the top.
void tst_OpenInstance::transientCursorAndPlot()
{
    PluginHost::setParameter(circuit->elementByCaption(QStringLiteral("V1")), QStringLiteral("sparams"),
                             QStringLiteral("Waveform"), QStringLiteral("PULSE(0 1 1u 1n 1n 1 2)"));
    document->commit(QStringLiteral("Step"));
    QVERIFY(inside->open(circuit->elementByCaption(QStringLiteral("X1"))));
    stack->setCurrentWidget(inside);
    QSignalSpy done(inside, &HostInstanceView::voltagesShown);
    inside->showAnalysis(HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("20u")));
    QVERIFY(done.wait(60000));
    QVERIFY(done.constFirst().constFirst().toBool());
    QVERIFY(inside->cursorCount() > 10);
    const double total = 2e3 + 10e3 + 4.7e3;
    QCOMPARE(inside->cursor(), inside->cursorCount() - 1);
    QVERIFY2(std::abs(shownVoltage(QStringLiteral("a")) - 14.7e3 / total) < 1e-6, qPrintable(inside->netLabel(QStringLiteral("a"))));
    inside->setCursor(0);
    QVERIFY2(std::abs(shownVoltage(QStringLiteral("a"))) < 1e-9, qPrintable(inside->netLabel(QStringLiteral("a"))));
    QVERIFY(inside->findChild<QLabel *>(QStringLiteral("cursorLabel"))->text().startsWith(QStringLiteral("time = 0")));

    // A click on a wire of net a, then on OUT's terminal (alone on its net,
    // no wire), with the mouse.
    QGraphicsView *view = inside->graphicsView();
    for (const QString &net : {QStringLiteral("a"), QStringLiteral("OUT")}) {
        HostNodeItem *drawn = inside->scene()->nodeItem(inside->shownCircuit()->findNodes(net).value(0));
        QVERIFY2(drawn && (!drawn->segments().isEmpty() || !drawn->wireEnds().isEmpty()), qPrintable(net));
        const QPointF onWire = drawn->segments().isEmpty() ? drawn->wireEnds().constFirst()
                                                           : drawn->segments().constFirst().center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(onWire));
    }
    QVERIFY(inside->resultsWindow());
    const HostSimulationResult listed = inside->resultsWindow()->result();
    QCOMPARE(listed.vectors.size(), 2);
    QCOMPARE(listed.vectors.at(0).name, QStringLiteral("X1.a"));
    QCOMPARE(listed.vectors.at(1).name, QStringLiteral("X1.OUT"));
    QVERIFY(std::abs(listed.vectors.at(1).real.constLast() - 4.7e3 / total) < 1e-6);
    QCOMPARE(listed.scale.real.size(), qsizetype(inside->cursorCount()));
    inside->goUp(0);
}

QTEST_MAIN(tst_OpenInstance)
#include "tst_openinstance.moc"
