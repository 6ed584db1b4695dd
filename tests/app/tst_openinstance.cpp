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
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>
#include <hostanalysis.h>
#include <hostnodeitem.h>

#include <icircuitelement.h>
#include <icircuitnode.h>
#include <hostterminalitem.h>

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPushButton>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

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

    void nestedTwoLevels_data();
    void nestedTwoLevels();
    void openTerminalsShowNetsOutside_data();
    void openTerminalsShowNetsOutside();
    void noNumbersOfAnotherCircuit_data();
    void noNumbersOfAnotherCircuit();
    void nothingEditable_data();
    void nothingEditable();
    void contextMenuOpensAndPathLeadsBack();
    void transientCursorAndPlot();

private:
    ICircuitElement *place(const QString &type, const QString &caption, const QPointF &at);
    void wire(ICircuitElement *element, const QString &terminal, const QString &net);
    // Top: a 1 V source on "in", X1 (outer.subckt: Rs from IN to a, then the
    // tee X2 from a to OUT and GND) with Rs set to 2k, a 5k load on "out".
    void buildTop();
    // A point of the element's body that nothing else covers, in view coordinates.
    QPoint freePoint(QGraphicsView *view, QGraphicsItem *item) const;
    QString deck() const;
    QString shownForm() const;
    // Runs the window's operating point as the view's button asks for it.
    bool runOperatingPoint();
    // Clicks at a point of the view: a wire of the net, or an element's body.
    void clickNet(const QString &net);
    void clickElement(const QString &caption);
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
    ICircuitElement *load = place(QStringLiteral("resistor"), QStringLiteral("Rl"), QPointF(450, 180));
    QVERIFY(load);
    PluginHost::setParameter(load, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("5k"));
    wire(load, QStringLiteral("p"), QStringLiteral("out"));
    wire(load, QStringLiteral("n"), QStringLiteral("gnd"));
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

bool tst_OpenInstance::runOperatingPoint()
{
    // A failed run's message box says why, and is answered.
    QString failure;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&failure] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            failure = box->informativeText();
            box->reject();
        }
    });
    answer.start();
    QSignalSpy shown(inside, &HostInstanceView::voltagesShown);
    inside->findChild<QPushButton *>(QStringLiteral("operatingPointButton"))->click();
    const bool ran = shown.wait(60000) && shown.constFirst().constFirst().toBool();
    if (!ran)
        qWarning("the run failed: %s\n%s", qPrintable(failure),
                 qPrintable(window->findChild<HostSimulationController *>()->simulation()->deck()));
    return ran;
}

void tst_OpenInstance::clickNet(const QString &net)
{
    QGraphicsView *view = inside->graphicsView();
    HostNodeItem *drawn = inside->scene()->nodeItem(inside->shownCircuit()->findNodes(net).value(0));
    QVERIFY2(drawn && (!drawn->segments().isEmpty() || !drawn->wireEnds().isEmpty()), qPrintable(net));
    const QPointF onWire = drawn->segments().isEmpty() ? drawn->wireEnds().constFirst() : drawn->segments().constFirst().center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(onWire));
}

void tst_OpenInstance::clickElement(const QString &caption)
{
    QGraphicsView *view = inside->graphicsView();
    HostElementItem *item = inside->scene()->elementItem(inside->shownCircuit()->elementByCaption(caption));
    QVERIFY2(item, qPrintable(caption));
    const QPoint at = freePoint(view, item);
    QVERIFY2(!at.isNull(), qPrintable(caption));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// ngspice's operating point of a deck written by hand: each printed
// vector's value by its name ("v(a)", "@r1[i]").
QMap<QString, double> handDeckOperatingPoint(const QString &circuit, const QStringList &printed)
{
    QMap<QString, double> values;
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("hand.cir")));
    if (!file.open(QIODevice::WriteOnly))
        return values;
    QTextStream deck(&file);
    deck << "* written by hand\n" << circuit << ".control\nsave all";
    for (const QString &name : printed) {
        if (name.startsWith(QLatin1Char('@')))
            deck << ' ' << name;
    }
    deck << "\nop\n";
    for (const QString &name : printed)
        deck << "print " << name << '\n';
    deck << ".endc\n.end\n";
    deck.flush();
    file.close();
    QProcess ngspice;
    ngspice.setWorkingDirectory(folder.path());
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), QStringLiteral("hand.cir")});
    if (!ngspice.waitForFinished(60000))
        return values;
    static const QRegularExpression line(QStringLiteral("^(\\S+) = (\\S+)$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromLocal8Bit(ngspice.readAllStandardOutput())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const double value = m.captured(2).toDouble(&ok);
        if (ok)
            values.insert(m.captured(1), value);
    }
    return values;
}

