/*
 * Builds one large circuit in the host window and checks that simulating it in the window matches
 * ngspice run on the same circuit written out by hand. initTestCase builds the circuit once
 * through the solver component's HostCircuit: a 1 V source, ground, and a thousand placed
 * rc_lowpass.subckt instances, each with its own resistor load. Each data row of thousandInstances
 * picks a deck form and triggers Simulate. It then answers the analysis dialog, waits for
 * HostSimulationController::finished and reads the results table. Chosen nets are compared against
 * handWritten, which runs ngspice in batch mode on an equivalent text netlist.
 */
#include "hostmainwindow.h"
#include "modalanswer.h"
#include "pluginhost.h"

#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcircuit.h>
#include <hostresultswindow.h>
#include <hostsimulationcontroller.h>

#include <icircuitelement.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>

// Simulate in the window on a project of more than a thousand vectors (a
// thousand RC low-passes, each with a load of its own): the run succeeds and
// the table shows each net's voltage as ngspice gives it for the same
// circuit written by hand.
class tst_SimulateMany : public QObject
{
    Q_OBJECT

private slots:
    // Stops the whole test case when ngspice is not on the path, then builds the circuit that both
    // rows of thousandInstances simulate unchanged.
    void initTestCase();
    void cleanupTestCase();
    void thousandInstances_data();
    void thousandInstances();

private:
    // Created in initTestCase and deleted in cleanupTestCase.
    HostMainWindow *window = nullptr;
    // Borrowed from the solver component found in initTestCase and never deleted here.
    HostCircuit *circuit = nullptr;
};

namespace {

// Drives the placed instances, the hand deck and the expected table size of 4 * instanceCount + 1
// rows together, so changing it changes all three.
constexpr int instanceCount = 1000;

// R of the instance i: 100 Ω to 100 kΩ, so that no two nets are alike.
QString resistance(int i)
{
    // Gives the same text to the window's parameter and to the hand deck, so both circuits agree:
    // i = 0 gives "100", i = 999 gives "100000".
    return QString::number(100 * (i + 1));
}

// ngspice's operating point of the circuit written by hand: net -> volts.
QHash<QString, double> handWritten(const QStringList &nets, QString *failure)
{
    // The deck repeats the window's topology with ground written as node 0; its control block runs
    // an operating point and prints only the requested nets. On any failure it sets *failure and
    // returns an empty hash.
    QString deck = QStringLiteral("* a thousand RC low-passes, loaded, written by hand\nV1 in 0 DC 1\n");
    for (int i = 0; i < instanceCount; ++i)
        deck += QStringLiteral("R%1 in out%1 %2\nC%1 out%1 0 100n\nRL%1 out%1 0 1k\n").arg(i).arg(resistance(i));
    deck += QStringLiteral(".control\nop\n");
    for (const QString &net : nets)
        deck += QStringLiteral("print v(%1)\n").arg(net);
    deck += QStringLiteral(".endc\n.end\n");
    // The folder and the deck in it are removed when the function returns, after ngspice has
    // finished reading it.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("hand.cir")));
    if (!file.open(QIODevice::WriteOnly) || file.write(deck.toUtf8()) < 0) {
        *failure = QStringLiteral("cannot write the deck");
        return {};
    }
    file.close();
    QProcess ngspice;
    // Batch mode (-b) runs the deck, including its control block, and exits without an interactive
    // prompt.
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), file.fileName()});
    if (!ngspice.waitForFinished(60000)) {
        *failure = QStringLiteral("ngspice did not finish");
        return {};
    }
    QHash<QString, double> volts;
    // MultilineOption lets ^ match at each line start, so every printed "v(name) = value" line
    // matches; capture 1 is the net and capture 2 the number. Keys are the names as printed, and
    // lookups use the names passed in.
    static const QRegularExpression printed(QStringLiteral("^v\\((\\w+)\\)\\s*=\\s*(\\S+)"), QRegularExpression::MultilineOption);
    for (auto it = printed.globalMatch(QString::fromLocal8Bit(ngspice.readAllStandardOutput())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A value that does not parse becomes 0, and a repeated net keeps its last value.
        volts.insert(m.captured(1), m.captured(2).toDouble());
    }
    return volts;
}

} // namespace

