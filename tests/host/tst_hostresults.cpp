/*
 * Drives simulation runs through the controller and checks what the user sees: the analysis
 * dialog's checks, the progress dialog and its Cancel button, the results window's plot, table,
 * notes tab and CSV export, and message boxes for solver failures. All tests share one circuit,
 * which initTestCase takes from the plugin host once it is started. init empties that circuit
 * before each test, and cleanup closes every top-level window after it. Each run uses a fresh
 * HostSimulationController and waits on a QSignalSpy of its finished signal, whose first argument
 * says whether the run succeeded. Message boxes are modal, so helpers answer them from timers that
 * fire inside the box's own event loop.
 */
#include "hostfixture.h"
#include "pluginhost.h"
#include "simulationcircuits.h"

#include <hostanalysisdialog.h>
#include <hostcircuit.h>
#include <hostdeckwriter.h>
#include <hostresultswindow.h>
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>

#include <icircuitelement.h>
#include <icircuitnode.h>

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>

// The window's side of simulating: the analysis dialog, the progress dialog
// with Cancel, the results window with its table, plot and CSV export, and
// ngspice's errors in a message box.
class tst_HostResults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dialogRefusesUnsoundNumbers_data();
    void dialogRefusesUnsoundNumbers();
    void transientPlotOfTwoInstances();
    void acPlotHasLogarithmicFrequency();
    void operatingPointShowsTableOnly();
    void deckNotesAreShown();
    void netsNamedAsOnTheCanvas();
    void manyInstancesStillRun_data();
    void manyInstancesStillRun();
    void solverErrorIsShown_data();
    void solverErrorIsShown();
    void cancelFromProgressDialog();

private:
    // Taken from PluginHost in initTestCase and shared by every test; emptied before each one, so
    // no test sees another's elements.
    HostCircuit *circuit = nullptr;
};

namespace {

using PluginHost::setParameter;
using namespace SimulationCircuits;

// A 1 V step into two RC low-passes of one entry, R = 1k and R = 3k.
void twoLowPasses(HostCircuit *circuit)
{
    source(circuit);
    ICircuitElement *fast = instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out1"));
    ICircuitElement *slow = instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X2"), QStringLiteral("out2"));
    // X1 gets 1k and X2 gets 3k. With the 100n capacitor these give time constants of 0.1 ms and
    // 0.3 ms, so the transient test can tell the curves apart by how far each has settled.
    setParameter(fast, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
    setParameter(slow, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("3k"));
}

// Clicks OK on the next message box; its texts go to *text.
void answerMessageBox(QString *text)
{
    // Queued with zero delay, so it runs once the caller's wait spins the event loop. If no
    // message box is modal yet, it queues itself again and keeps polling until one appears.
    QTimer::singleShot(0, qApp, [text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // Queues a new poll instead of looping here, so control returns to the event loop and
            // the box gets a chance to be shown.
            answerMessageBox(text);
            return;
        }
        *text = box->text() + QLatin1Char('\n') + box->informativeText();
        // Clicking Ok closes the modal box, which lets the blocked exec() return and the run go on
        // to emit finished.
        box->button(QMessageBox::Ok)->click();
    });
}

// Waits for the run the spy follows. A run that fails shows its message box,
// modal, before it tells it ended: the box is closed at once and its text
// kept in *failure, so a failed run fails the test now, with ngspice's
// reason, instead of at the test's time limit.
bool waitForRun(QSignalSpy &finished, QString *failure)
{
    // Polls every 20 ms. A modal box runs its own event loop and this timer still fires inside it,
    // so the box is found and closed while the run is held up by it.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [failure] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *failure = box->text() + QLatin1Char('\n') + box->informativeText();
            box->button(QMessageBox::Ok)->click();
        }
    });
    watch.start();
    // Uses a signal the spy already caught, or else waits up to 60 s. Success needs the spy's
    // first argument to be true and no box seen. A run that reports success after showing an error
    // still fails, and a timeout short-circuits before at(0) is read.
    return (!finished.isEmpty() || finished.wait(60000)) && finished.at(0).at(0).toBool() && failure->isEmpty();
}