// The value of the vector named name in a result, NAN when there is none.
double valueOf(const HostSimulationResult &result, const QString &name)
{
    for (const HostSimulationVector &v : result.vectors) {
        if (v.name == name && !v.real.isEmpty())
            return v.real.constLast();
    }
    return NAN;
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
    QVERIFY(PluginHost::start());
    auto &factory = Dorn::ComponentFactory::instance();
    auto *model = qobject_cast<CCircuitSolverComponent *>(factory.findComponent(QStringLiteral("CCircuitSolverComponent")));
    auto *component = qobject_cast<CCircuitEditorComponent *>(factory.findComponent(QStringLiteral("CCircuitEditorComponent")));
    QVERIFY(model && component);
    circuit = model->circuit();
    editor = component->circuitEditor();
    document = component->document();

    const auto node = [](ICircuitElement *element, const QString &terminal, const QString &name, const QPointF &at) {
        SubCircuitSymbolNode n;
        n.position = at;
        n.terminal = element->elementNode(terminal);
        n.originalName = element->caption() + QLatin1Char('_') + terminal;
        n.name = name;
        return n;
    };
    // tee.subckt: R1 10k from in to m, R2 4k7 from m to gnd, R3 1k from m
    // to out; m is its own net.
    {
        ICircuitElement *r1 = place(QStringLiteral("resistor"), QStringLiteral("R1"), QPointF(0, 0));
        ICircuitElement *r2 = place(QStringLiteral("resistor"), QStringLiteral("R2"), QPointF(100, 80));
        ICircuitElement *r3 = place(QStringLiteral("resistor"), QStringLiteral("R3"), QPointF(200, 0));
        QVERIFY(r1 && r2 && r3);
        PluginHost::setParameter(r1, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("10k"));
        PluginHost::setParameter(r2, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("4k7"));
        PluginHost::setParameter(r3, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
        wire(r1, QStringLiteral("p"), QStringLiteral("in"));
        wire(r1, QStringLiteral("n"), QStringLiteral("m"));
        wire(r2, QStringLiteral("p"), QStringLiteral("m"));
        wire(r2, QStringLiteral("n"), QStringLiteral("gnd"));
        wire(r3, QStringLiteral("p"), QStringLiteral("m"));
        wire(r3, QStringLiteral("n"), QStringLiteral("out"));
        SubCircuitContents tee;
        tee.symbol.size = QSize(6, 4);
        tee.symbol.nodes = {node(r1, QStringLiteral("p"), QStringLiteral("in"), QPointF(-30, 0)),
                            node(r3, QStringLiteral("n"), QStringLiteral("out"), QPointF(30, 0)),
                            node(r2, QStringLiteral("n"), QStringLiteral("gnd"), QPointF(0, 20))};
        const QString written = PluginHost::writeSubCircuit(QStringLiteral("tee"), tee);
        QVERIFY(!written.isEmpty());
        CSubCircuitComponent::instance()->registerSubCircuitFile(written);
        circuit->clear();
    }

    // section.subckt: Ra 1k from in to m, Rb 2k from m to out, Rc 4k7 from
    // m to gnd; in, out and gnd are open terminals the symbol exposes, and
    // m is a net inside named "out" too.
    {
        ICircuitElement *ra = place(QStringLiteral("resistor"), QStringLiteral("Ra"), QPointF(0, 0));
        ICircuitElement *rb = place(QStringLiteral("resistor"), QStringLiteral("Rb"), QPointF(200, 0));
        ICircuitElement *rc = place(QStringLiteral("resistor"), QStringLiteral("Rc"), QPointF(100, 80));
        QVERIFY(ra && rb && rc);
        PluginHost::setParameter(ra, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
        PluginHost::setParameter(rb, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("2k"));
        PluginHost::setParameter(rc, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("4k7"));
        wire(ra, QStringLiteral("n"), QStringLiteral("out"));
        wire(rb, QStringLiteral("p"), QStringLiteral("out"));
        wire(rc, QStringLiteral("p"), QStringLiteral("out"));
        SubCircuitContents section;
        section.symbol.size = QSize(6, 4);
        section.symbol.nodes = {node(ra, QStringLiteral("p"), QStringLiteral("in"), QPointF(-30, 0)),
                                node(rb, QStringLiteral("n"), QStringLiteral("out"), QPointF(30, 0)),
                                node(rc, QStringLiteral("n"), QStringLiteral("gnd"), QPointF(0, 20))};
        const QString written = PluginHost::writeSubCircuit(QStringLiteral("section"), section);
        QVERIFY(!written.isEmpty());
        CSubCircuitComponent::instance()->registerSubCircuitFile(written);
        circuit->clear();
    }

    // outer.subckt: Rs (exposed as Rser) from IN to a, the tee X2 from a to OUT and GND.
    ICircuitElement *rs = place(QStringLiteral("resistor"), QStringLiteral("Rs"), QPointF(0, 0));
    ICircuitElement *x2 = place(QStringLiteral("tee.subckt"), QStringLiteral("X2"), QPointF(150, 0));
    QVERIFY(rs && x2);
    PluginHost::setParameter(rs, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
    wire(rs, QStringLiteral("p"), QStringLiteral("IN"));
    wire(rs, QStringLiteral("n"), QStringLiteral("a"));
    wire(x2, QStringLiteral("in"), QStringLiteral("a"));
    wire(x2, QStringLiteral("out"), QStringLiteral("OUT"));
    wire(x2, QStringLiteral("gnd"), QStringLiteral("GND"));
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
    window->findChild<QAction *>(QStringLiteral("deckForm_flat"))->trigger();
    QVERIFY(window->newProject());
    buildTop();
    editor->canvasView()->zoomToFit();
}

void tst_OpenInstance::nestedTwoLevels_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("flat deck") << QStringLiteral("flat");
    QTest::newRow("hierarchical deck") << QStringLiteral("hierarchical");
}

// Two levels down, each net's voltage and the current of an element are
// those of ngspice on the same circuit written by hand as one flat deck;
// nets on ground inside read 0 V; the window's results list the nets and
// currents inside by the same names.
void tst_OpenInstance::nestedTwoLevels()
{
    QFETCH(QString, form);
    window->findChild<QAction *>(QStringLiteral("deckForm_") + form)->trigger();
    const QMap<QString, double> hand = handDeckOperatingPoint(
        QStringLiteral("V1 in 0 DC 1\nRs in a 2k\nR1 a m 10k\nR2 m 0 4.7k\nR3 m out 1k\nRl out 0 5k\n"),
        {QStringLiteral("v(a)"), QStringLiteral("v(m)"), QStringLiteral("v(out)"), QStringLiteral("@r1[i]"),
         QStringLiteral("@r3[i]"), QStringLiteral("@rs[i]")});
    QCOMPARE(hand.size(), 6);
    // Labels give six digits.
    const auto near = [](double shown, double expected) { return std::abs(shown - expected) <= 1e-9 + 1e-5 * std::abs(expected); };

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

    QVERIFY(runOperatingPoint());
    QVERIFY2(near(shownVoltage(QStringLiteral("IN")), 1.0), qPrintable(inside->netLabel(QStringLiteral("IN"))));
    QVERIFY2(near(shownVoltage(QStringLiteral("a")), hand.value(QStringLiteral("v(a)"))), qPrintable(inside->netLabel(QStringLiteral("a"))));
    // Only the tee's terminal is on OUT: its voltage is the node's inside X2.
    QVERIFY2(near(shownVoltage(QStringLiteral("OUT")), hand.value(QStringLiteral("v(out)"))),
             qPrintable(inside->netLabel(QStringLiteral("OUT"))));
    QCOMPARE(inside->netLabel(QStringLiteral("GND")), QStringLiteral("X1.GND = 0 V"));
    QVERIFY(inside->netLabel(QStringLiteral("a")).startsWith(QStringLiteral("X1.a = ")));
    clickElement(QStringLiteral("Rs"));
    QVERIFY(inside->resultsWindow());
    QVERIFY2(near(valueOf(inside->resultsWindow()->result(), QStringLiteral("I(X1.Rs)")), hand.value(QStringLiteral("@rs[i]"))),
             qPrintable(QString::number(valueOf(inside->resultsWindow()->result(), QStringLiteral("I(X1.Rs)")))));

    // The tee inside, one level down, by a double-click on the real view.
    QGraphicsView *view = inside->graphicsView();
    HostElementItem *x2Item = inside->scene()->elementItem(x2);
    QVERIFY(x2Item);
    const QPoint x2At = freePoint(view, x2Item);
    QVERIFY(!x2At.isNull());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, x2At);
    QCOMPARE(inside->pathText(), QStringLiteral("Top \u25b8 X1 \u25b8 X2"));
    QCOMPARE(inside->shownCircuit()->elementCount(), 3);
    QVERIFY(inside->hasCurrentResults());
    QVERIFY2(near(shownVoltage(QStringLiteral("m")), hand.value(QStringLiteral("v(m)"))), qPrintable(inside->netLabel(QStringLiteral("m"))));
    QVERIFY(inside->netLabel(QStringLiteral("m")).startsWith(QStringLiteral("X1.X2.m = ")));
    QVERIFY2(near(shownVoltage(QStringLiteral("in")), hand.value(QStringLiteral("v(a)"))), qPrintable(inside->netLabel(QStringLiteral("in"))));
    QCOMPARE(inside->netLabel(QStringLiteral("gnd")), QStringLiteral("X1.X2.gnd = 0 V"));
    // A click on R1's body and on R3's plots their currents; on m's wire, its voltage.
    clickElement(QStringLiteral("R1"));
    clickElement(QStringLiteral("R3"));
    clickNet(QStringLiteral("m"));
    const HostSimulationResult plotted = inside->resultsWindow()->result();
    QCOMPARE(plotted.vectors.size(), 3);
    QCOMPARE(plotted.vectors.at(0).name, QStringLiteral("I(X1.X2.R1)"));
    QCOMPARE(plotted.vectors.at(0).unit, QStringLiteral("A"));
    QCOMPARE(plotted.vectors.at(2).name, QStringLiteral("V(X1.X2.m)"));
    QVERIFY(near(valueOf(plotted, QStringLiteral("I(X1.X2.R1)")), hand.value(QStringLiteral("@r1[i]"))));
    QVERIFY(near(valueOf(plotted, QStringLiteral("I(X1.X2.R3)")), hand.value(QStringLiteral("@r3[i]"))));
    QVERIFY(near(valueOf(plotted, QStringLiteral("V(X1.X2.m)")), hand.value(QStringLiteral("v(m)"))));

    // The window's own results list the nets inside by the same names, and
    // the currents inside; a net that leaves through a terminal is listed
    // once, under its name further out.
    auto *controller = window->findChild<HostSimulationController *>();
    QVERIFY(controller && controller->resultsWindow());
    const HostSimulationResult listed = controller->resultsWindow()->result();
    QVERIFY(near(valueOf(listed, QStringLiteral("V(X1.a)")), hand.value(QStringLiteral("v(a)"))));
    QVERIFY(near(valueOf(listed, QStringLiteral("V(X1.X2.m)")), hand.value(QStringLiteral("v(m)"))));
    QVERIFY(near(valueOf(listed, QStringLiteral("I(X1.X2.R1)")), hand.value(QStringLiteral("@r1[i]"))));
    QVERIFY(near(valueOf(listed, QStringLiteral("V(out)")), hand.value(QStringLiteral("v(out)"))));
    QVERIFY(std::isnan(valueOf(listed, QStringLiteral("V(X1.OUT)"))));
    QVERIFY(std::isnan(valueOf(listed, QStringLiteral("V(X1.X2.in)"))));
    auto *table = controller->resultsWindow()->findChild<QTableWidget *>(QStringLiteral("resultsTable"));
    QVERIFY(table);
    QVERIFY(!table->findItems(QStringLiteral("V(X1.X2.m)"), Qt::MatchExactly).isEmpty());
    QVERIFY(!table->findItems(QStringLiteral("I(X1.X2.R3)"), Qt::MatchExactly).isEmpty());
    controller->resultsWindow()->close();
    window->findChild<QAction *>(QStringLiteral("deckForm_flat"))->trigger();
}

void tst_OpenInstance::openTerminalsShowNetsOutside_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("flat deck") << QStringLiteral("flat");
    QTest::newRow("hierarchical deck") << QStringLiteral("hierarchical");
}