void tst_SimulateMany::initTestCase()
{
    // handWritten launches ngspice by name, so without it no comparison is possible.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty(),
             "ngspice is not installed: scripts/setup.sh installs it");
    PluginHost::usePrivateTempDir();
    // The library is prepared before start(), so the rc_lowpass.subckt type exists when the loop
    // below places it.
    QVERIFY(PluginHost::libraryWith(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt")));
    QVERIFY(PluginHost::start());
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    QVERIFY(model);
    // Elements are placed after newProject so that they belong to the project it opens.
    circuit = model->circuit();
    window = new HostMainWindow;
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->newProject());

    // The caption is the name the results use, so instance 999 appears as X999.Vout. The caption
    // is set only when placement succeeded; a null return fails the QVERIFY below.
    const auto place = [this](const QString &type, const QString &caption, const QPointF &at) {
        ICircuitElement *element = circuit->placeElement(type, at);
        if (element)
            circuit->setElementCaption(element, caption);
        return element;
    };
    // Terminals given the same net name are joined, so "in", "gnd" and each "outN" become single
    // nets.
    const auto wire = [this](ICircuitElement *element, const QString &terminal, const QString &net) {
        circuit->connectTerminal(element->elementNode(terminal), net);
    };
    ICircuitElement *v = place(QStringLiteral("voltage_source"), QStringLiteral("V1"), QPointF(0, 0));
    ICircuitElement *g = place(QStringLiteral("ground"), QStringLiteral("G1"), QPointF(0, 150));
    QVERIFY(v && g);
    // 1 V DC, the same as V1 in the hand deck.
    PluginHost::setParameter(v, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("1"));
    wire(v, QStringLiteral("p"), QStringLiteral("in"));
    wire(v, QStringLiteral("n"), QStringLiteral("gnd"));
    wire(g, QStringLiteral("gnd"), QStringLiteral("gnd"));
    for (int i = 0; i < instanceCount; ++i) {
        // Forty instances to a row, 150 apart across and 200 down; i = 999 lands at (6050, 4800).
        const QPointF at(200 + 150 * (i % 40), 200 * (i / 40));
        ICircuitElement *x = place(QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X%1").arg(i), at);
        ICircuitElement *load = place(QStringLiteral("resistor"), QStringLiteral("RL%1").arg(i), at + QPointF(60, 80));
        QVERIFY(x && load);
        PluginHost::setParameter(x, QStringLiteral("rparams"), QStringLiteral("R"), resistance(i));
        // The same 1k as RL in the hand deck.
        PluginHost::setParameter(load, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
        const QString out = QStringLiteral("out%1").arg(i);
        wire(x, QStringLiteral("in"), QStringLiteral("in"));
        wire(x, QStringLiteral("out"), out);
        wire(x, QStringLiteral("gnd"), QStringLiteral("gnd"));
        wire(load, QStringLiteral("p"), out);
        wire(load, QStringLiteral("n"), QStringLiteral("gnd"));
    }
}

// Deletes the window before stopping the plugin host.
void tst_SimulateMany::cleanupTestCase()
{
    delete window;
    PluginHost::stop();
}

// The form names complete the action object names deckForm_flat and deckForm_hierarchical.
void tst_SimulateMany::thousandInstances_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("flat deck") << QStringLiteral("flat");
    QTest::newRow("hierarchical deck") << QStringLiteral("hierarchical");
}

void tst_SimulateMany::thousandInstances()
{
    QFETCH(QString, form);
    // Selects the deck form by triggering its action before simulating.
    window->findChild<QAction *>(QStringLiteral("deckForm_") + form)->trigger();
    auto *controller = window->findChild<HostSimulationController *>();
    QVERIFY(controller);
    // Any results window left from the previous row is closed before this run.
    if (controller->resultsWindow())
        controller->resultsWindow()->close();

    // Simulate, then the analysis dialog: an operating point, Run. Any
    // other box (the check before simulating, a failure) is the test's failure.
    QString other;
    // asked records that the analysis dialog was seen; other keeps the text of any other dialog
    // for the failure message.
    bool asked = false;
    ModalAnswer answer;
    // Only the analysis dialog has an analysisKind combo. Index 0 is the operating point, and Run
    // is clicked. Any other dialog's text is kept and the dialog is rejected.
    answer.dialog([&](QDialog *dialog) {
        auto *kind = dialog->findChild<QComboBox *>(QStringLiteral("analysisKind"));
        if (!kind) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            other = box ? box->text() + QLatin1Char('\n') + box->informativeText() : dialog->windowTitle();
            dialog->reject();
            return;
        }
        asked = true;
        kind->setCurrentIndex(0);
        QPushButton *run = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(run, Qt::LeftButton);
    });
    // Created before the trigger, so a finished signal emitted during the trigger is still
    // recorded.
    QSignalSpy finished(controller, &HostSimulationController::finished);
    // A failed run shows its reason in a box: kept and answered.
    QTimer watch;
    // Polls every 50 ms while the test waits. A modal message box found there has its text kept
    // and is closed with Ok, or rejected if it has no Ok, so it cannot block the wait.
    watch.setInterval(50);
    connect(&watch, &QTimer::timeout, this, [&other] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            other = box->text() + QLatin1Char('\n') + box->informativeText();
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        }
    });
    watch.start();
    window->findChild<QAction *>(QStringLiteral("simulateAction"))->trigger();
    // The analysis dialog must already have been answered by the time trigger returns.
    QVERIFY2(asked, qPrintable(other));
    // finished may already have fired; otherwise the test waits up to 120 s.
    QVERIFY2(!finished.isEmpty() || finished.wait(120000), "the run did not end");
    // The first argument of the first emission is the run's success flag; any box seen also fails
    // the row.
    QVERIFY2(finished.constFirst().constFirst().toBool() && other.isEmpty(), qPrintable(other));

    // Values are read from Qt::UserRole rather than the cell text, keeping full precision for the
    // 1e-6 comparison.
    auto *table = controller->resultsWindow()->findChild<QTableWidget *>(QStringLiteral("resultsTable"));
    QVERIFY(table);
    QHash<QString, double> shown;
    for (int row = 0; row < table->rowCount(); ++row)
        shown.insert(table->item(row, 0)->text(), table->item(row, 1)->data(Qt::UserRole).toDouble());
    // Every net, output variable and current inside: more than ngspice's
    // write took by name.
    QCOMPARE(table->rowCount(), 4 * instanceCount + 1);

    // The input, the first two outputs, one in the middle and the last two.
    const QStringList nets = {QStringLiteral("in"), QStringLiteral("out0"), QStringLiteral("out1"), QStringLiteral("out498"),
                              QStringLiteral("out998"), QStringLiteral("out999")};
    QString failure;
    // DC leaves each capacitor open, so out0 = 1k / (1k + 100) ≈ 0.909 V and out999 = 1k / 101k ≈
    // 0.0099 V.
    const QHash<QString, double> hand = handWritten(nets, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const QString &net : nets) {
        QVERIFY2(hand.contains(net), qPrintable(net));
        // The table names nets as V(net); the hand results are keyed by the bare net.
        const QString name = QStringLiteral("V(%1)").arg(net);
        QVERIFY2(shown.contains(name), qPrintable(name));
        // Relative tolerance: for out0 ≈ 0.909 the allowed difference is about 9.1e-7 V.
        QVERIFY2(std::fabs(shown.value(name) - hand.value(net)) <= 1e-6 * std::fabs(hand.value(net)),
                 qPrintable(QStringLiteral("%1: %2 shown, %3 by hand").arg(name).arg(shown.value(name)).arg(hand.value(net))));
    }
    // The instances' own output variable, the same voltage.
    QVERIFY(std::fabs(shown.value(QStringLiteral("X999.Vout"), -1) - hand.value(QStringLiteral("out999"))) <= 1e-6);
}

// The class is declared in this .cpp, so its moc output is included after it.
QTEST_MAIN(tst_SimulateMany)
#include "tst_simulatemany.moc"