// Titles come in the order chart->axes() lists them; the tests expect the horizontal axis first,
// then the vertical one.
QStringList axisTitles(QChart *chart)
{
    QStringList titles;
    for (QAbstractAxis *axis : chart->axes())
        titles << axis->titleText();
    return titles;
}

} // namespace

void tst_HostResults::initTestCase()
{
    // Setup stops here, before the host starts, if PluginHost::libraryWith reports false for the
    // example subcircuit.
    QVERIFY(PluginHost::libraryWith(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt")));
    QString error;
    // start fills error when it fails, and that text becomes the failure message.
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    circuit = PluginHost::circuit();
    QVERIFY(circuit);
}

void tst_HostResults::cleanupTestCase()
{
    // Emptied before the host stops, so the circuit holds no elements when the host goes away.
    circuit->clear();
    PluginHost::stop();
}

void tst_HostResults::init()
{
    // Every test builds its circuit from empty; otherwise the previous test's elements would still
    // be in the deck.
    circuit->clear();
}

void tst_HostResults::cleanup()
{
    // Closes the results windows and dialogs a test left open, including those a failing QVERIFY
    // jumped past.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
}

// Each row gives step and stop as typed, and whether OK should close the dialog. A 2m step against
// a 1m stop is refused even though both parse as numbers.
void tst_HostResults::dialogRefusesUnsoundNumbers_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("sound") << "1u" << "1m" << true;
    QTest::newRow("no number") << "fast" << "1m" << false;
    QTest::newRow("step past the end") << "2m" << "1m" << false;
}

void tst_HostResults::dialogRefusesUnsoundNumbers()
{
    QFETCH(QString, step);
    QFETCH(QString, stop);
    QFETCH(bool, accepted);
    // Built with the one-name source list {"V1"}.
    HostAnalysisDialog dialog({QStringLiteral("V1")});
    dialog.findChild<QComboBox *>(QStringLiteral("analysisKind"))->setCurrentIndex(HostAnalysis::Transient);
    dialog.findChild<QLineEdit *>(QStringLiteral("tranStep"))->setText(step);
    dialog.findChild<QLineEdit *>(QStringLiteral("tranStop"))->setText(stop);
    dialog.show();
    // Clicking OK runs the dialog's checks. A refused entry keeps the dialog visible and puts its
    // reason in the problem label; an accepted one hides the dialog and leaves the label empty.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("problem"))->text().isEmpty(), accepted);
    // Only an accepted dialog's analysis is read back. It must carry step and stop exactly as
    // typed, not reformatted.
    if (accepted) {
        const HostAnalysis analysis = dialog.analysis();
        QCOMPARE(analysis.kind, HostAnalysis::Transient);
        QCOMPARE(analysis.step, step);
        QCOMPARE(analysis.stop, stop);
    }
}

void tst_HostResults::transientPlotOfTwoInstances()
{
    twoLowPasses(circuit);
    HostSimulationController controller(circuit, nullptr);
    // The controller finds the circuit's only source, V1, before any run.
    QCOMPARE(controller.sources(), QStringList{QStringLiteral("V1")});
    QSignalSpy finished(&controller, &HostSimulationController::finished);
    // 2 µs steps up to 500 µs. That is five time constants of X1 (0.1 ms) but fewer than two of X2
    // (0.3 ms).
    QVERIFY(controller.start(HostAnalysis::transient(QStringLiteral("2u"), QStringLiteral("500u"))));
    // start shows the progress dialog straight away, before any result arrives.
    QVERIFY(controller.progressDialog()->isVisible());
    QString failure;
    QVERIFY2(waitForRun(finished, &failure), qPrintable(failure));
    // The progress dialog is hidden by the time finished has been emitted.
    QVERIFY(!controller.progressDialog()->isVisible());

    HostResultsWindow *results = controller.resultsWindow();
    QVERIFY(results && results->isVisible());
    QChart *chart = results->chartView()->chart();
    QStringList names;
    for (QAbstractSeries *series : chart->series())
        names << series->name();
    // The exposed outputs, then every net but ground under the canvas's name.
    QCOMPARE(names, QStringList({QStringLiteral("X1.Vout (V)"), QStringLiteral("X2.Vout (V)"), QStringLiteral("V(in) (V)"),
                                 QStringLiteral("V(out1) (V)"), QStringLiteral("V(out2) (V)")}));
    // Time is plotted in ms and voltage in V; a log-frequency axis appears only for AC.
    QCOMPARE(axisTitles(chart), QStringList({QStringLiteral("time (ms)"), QStringLiteral("voltage (V)")}));
    // The slower instance lags the faster one all the way.
    auto *fast = static_cast<QLineSeries *>(chart->series().at(0));
    auto *slow = static_cast<QLineSeries *>(chart->series().at(1));
    QCOMPARE(fast->count(), slow->count());
    // At 0.5 ms X1 is near 1 − e^−5 ≈ 0.993 V and X2 near 1 − e^−1.667 ≈ 0.811 V. The gap of about
    // 0.18 V clears the 0.1 V margin.
    QVERIFY(fast->at(fast->count() - 1).y() > slow->at(slow->count() - 1).y() + 0.1);
    // The 500u stop shows as 0.5 because the x values are in ms.
    QCOMPARE(fast->at(fast->count() - 1).x(), 0.5); // ms
    // An exposed output is the voltage at its terminal's net; the input is the step.
    auto *out1 = static_cast<QLineSeries *>(chart->series().at(3));
    auto *in = static_cast<QLineSeries *>(chart->series().at(2));
    QCOMPARE(out1->count(), fast->count());
    for (int i = 0; i < fast->count(); ++i)
        QVERIFY(std::fabs(out1->at(i).y() - fast->at(i).y()) < 1e-9);
    // By the last sample the step source has reached 1 V.
    QVERIFY(std::fabs(in->at(in->count() - 1).y() - 1) < 1e-6);

    auto *table = results->findChild<QTableWidget *>(QStringLiteral("resultsTable"));
    // Then the current of each element inside the instances, listed, not
    // plotted: through X1's resistor by Ohm's law from the nets around it,
    // and the same into its capacitor, the only way on.
    QCOMPARE(table->rowCount(), 9);
    // The first five rows keep the plot's order.
    QCOMPARE(table->item(4, 0)->text(), QStringLiteral("V(out2)"));
    QHash<QString, double> last;
    for (int row = 0; row < table->rowCount(); ++row)
        last.insert(table->item(row, 0)->text(), table->item(row, 1)->data(Qt::UserRole).toDouble());
    // On failure the message lists every name found, so a renamed current shows what it became.
    QVERIFY2(last.contains(QStringLiteral("I(X1.resistor$2)")) && last.contains(QStringLiteral("I(X1.capacitor$0)")),
             qPrintable(QStringList(last.keys()).join(QLatin1Char(' '))));
    // Expected resistor current from the last sample: (V(in) − V(out1)) / 1 kΩ. With about 0.0067
    // V across the resistor this is about 6.7 µA, well above the 1 µA floor checked next.
    const double ohm = (last.value(QStringLiteral("V(in)")) - last.value(QStringLiteral("V(out1)"))) / 1e3;
    QVERIFY(ohm > 1e-6);
    // Allowed error is one part per million plus 1e-12 A.
    QVERIFY2(std::fabs(last.value(QStringLiteral("I(X1.resistor$2)")) - ohm) < 1e-6 * ohm + 1e-12,
             qPrintable(QString::number(last.value(QStringLiteral("I(X1.resistor$2)")))));
    // The capacitor's current must match the resistor's within 0.1 %.
    QVERIFY(std::fabs(last.value(QStringLiteral("I(X1.capacitor$0)")) - ohm) < 1e-3 * ohm);
    // Row 5 is the first current row, with unit A in column 2.
    QCOMPARE(table->item(5, 2)->text(), QStringLiteral("A"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("X2.Vout"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("V"));
    // X2's output at 500 µs against 1 − e^(−t/RC), with RC = 3k · 100n = 300 µs: 1 − e^(−1.667) ≈
    // 0.811, within 2 mV.
    QVERIFY(std::fabs(table->item(1, 1)->data(Qt::UserRole).toDouble() - (1 - std::exp(-500e-6 / 300e-6))) < 2e-3);

    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("plot.csv"));
    // The CSV header writes units as [unit] where the plot writes (unit), gives time in seconds
    // rather than ms, and adds the four currents after the plotted series.
    QVERIFY(results->exportCsv(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine().trimmed(),
             QByteArray("time [s],X1.Vout [V],X2.Vout [V],V(in) [V],V(out1) [V],V(out2) [V],I(X1.resistor$2) [A],"
                        "I(X1.capacitor$0) [A],I(X2.resistor$2) [A],I(X2.capacitor$0) [A]"));
}

void tst_HostResults::acPlotHasLogarithmicFrequency()
{
    twoLowPasses(circuit);
    HostSimulationController controller(circuit, nullptr);
    QSignalSpy finished(&controller, &HostSimulationController::finished);
    // Decade sweep with 10 points per decade from 10 Hz to 1 MHz, five decades in all.
    QVERIFY(controller.start(HostAnalysis::ac(QStringLiteral("dec"), QStringLiteral("10"), QStringLiteral("10"),
                                              QStringLiteral("1meg"))));
    QString failure;
    QVERIFY2(waitForRun(finished, &failure), qPrintable(failure));
    QChart *chart = controller.resultsWindow()->chartView()->chart();
    QCOMPARE(chart->axes(Qt::Horizontal).size(), 1);
    // An AC run gets exactly one horizontal axis, and it is logarithmic.
    QCOMPARE(chart->axes(Qt::Horizontal).first()->type(), QAbstractAxis::AxisTypeLogValue);
    QCOMPARE(axisTitles(chart), QStringList({QStringLiteral("frequency (Hz)"), QStringLiteral("magnitude (dB re 1 V)")}));
    // 1k/100n: -3 dB at 1.59 kHz, so about -56 dB three and a half decades on.
    auto *series = static_cast<QLineSeries *>(chart->series().at(0));
    // At 10 Hz, far below the corner, X1's gain is within 0.01 dB of 0.
    QVERIFY(std::fabs(series->at(0).y()) < 0.01);
    // At 1 MHz the last point lies below −50 dB.
    QVERIFY(series->at(series->count() - 1).y() < -50);
}

void tst_HostResults::operatingPointShowsTableOnly()
{
    twoLowPasses(circuit);
    HostSimulationController controller(circuit, nullptr);
    QSignalSpy finished(&controller, &HostSimulationController::finished);
    QVERIFY(controller.start(HostAnalysis::operatingPoint()));
    QString failure;
    QVERIFY2(waitForRun(finished, &failure), qPrintable(failure));
    HostResultsWindow *results = controller.resultsWindow();
    auto *tabs = results->findChild<QTabWidget *>();
    // An operating point has no sweep to plot, so the table tab is current and the chart's tab is
    // hidden.
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("resultsTable"));
    QVERIFY(!tabs->isTabVisible(tabs->indexOf(results->chartView())));
}

// An output variable the deck leaves out is missing from the table: the
// window says which and why, as --simulate does.
void tst_HostResults::deckNotesAreShown()
{
    twoLowPasses(circuit);
    ICircuitElement *fast = circuit->elementByCaption(QStringLiteral("X1"));
    QVERIFY(fast);
    // ngspice does not tell "x1.VOUT" from "X1.Vout".
    QVERIFY(circuit->addOutputVariable(QStringLiteral("x1.VOUT"), fast, QStringLiteral("Vout"), false));
    HostSimulationController controller(circuit, nullptr);
    QSignalSpy finished(&controller, &HostSimulationController::finished);
    QVERIFY(controller.start(HostAnalysis::operatingPoint()));
    QString failure;
    QVERIFY2(waitForRun(finished, &failure), qPrintable(failure));
    HostResultsWindow *results = controller.resultsWindow();
    QStringList shown;
    auto *table = results->findChild<QTableWidget *>(QStringLiteral("resultsTable"));
    for (int row = 0; row < table->rowCount(); ++row)
        shown << table->item(row, 0)->text();
    // The clashing name is left out and the original X1.Vout stays.
    QVERIFY2(!shown.contains(QStringLiteral("x1.VOUT")) && shown.contains(QStringLiteral("X1.Vout")), qPrintable(shown.join(' ')));
    auto *tabs = results->findChild<QTabWidget *>();
    auto *notes = results->findChild<QPlainTextEdit *>();
    QVERIFY(notes);
    // The notes tab is shown because there is a note, and the note names the dropped variable and
    // the reason.
    QVERIFY(tabs->isTabVisible(tabs->indexOf(notes)));
    QVERIFY2(notes->toPlainText().contains(QStringLiteral("x1.VOUT: a vector of that name is written already")),
             qPrintable(notes->toPlainText()));
}

// 1 V across three equal resistors: "in", a net the user named "mid", and
// one the circuit named, at 1, 2/3 and 1/3 V; listed under those names.
void tst_HostResults::netsNamedAsOnTheCanvas()
{
    // A 1 V source drives "in".
    source(circuit, QStringLiteral("1"));
    ICircuitElement *r1 = place(circuit, QStringLiteral("resistor"), QStringLiteral("R1"));
    ICircuitElement *r2 = place(circuit, QStringLiteral("resistor"), QStringLiteral("R2"));
    ICircuitElement *r3 = place(circuit, QStringLiteral("resistor"), QStringLiteral("R3"));
    for (ICircuitElement *r : {r1, r2, r3})
        setParameter(r, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
    wire(circuit, r1, QStringLiteral("p"), QStringLiteral("in"));
    wire(circuit, r1, QStringLiteral("n"), QStringLiteral("mid"));
    wire(circuit, r2, QStringLiteral("p"), QStringLiteral("mid"));
    // Joined without a net name, so the circuit chooses one; the test reads that name back from
    // the node instead of assuming it.
    ICircuitNode *lower = circuit->connectTerminals(r2->elementNode(QStringLiteral("n")), r3->elementNode(QStringLiteral("p")));
    QVERIFY(lower);
    wire(circuit, r3, QStringLiteral("n"), QStringLiteral("gnd"));
    HostSimulationController controller(circuit, nullptr);
    QSignalSpy finished(&controller, &HostSimulationController::finished);
    QVERIFY(controller.start(HostAnalysis::operatingPoint()));
    QString failure;
    QVERIFY2(waitForRun(finished, &failure), qPrintable(failure));
    auto *table = controller.resultsWindow()->findChild<QTableWidget *>(QStringLiteral("resultsTable"));
    QMap<QString, double> values;
    for (int row = 0; row < table->rowCount(); ++row)
        values.insert(table->item(row, 0)->text(), table->item(row, 1)->data(Qt::UserRole).toDouble());
    const QString lowerName = QStringLiteral("V(%1)").arg(lower->nodeName());
    // QMap keys come sorted, so this order holds while the chosen name sorts before "V(in)". These
    // three keys are the whole table: there is no ground row and no current row for top-level
    // resistors.
    QCOMPARE(values.keys(), (QStringList{lowerName, QStringLiteral("V(in)"), QStringLiteral("V(mid)")}));
    QVERIFY(std::fabs(values.value(QStringLiteral("V(in)")) - 1) < 1e-9);
    QVERIFY(std::fabs(values.value(QStringLiteral("V(mid)")) - 2.0 / 3) < 1e-9);
    // Three equal 1k resistors split 1 V into thirds: mid is at 2/3 V and the lower net at 1/3 V.
    QVERIFY(std::fabs(values.value(lowerName) - 1.0 / 3) < 1e-9);
}

void tst_HostResults::manyInstancesStillRun_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("form");
    // Each RC instance: its output variable, its net, two currents inside;
    // a load of its own. ngspice's write took at most 999 names.
    QTest::newRow("300 instances: 1201 vectors") << 300 << "flat";
    // 1000 instances give 4 · 1000 + 1 = 4001 vectors, well past 999.
    QTest::newRow("1000 instances: 4001 vectors") << 1000 << "flat";
    // Same circuit again, written as a hierarchical deck.
    QTest::newRow("1000 instances: 4001 vectors, hierarchical") << 1000 << "hierarchical";
}

// Every vector of a large circuit is there, each with its own numbers: the
// instances differ in R, so a vector read from another's place shows. Each
// out_i is R_i = 100 (i + 1) against a 1k load from 1 V.
void tst_HostResults::manyInstancesStillRun()
{
    QFETCH(int, count);
    QFETCH(QString, form);
    source(circuit, QStringLiteral("1"));
    for (int i = 0; i < count; ++i) {
        const QString out = QStringLiteral("out%1").arg(i);
        ICircuitElement *x = instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X%1").arg(i), out);
        QVERIFY(x);
        // R_i = 100(i + 1): X0 gets 100 Ω and X999 gets 100 kΩ, so no two instances share a
        // result.
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("R"), QString::number(100 * (i + 1)));
        ICircuitElement *load = place(circuit, QStringLiteral("resistor"), QStringLiteral("RL%1").arg(i));
        setParameter(load, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
        wire(circuit, load, QStringLiteral("p"), out);
        wire(circuit, load, QStringLiteral("n"), QStringLiteral("gnd"));
    }
    HostSimulationController controller(circuit, nullptr);
    HostDeckWriter::Form deckForm = HostDeckWriter::Form::Flat;
    // formFromName turns the row's form name into the enum. If it fails, the QVERIFY ends the
    // test.
    QVERIFY(HostDeckWriter::formFromName(form, &deckForm));
    // Set on the simulation before start, which runs with this form.
    controller.simulation()->setDeckForm(deckForm);
    QSignalSpy finished(&controller, &HostSimulationController::finished);
    QVERIFY(controller.start(HostAnalysis::operatingPoint()));
    QString failure;
    QVERIFY2(waitForRun(finished, &failure), qPrintable(failure));
    const HostSimulationResult result = controller.resultsWindow()->result();
    QHash<QString, double> values;
    for (const HostSimulationVector &v : result.vectors) {
        // A repeated vector name fails at once and names the repeat.
        QVERIFY2(!values.contains(v.name), qPrintable(v.name));
        values.insert(v.name, v.value(0));
    }
    // V(in) plus four vectors per instance.
    QCOMPARE(result.vectors.size(), qsizetype(4 * count + 1));
    // No notes: the deck left no output variable out.
    QVERIFY(result.notes.isEmpty());
    QCOMPARE(values.value(QStringLiteral("V(in)")), 1.0);
    for (int i = 0; i < count; ++i) {
        const double r = 100.0 * (i + 1);
        // Divider of R_i over the 1k load, with the capacitor open at DC. For i = 0 this gives
        // 1000/1100 ≈ 0.909 V.
        const double out = 1000 / (1000 + r);
        // Relative tolerance of 1e-9, or absolute when the expected value is below 1.
        const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
        const QString x = QStringLiteral("X%1").arg(i);
        // The −1 default makes a missing vector fail instead of reading as 0.
        QVERIFY2(near(values.value(QStringLiteral("V(out%1)").arg(i), -1), out), qPrintable(x));
        QVERIFY2(near(values.value(x + QStringLiteral(".Vout"), -1), out), qPrintable(x));
        // Load current 1/(1000 + r): for i = 0 this is 1/1100 ≈ 909 µA.
        QVERIFY2(near(values.value(QStringLiteral("I(%1.resistor$2)").arg(x), -1), 1 / (1000 + r)), qPrintable(x));
        // At DC the capacitor carries no current; the −1 default keeps a missing vector from
        // passing as 0.
        QVERIFY2(near(values.value(QStringLiteral("I(%1.capacitor$0)").arg(x), -1), 0), qPrintable(x));
    }
    // The table shows them all.
    auto *table = controller.resultsWindow()->findChild<QTableWidget *>(QStringLiteral("resultsTable"));
    // Every vector has its own table row.
    QCOMPARE(table->rowCount(), 4 * count + 1);
}

void tst_HostResults::solverErrorIsShown_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("floatingNode");
    QTest::addColumn<QString>("said");
    // A path with no program behind it; the message box must tell the user to install ngspice.
    QTest::newRow("no ngspice") << "/nonexistent/ngspice" << false << "Install ngspice";
    // ngspice's fallback leaves numbers behind: an error all the same.
    QTest::newRow("a floating node") << "ngspice" << true << "singular matrix";
}

void tst_HostResults::solverErrorIsShown()
{
    QFETCH(QString, program);
    QFETCH(bool, floatingNode);
    QFETCH(QString, said);
    twoLowPasses(circuit);
    // A resistor between two nets that touch nothing else, so the pair floats.
    if (floatingNode) {
        ICircuitElement *r = place(circuit, QStringLiteral("resistor"), QStringLiteral("Rfloat"));
        wire(circuit, r, QStringLiteral("p"), QStringLiteral("fa"));
        wire(circuit, r, QStringLiteral("n"), QStringLiteral("fb"));
    }
    HostSimulationController controller(circuit, nullptr);
    // Run with the row's program path.
    controller.simulation()->setProgram(program);
    QSignalSpy finished(&controller, &HostSimulationController::finished);
    QString shown;
    // Armed before start, so the poller is already queued when the modal box appears during the
    // wait.
    answerMessageBox(&shown);
    QVERIFY(controller.start(HostAnalysis::operatingPoint()));
    // waitForRun is not used here, because it would close the box itself and report the run as
    // failed.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY2(shown.contains(said), qPrintable(shown));
    // A failed run opens no results window, even when ngspice left numbers behind.
    QVERIFY(!controller.resultsWindow());
}

void tst_HostResults::cancelFromProgressDialog()
{
    twoLowPasses(circuit);
    HostSimulationController controller(circuit, nullptr);
    QSignalSpy finished(&controller, &HostSimulationController::finished);
    // Ten million steps: it runs until cancelled.
    QVERIFY(controller.start(HostAnalysis::transient(QStringLiteral("1n"), QStringLiteral("10m"))));
    QProgressDialog *progress = controller.progressDialog();
    QVERIFY(progress->isVisible());
    // findChild returns the first QPushButton under the progress dialog, here its Cancel button.
    progress->findChild<QPushButton *>()->click();
    // Ten seconds is enough only if cancelling stops the run; otherwise it would run far longer.
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // The simulation records that it was cancelled, which separates this false result from a
    // solver failure.
    QVERIFY(controller.simulation()->wasCancelled());
    QVERIFY(!controller.resultsWindow()); // and no message box: a test would hang on it
    QVERIFY(!progress->isVisible());
}

// QTEST_MAIN with widgets creates the QApplication the dialogs and windows need.
QTEST_MAIN(tst_HostResults)
#include "tst_hostresults.moc"