// A terminal on no net inside that the symbol exposes is on the net outside
// the holder's terminal is on: labelled by its name inside (its element's
// and its own where a net inside has that name), it shows that net's
// voltage as ngspice gives it for the circuit written by hand, 0 V on
// ground, a click on it plots it, and once the circuit changed it shows no
// number.
void tst_OpenInstance::openTerminalsShowNetsOutside()
{
    QFETCH(QString, form);
    QVERIFY(window->newProject());
    window->findChild<QAction *>(QStringLiteral("deckForm_") + form)->trigger();
    ICircuitElement *v = place(QStringLiteral("voltage_source"), QStringLiteral("V1"), QPointF(0, 100));
    ICircuitElement *g = place(QStringLiteral("ground"), QStringLiteral("G1"), QPointF(0, 250));
    ICircuitElement *x = place(QStringLiteral("section.subckt"), QStringLiteral("X3"), QPointF(250, 100));
    ICircuitElement *load = place(QStringLiteral("resistor"), QStringLiteral("Rl"), QPointF(450, 180));
    QVERIFY(v && g && x && load);
    PluginHost::setParameter(v, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("1"));
    PluginHost::setParameter(load, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("5k"));
    wire(v, QStringLiteral("p"), QStringLiteral("in"));
    wire(v, QStringLiteral("n"), QStringLiteral("gnd"));
    wire(g, QStringLiteral("gnd"), QStringLiteral("gnd"));
    wire(x, QStringLiteral("in"), QStringLiteral("in"));
    wire(x, QStringLiteral("out"), QStringLiteral("out"));
    wire(x, QStringLiteral("gnd"), QStringLiteral("gnd"));
    wire(load, QStringLiteral("p"), QStringLiteral("out"));
    wire(load, QStringLiteral("n"), QStringLiteral("gnd"));
    document->commit(QStringLiteral("Build"));
    const QMap<QString, double> hand = handDeckOperatingPoint(
        QStringLiteral("V1 in 0 DC 1\nRa in m 1k\nRb m out 2k\nRc m 0 4.7k\nRl out 0 5k\n"),
        {QStringLiteral("v(m)"), QStringLiteral("v(out)")});
    QCOMPARE(hand.size(), 2);
    const auto near = [](double shown, double expected) { return std::abs(shown - expected) <= 1e-9 + 1e-5 * std::abs(expected); };

    QVERIFY(inside->open(x));
    stack->setCurrentWidget(inside);
    QVERIFY(runOperatingPoint());
    QVERIFY2(near(shownVoltage(QStringLiteral("in")), 1.0), qPrintable(inside->netLabel(QStringLiteral("in"))));
    QVERIFY(inside->netLabel(QStringLiteral("in")).startsWith(QStringLiteral("X3.in = ")));
    QVERIFY2(near(shownVoltage(QStringLiteral("Rb_n")), hand.value(QStringLiteral("v(out)"))),
             qPrintable(inside->netLabel(QStringLiteral("Rb_n"))));
    QVERIFY(inside->netLabel(QStringLiteral("Rb_n")).startsWith(QStringLiteral("X3.Rb_n = ")));
    QCOMPARE(inside->netLabel(QStringLiteral("gnd")), QStringLiteral("X3.gnd = 0 V"));
    QVERIFY2(near(shownVoltage(QStringLiteral("out")), hand.value(QStringLiteral("v(m)"))), qPrintable(inside->netLabel(QStringLiteral("out"))));

    // A click on Rb's open terminal plots the voltage of the net outside.
    ICircuitElement *rb = inside->shownCircuit()->elementByCaption(QStringLiteral("Rb"));
    QVERIFY(rb);
    HostTerminalItem *end = inside->scene()->terminalItem(rb->elementNode(QStringLiteral("n")));
    QVERIFY(end);
    QGraphicsView *view = inside->graphicsView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->mapFromScene(end->sceneBoundingRect().center()));
    QVERIFY(inside->resultsWindow());
    const double plotted = valueOf(inside->resultsWindow()->result(), QStringLiteral("V(X3.Rb_n)"));
    QVERIFY2(near(plotted, hand.value(QStringLiteral("v(out)"))), qPrintable(QString::number(plotted)));

    // Once the circuit changed: names, no numbers.
    PluginHost::setParameter(circuit->elementByCaption(QStringLiteral("Rl")), QStringLiteral("rparams"), QStringLiteral("R"),
                             QStringLiteral("6k"));
    document->commit(QStringLiteral("Rl"));
    QVERIFY(!inside->hasCurrentResults());
    QCOMPARE(inside->netLabel(QStringLiteral("in")), QStringLiteral("X3.in"));
    QCOMPARE(inside->netLabel(QStringLiteral("Rb_n")), QStringLiteral("X3.Rb_n"));
    QCOMPARE(inside->netLabel(QStringLiteral("gnd")), QStringLiteral("X3.gnd"));
    QVERIFY(!inside->plotNet(QStringLiteral("Rb_n")));
    window->findChild<HostSimulationController *>()->resultsWindow()->close();
    inside->resultsWindow()->close();
    inside->goUp(0);
    window->findChild<QAction *>(QStringLiteral("deckForm_flat"))->trigger();
}

void tst_OpenInstance::noNumbersOfAnotherCircuit_data()
{
    QTest::addColumn<bool>("duringRun");
    QTest::newRow("changed after the run") << false;
    QTest::newRow("changed while ngspice ran") << true;
}

// A run's numbers are shown only while the circuit is the one it
// simulated: after an edit the nets show none and the view says why; the
// edit undone, the circuit is that one again and so are the numbers.
void tst_OpenInstance::noNumbersOfAnotherCircuit()
{
    QFETCH(bool, duringRun);
    // A circuit no run simulated yet: names, no numbers.
    PluginHost::setParameter(circuit->elementByCaption(QStringLiteral("Rl")), QStringLiteral("rparams"), QStringLiteral("R"),
                             duringRun ? QStringLiteral("6k") : QStringLiteral("7k"));
    document->commit(QStringLiteral("Rl"));
    QVERIFY(inside->open(circuit->elementByCaption(QStringLiteral("X1"))));
    stack->setCurrentWidget(inside);
    QVERIFY(!inside->hasCurrentResults());
    QCOMPARE(inside->netLabel(QStringLiteral("a")), QStringLiteral("X1.a"));
    QVERIFY(inside->findChild<QLabel *>(QStringLiteral("instanceStatus"))->text().contains(QStringLiteral("no results")));
    const auto change = [this] {
        PluginHost::setParameter(circuit->elementByCaption(QStringLiteral("X1")), QStringLiteral("rparams"), QStringLiteral("Rser"),
                                 QStringLiteral("3k"));
        document->commit(QStringLiteral("Rser"));
    };
    auto *controller = window->findChild<HostSimulationController *>();
    QSignalSpy shown(inside, &HostInstanceView::voltagesShown);
    QVERIFY(controller->start(HostAnalysis::operatingPoint()));
    if (duringRun)
        change();
    QVERIFY(shown.wait(60000));
    if (!duringRun) {
        QVERIFY(shown.constFirst().constFirst().toBool());
        QVERIFY(!std::isnan(shownVoltage(QStringLiteral("a"))));
        change();
    }
    QVERIFY(!inside->hasCurrentResults());
    QCOMPARE(inside->netLabel(QStringLiteral("a")), QStringLiteral("X1.a"));
    QCOMPARE(inside->netLabel(QStringLiteral("GND")), QStringLiteral("X1.GND"));
    QVERIFY(inside->findChild<QLabel *>(QStringLiteral("instanceStatus"))->text().contains(QStringLiteral("changed")));
    QVERIFY(!inside->plotNet(QStringLiteral("a")));

    // Back to the circuit the run simulated (2k), whenever the edit came:
    // its numbers again.
    document->undoStack()->undo();
    if (inside->depth() == 0)
        QVERIFY(inside->open(circuit->elementByCaption(QStringLiteral("X1"))));
    QVERIFY(inside->hasCurrentResults());
    const double load = 1e3 + (duringRun ? 6e3 : 7e3);
    const double total = 2e3 + 10e3 + 4.7e3 * load / (4.7e3 + load);
    QVERIFY2(std::abs(shownVoltage(QStringLiteral("a")) - (total - 2e3) / total) < 1e-5, qPrintable(inside->netLabel(QStringLiteral("a"))));
    controller->resultsWindow()->close();
    inside->goUp(0);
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
// clicking a net's wire lists it under its name from the top.
void tst_OpenInstance::transientCursorAndPlot()
{
    PluginHost::setParameter(circuit->elementByCaption(QStringLiteral("V1")), QStringLiteral("sparams"),
                             QStringLiteral("Waveform"), QStringLiteral("PULSE(0 1 1u 1n 1n 1 2)"));
    document->commit(QStringLiteral("Step"));
    QVERIFY(inside->open(circuit->elementByCaption(QStringLiteral("X1"))));
    stack->setCurrentWidget(inside);
    QSignalSpy done(inside, &HostInstanceView::voltagesShown);
    auto *controller = window->findChild<HostSimulationController *>();
    QVERIFY(controller->start(HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("20u"))));
    QVERIFY(done.wait(60000));
    QVERIFY(done.constFirst().constFirst().toBool());
    QVERIFY(inside->cursorCount() > 10);
    // Worked out by hand: 2k, then 10k, then 4k7 beside 1k + 5k.
    const double total = 2e3 + 10e3 + 4.7e3 * 6e3 / (4.7e3 + 6e3);
    QCOMPARE(inside->cursor(), inside->cursorCount() - 1);
    QVERIFY2(std::abs(shownVoltage(QStringLiteral("a")) - (total - 2e3) / total) < 1e-6, qPrintable(inside->netLabel(QStringLiteral("a"))));
    inside->setCursor(0);
    QVERIFY2(std::abs(shownVoltage(QStringLiteral("a"))) < 1e-9, qPrintable(inside->netLabel(QStringLiteral("a"))));
    QVERIFY(inside->findChild<QLabel *>(QStringLiteral("cursorLabel"))->text().startsWith(QStringLiteral("time = 0")));

    // A click on a wire of net a, then on OUT's (the tee's terminal alone on
    // it), then on Rs's body, with the mouse.
    clickNet(QStringLiteral("a"));
    clickNet(QStringLiteral("OUT"));
    clickElement(QStringLiteral("Rs"));
    QVERIFY(inside->resultsWindow());
    const HostSimulationResult listed = inside->resultsWindow()->result();
    QCOMPARE(listed.vectors.size(), 3);
    QCOMPARE(listed.vectors.at(0).name, QStringLiteral("V(X1.a)"));
    QCOMPARE(listed.vectors.at(1).name, QStringLiteral("V(X1.OUT)"));
    QCOMPARE(listed.vectors.at(2).name, QStringLiteral("I(X1.Rs)"));
    const double out = 4.7e3 * 6e3 / (4.7e3 + 6e3) / total * 5e3 / 6e3;
    QVERIFY(std::abs(listed.vectors.at(1).real.constLast() - out) < 1e-6);
    QVERIFY(std::abs(listed.vectors.at(2).real.constLast() - 1.0 / total) < 1e-9);
    QCOMPARE(listed.vectors.at(2).real.size(), listed.scale.real.size());
    QCOMPARE(listed.scale.real.size(), qsizetype(inside->cursorCount()));
    // What was clicked is plotted, though it is inside.
    QCOMPARE(inside->resultsWindow()->chartView()->chart()->series().size(), 3);
    controller->resultsWindow()->close();
    inside->goUp(0);
}

QTEST_MAIN(tst_OpenInstance)
#include "tst_openinstance.moc"
