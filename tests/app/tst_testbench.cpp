// A library entry simulated alone: the bench as the command line builds and
// runs it (subckt-host --test-bench, a process with ngspice for real, its
// numbers against the circuit worked out by hand) and as the explorer's
// "Simulate Alone…" builds it in the window, driven as a user does; the
// two benches are the same project, byte for byte.
#include "hostmainwindow.h"
#include "modalanswer.h"
#include "pluginhost.h"
#include "testbench.h"
#include "testbenchdialog.h"

#include <ccircuiteditorcomponent.h>
#include <ccircuitsolvercomponent.h>
#include <hostcircuit.h>
#include <hostelementdescdict.h>
#include <hostelementexplorer.h>
#include <hostproject.h>
#include <hostresultswindow.h>
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>
#include <icircuitelement.h>

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

// Drives library entries' test benches both through the copied subckt-host command and through the
// window. The window and the solver component are created once in initTestCase and shared by every
// slot; the slots that use the window start with newProject.
class tst_TestBench : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void benchOfTheEntry_data();
    void benchOfTheEntry();
    void commandAgainstTheCircuit_data();
    void commandAgainstTheCircuit();
    void dialogBuildsTheCommandsBench_data();
    void dialogBuildsTheCommandsBench();
    void dialogRefusesWhatCannotBeBuilt();
    void damagedEntryIsRefusedWithItsReason();
    void sweepFindsItsSourceUnderTheCaptionItGot();

private:
    // Returns the child's exit code, or -1 on timeout or a crash; stdout and stderr are set only
    // when it finished in time.
    int runCommand(const QStringList &arguments, QString *out, QString *err) const;
    // Returns false when the entry is not listed exactly once or the menu lacks the action. It
    // returns true only once a TestBenchDialog was shown and driven.
    bool simulateAloneInWindow(const QString &entry, const QStringList &rows, const QStringList &analysis,
                               QString *refusal, QMessageBox::StandardButton unsavedAnswer = QMessageBox::NoButton);

    QTemporaryDir commandDir; // a copy of subckt-host with a library of its own
    // Path of the copied executable inside commandDir, under its original file name.
    QString commandHost;
    // Collects the projects saved by the window and by the command for the byte comparison.
    QTemporaryDir files;
    HostMainWindow *window = nullptr;
    // Solver component found once; it provides the element descriptions, the project and the
    // circuit.
    CCircuitSolverComponent *model = nullptr;
};

namespace {

// Copied into both libraries; bad.subckt is written beside them by copyLibrary.
const QStringList entries = {QStringLiteral("rc_lowpass.subckt"), QStringLiteral("voltage_divider.subckt"),
                             QStringLiteral("nested_rc_filter.subckt")};

// The RC low-pass entry: 1k and 100n; its corner and the divider's ratio.
const double rcCorner = 1 / (2 * M_PI * 1e3 * 100e-9);
// Written with 10 significant digits, about 1591.549 Hz, so the dialog and the command read the
// same text.
const QString corner = QString::number(rcCorner, 'g', 10);
// About 0.3197, bottom resistor over the total.
const double dividerRatio = 4.7e3 / (10e3 + 4.7e3);

// Existing files are removed first because QFile::copy does not overwrite; the first failed copy
// returns false.
bool copyLibrary(const QString &folder)
{
    QDir().mkpath(folder);
    for (const QString &name : entries) {
        QFile::remove(folder + QLatin1Char('/') + name);
        if (!QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + name, folder + QLatin1Char('/') + name))
            return false;
    }
    // Not XML: the plugin registers it, damaged.
    QFile bad(folder + QStringLiteral("/bad.subckt"));
    // True only when the file opened and at least one byte was written.
    return bad.open(QIODevice::WriteOnly) && bad.write("garbage\n") > 0;
}

// The value the command printed for name ("name value unit" lines).
bool printedValue(const QString &out, const QString &name, double *value)
{
    // The first line whose first word equals name decides: "V(out) 0.7071 V" gives 0.7071. An
    // unparsable second word returns false.
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2 && words.at(0) == name) {
            bool ok = false;
            *value = words.at(1).toDouble(&ok);
            return ok;
        }
    }
    return false;
}

// Lower-case role names used in benchOfTheEntry's expected strings; an out-of-range value gives an
// empty string.
QString roleText(TestBench::Role role)
{
    switch (role) {
    case TestBench::Role::Input: return QStringLiteral("input");
    case TestBench::Role::Ground: return QStringLiteral("ground");
    case TestBench::Role::Output: return QStringLiteral("output");
    case TestBench::Role::Open: return QStringLiteral("open");
    }
    return {};
}

} // namespace

void tst_TestBench::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("subckt-tests"));
    // Test mode together with the organization name keeps standard paths and settings apart from
    // the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(commandDir.isValid() && files.isValid());
    commandHost = commandDir.filePath(QFileInfo(QStringLiteral(SUBCKT_HOST)).fileName());
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_HOST), commandHost));
    // The SubCircuits folder beside the copy gets the same entries plus bad.subckt.
    QVERIFY(copyLibrary(commandDir.filePath(QStringLiteral("SubCircuits"))));

    PluginHost::cleanLibrary();
    // The in-process host's library is emptied and refilled before start, so its explorer lists
    // the same entries as the command.
    QVERIFY(copyLibrary(PluginHost::libraryDirectory()));
    QVERIFY(PluginHost::start());
    model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    QVERIFY(model);
    window = new HostMainWindow;
    // Cleared again in cleanupTestCase before the window is deleted.
    Dorn::AbstractComponent::setMainWindow(window);
    window->resize(1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_TestBench::cleanupTestCase()
{
    // Leaves a fresh project in the window before it is deleted.
    if (window)
        window->newProject();
    Dorn::AbstractComponent::setMainWindow(nullptr);
    delete window;
    PluginHost::stop();
}

int tst_TestBench::runCommand(const QStringList &arguments, QString *out, QString *err) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the child gets no display settings from the test's environment.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    // Only the executable was copied, so plugins are still loaded from the build folder beside the
    // original.
    process.start(commandHost, QStringList{QStringLiteral("--plugins"),
                                           QFileInfo(QStringLiteral(SUBCKT_HOST)).absolutePath() + QStringLiteral("/plugins")}
                                   + arguments);
    // After 120 s the child is killed and reaped before -1 is returned.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    *out = QString::fromUtf8(process.readAllStandardOutput());
    *err = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// What a bench is before anyone marks a terminal: ground guessed, the rest
// outputs; the analysis suits what the entry holds, nested entries too.
void tst_TestBench::benchOfTheEntry_data()
{
    // Roles are "name:role" per terminal, with ":source" appended for inputs.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("roles");
    QTest::addColumn<QString>("suggested"); // as the dialog starts: inputs guessed, each source suiting the entry
    QTest::addColumn<int>("analysis");
    QTest::addColumn<QString>("problem");

    // Before suggestInputs every terminal but ground is an output. Afterwards in becomes an input,
    // with ac:1 for entries holding capacitors and dc:1 for the resistor-only divider.
    QTest::newRow("RC low-pass: a capacitor, AC")
        << "rc_lowpass.subckt" << "in:output out:output gnd:ground" << "in:input:ac:1 out:output gnd:ground"
        << int(HostAnalysis::Ac) << "";
    QTest::newRow("divider: resistors only, operating point")
        << "voltage_divider.subckt" << "in:output out:output gnd:ground" << "in:input:dc:1 out:output gnd:ground"
        << int(HostAnalysis::OperatingPoint) << "";
    QTest::newRow("nested RC filter: capacitors one level down, AC")
        << "nested_rc_filter.subckt" << "in:output out:output gnd:ground" << "in:input:ac:1 out:output gnd:ground"
        << int(HostAnalysis::Ac) << "";
    // Rows with a problem expect no terminals and an error starting with the problem text; the
    // analysis column still holds an operating point.
    QTest::newRow("damaged entry") << "bad.subckt" << "" << "" << int(HostAnalysis::OperatingPoint) << "damaged: ";
    QTest::newRow("no such entry") << "none.subckt" << "" << "" << int(HostAnalysis::OperatingPoint)
                                   << "no library entry of that name";
    QTest::newRow("a host type is no entry") << "resistor" << "" << "" << int(HostAnalysis::OperatingPoint)
                                             << "no library entry of that name";
}

void tst_TestBench::benchOfTheEntry()
{
    QFETCH(QString, entry);
    QFETCH(QString, roles);
    QFETCH(QString, suggested);
    QFETCH(int, analysis);
    QFETCH(QString, problem);

    // Built from the element descriptions and the entry name alone, without the window.
    TestBench bench(model->elementDescDict(), entry);
    // Gives, for example, "in:input:ac:1 out:output gnd:ground".
    const auto describe = [&bench] {
        QStringList seen;
        for (const TestBench::Terminal &t : bench.terminals()) {
            seen << t.name + QLatin1Char(':') + roleText(t.role)
                    + (t.role == TestBench::Role::Input ? QLatin1Char(':') + t.source.text() : QString());
        }
        return seen.join(QLatin1Char(' '));
    };
    QCOMPARE(describe(), roles);
    QCOMPARE(int(bench.defaultAnalysis().kind), analysis);
    // A usable entry has no problem and a project; suggestInputs changes the roles in place.
    if (problem.isEmpty()) {
        QCOMPARE(bench.problem(), QString());
        QVERIFY(!bench.project().isNull());
        bench.suggestInputs();
        QCOMPARE(describe(), suggested);
    } else {
        // For a refused entry, problem() equals error() and there is no project.
        QVERIFY2(bench.error().startsWith(problem), qPrintable(bench.error()));
        QCOMPARE(bench.problem(), bench.error());
        QVERIFY(bench.project().isNull());
    }
}

// ngspice on the bench against the circuit worked out by hand.
void tst_TestBench::commandAgainstTheCircuit_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("vector");
    QTest::addColumn<double>("expected");
    // Allowed error as a fraction of the expected value.
    QTest::addColumn<double>("tolerance"); // relative

    // One linear point from the corner to the corner, so the sweep holds just the corner
    // frequency.
    const QStringList acAtCorner = {"--ac", "lin", "1", corner, corner};
    // At the corner wRC = 1, so |H| = 1/sqrt(2) ≈ 0.7071.
    QTest::newRow("RC low-pass: |H| at its corner is 1/sqrt(2)")
        << (QStringList{"--test-bench", "rc_lowpass.subckt", "--in", "in=ac:1"} + acAtCorner) << "V(out)"
        << 1 / std::sqrt(2.0) << 1e-4;
    QTest::newRow("RC low-pass: the entry's own AC output variable says the same")
        << (QStringList{"--test-bench", "rc_lowpass.subckt", "--in", "in=ac:1"} + acAtCorner) << "X1.Vmag"
        << 1 / std::sqrt(2.0) << 1e-4;
    // An ac:2 source gives 2/sqrt(2) ≈ 1.414.
    QTest::newRow("RC low-pass: a 2 V source doubles it")
        << (QStringList{"--test-bench", "rc_lowpass.subckt", "--in", "in=ac:2"} + acAtCorner) << "V(out)"
        << std::sqrt(2.0) << 1e-4;
    // Rl = R: 0.5 / sqrt(1 + (wRC/2)^2) at wRC = 1.
    QTest::newRow("RC low-pass, 1k load: 0.5/sqrt(1.25) at the corner")
        << (QStringList{"--test-bench", "rc_lowpass.subckt", "--in", "in=ac:1", "--load", "out=1k"} + acAtCorner)
        << "V(out)" << 0.5 / std::sqrt(1.25) << 1e-4;
    // At 1 MHz, 1/sqrt(1 + (1e6 / 1591.5)^2) ≈ 1.59e-3.
    QTest::newRow("RC low-pass, default analysis: AC up to 1 MHz, |H| at its last point")
        << QStringList{"--test-bench", "rc_lowpass.subckt", "--in", "in=ac:1"} << "V(out)"
        << 1 / std::sqrt(1 + std::pow(1e6 / rcCorner, 2)) << 1e-4;
    // RC = 1k × 100n = 100 µs, so the stop time is one time constant and V(out) = 1 - e^-1 ≈
    // 0.632. The tolerance is wider for the time step and the 1 ns rise.
    QTest::newRow("RC low-pass: a step, at t = RC")
        << QStringList{"--test-bench", "rc_lowpass.subckt", "--in", "in=step:0,1,0,1n", "--tran", "100n", "100u"}
        << "V(out)" << 1 - std::exp(-1.0) << 2e-3;
    // 10 Hz is far below the corner: the output follows sin(2*pi*10*t), at its crest at 25 ms.
    QTest::newRow("RC low-pass: a sine far below the corner, at its crest")
        << QStringList{"--test-bench", "rc_lowpass.subckt", "--in", "in=sin:0,1,10", "--tran", "10u", "25m"}
        << "V(out)" << std::cos(std::atan(2 * M_PI * 10 * 1e-4)) << 1e-3;
    // With s = j at the corner, |-1 + 3j + 1| = 3, so |H| = 1/3.
    QTest::newRow("nested RC filter: 1/|(sRC)^2 + 3sRC + 1| = 1/3 at the corner")
        << (QStringList{"--test-bench", "nested_rc_filter.subckt", "--in", "in=ac:1"} + acAtCorner) << "V(out)"
        << 1.0 / 3 << 1e-4;
    // 1 V × 0.3197 ≈ 0.3197 V.
    QTest::newRow("divider: its DC output is its ratio")
        << QStringList{"--test-bench", "voltage_divider.subckt", "--in", "in=dc:1"} << "V(out)" << dividerRatio << 1e-6;
    // 2.5 V × 0.3197 ≈ 0.799 V.
    QTest::newRow("divider: the entry's own output variable, 2.5 V in")
        << QStringList{"--test-bench", "voltage_divider.subckt", "--in", "in=dc:2.5"} << "X1.Vout" << 2.5 * dividerRatio
        << 1e-6;
    // 1 V through 14.7k gives about 68.0 µA.
    QTest::newRow("divider: its input current")
        << QStringList{"--test-bench", "voltage_divider.subckt", "--in", "in=dc:1"} << "X1.Iin" << 1 / 14.7e3 << 1e-6;
    // 10k over 4k7 parallel 4k7.
    QTest::newRow("divider, 4k7 load")
        << QStringList{"--test-bench", "voltage_divider.subckt", "--in", "in=dc:1", "--load", "out=4k7"} << "V(out)"
        << 2.35e3 / 12.35e3 << 1e-6;
    // The sweep runs 0, 0.5, … 2 V, and the last point is 2 × 0.3197 ≈ 0.639 V.
    QTest::newRow("divider: a DC sweep names the input terminal, at its last point")
        << QStringList{"--test-bench", "voltage_divider.subckt", "--in", "in=dc:0", "--dc", "in", "0", "2", "0.5"}
        << "V(out)" << 2 * dividerRatio << 1e-6;
    // Nothing else connects to in, so no current flows through the top resistor and V(in) equals
    // the 3 V at out.
    QTest::newRow("divider driven from out, ground named: in follows out through Rtop, no current")
        << QStringList{"--test-bench", "voltage_divider.subckt", "--in", "out=dc:3", "--ground", "gnd"} << "V(in)" << 3.0
        << 1e-6;
    QTest::newRow("divider grounded at in, driven at out: gnd, left an output, follows out through Rbottom")
        << QStringList{"--test-bench", "voltage_divider.subckt", "--ground", "in", "--in", "out=dc:1"} << "V(gnd)"
        << 1.0 << 1e-6;
}

void tst_TestBench::commandAgainstTheCircuit()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, vector);
    QFETCH(double, expected);
    QFETCH(double, tolerance);

    QString out, err;
    // seen gathers the exit code and both streams for every failure message in the row.
    const int code = runCommand(arguments, &out, &err);
    const QString seen = QStringLiteral("exit %1\nstdout:\n%2\nstderr:\n%3").arg(code).arg(out, err);
    QVERIFY2(code == 0, qPrintable(seen));
    double value = 0;
    QVERIFY2(printedValue(out, vector, &value), qPrintable(seen));
    // Relative check; both numbers are printed with 10 digits on failure.
    QVERIFY2(std::fabs(value - expected) <= tolerance * std::fabs(expected),
             qPrintable(QStringLiteral("%1 = %2, expected %3\n%4").arg(vector).arg(value, 0, 'g', 10).arg(expected, 0, 'g', 10).arg(seen)));
}

// "Simulate Alone…" from the explorer's context menu on entry, the dialog
// set as rows and analysis say (see dialogBuildsTheCommandsBench_data) and
// Simulate clicked; refusal gets what the dialog said when it was clicked.
// unsavedAnswer answers the window's question about unsaved work before the
// bench sets the project aside.
bool tst_TestBench::simulateAloneInWindow(const QString &entry, const QStringList &rows, const QStringList &analysis,
                                          QString *refusal, QMessageBox::StandardButton unsavedAnswer)
{
    // The explorer comes from the editor component, which is looked up by name.
    auto *editor = qobject_cast<CCircuitEditorComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")));
    HostElementExplorer *explorer = editor->elementExplorer();
    // The explorer's context menu, as a right click on the entry opens it.
    QListWidget *list = explorer->listWidget();
    // An entry listed zero or several times returns false before any menu opens.
    const QList<QListWidgetItem *> items = list->findItems(entry, Qt::MatchExactly);
    if (items.size() != 1)
        return false;
    list->scrollToItem(items.first());
    // Opened at the item's centre in global coordinates; the action must carry the exact text
    // "Simulate Alone…".
    QMenu *menu = explorer->showContextMenu(entry, list->viewport()->mapToGlobal(list->visualItemRect(items.first()).center()));
    QAction *alone = menu ? menu->findChild<QAction *>(QStringLiteral("simulateAloneAction")) : nullptr;
    if (!alone || alone->text() != QStringLiteral("Simulate Alone…"))
        return false;

    // Set only inside the handler, once a TestBenchDialog was filled in.
    bool driven = false;
    ModalAnswer question; // armed once the bench dialog is answered
    ModalAnswer answer;
    // A dialog that is not a TestBenchDialog is rejected and driven stays false.
    answer.dialog([&](QDialog *shown) {
        auto *dialog = qobject_cast<TestBenchDialog *>(shown);
        if (!dialog) {
            shown->reject();
            return;
        }
        for (const QString &row : rows) {
            // Fields: terminal, role text, source kind, values, load. "out:Output:::1k" sets
            // Output and a 1k load with no source, so every row needs all five fields.
            const QStringList f = row.split(QLatin1Char(':'));
            auto *role = dialog->findChild<QComboBox *>(QStringLiteral("role_") + f.at(0));
            role->setCurrentIndex(role->findText(f.at(1)));
            if (!f.at(2).isEmpty()) {
                auto *kind = dialog->findChild<QComboBox *>(QStringLiteral("source_") + f.at(0));
                kind->setCurrentIndex(kind->findText(f.at(2)));
                auto *values = dialog->findChild<QLineEdit *>(QStringLiteral("values_") + f.at(0));
                // Selecting first makes the typed text replace the suggested values.
                values->selectAll();
                QTest::keyClicks(values, f.at(3));
            }
            if (!f.at(4).isEmpty())
                QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("load_") + f.at(0)), f.at(4));
        }
        if (!analysis.isEmpty()) {
            // Answers the analysis dialog that changeAnalysis opens. analysis[0] picks the kind by
            // its text, and AC picks its variation by item data. The remaining fields follow per
            // kind: points, start, stop for AC; step, stop for Transient; source, start, stop,
            // step for a DC sweep.
            ModalAnswer nested;
            nested.dialog([&](QDialog *choose) {
                auto *kind = choose->findChild<QComboBox *>(QStringLiteral("analysisKind"));
                kind->setCurrentIndex(kind->findText(analysis.at(0)));
                const auto type = [&](const char *name, const QString &text) {
                    auto *edit = choose->findChild<QLineEdit *>(QLatin1String(name));
                    edit->selectAll();
                    QTest::keyClicks(edit, text);
                };
                if (analysis.at(0) == QLatin1String("AC")) {
                    auto *variation = choose->findChild<QComboBox *>(QStringLiteral("acVariation"));
                    variation->setCurrentIndex(variation->findData(analysis.at(1)));
                    type("acPoints", analysis.at(2));
                    type("acStart", analysis.at(3));
                    type("acStop", analysis.at(4));
                } else if (analysis.at(0) == QLatin1String("Transient")) {
                    type("tranStep", analysis.at(1));
                    type("tranStop", analysis.at(2));
                } else {
                    choose->findChild<QComboBox *>(QStringLiteral("dcSource"))->setCurrentText(analysis.at(1));
                    type("dcStart", analysis.at(2));
                    type("dcStop", analysis.at(3));
                    type("dcStep", analysis.at(4));
                }
                auto *buttons = choose->findChild<QDialogButtonBox *>();
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("changeAnalysis")), Qt::LeftButton);
        }
        *refusal = dialog->problem();
        driven = true;
        // NoButton means no question about unsaved work is expected.
        if (unsavedAnswer != QMessageBox::NoButton) {
            question.dialog([unsavedAnswer](QDialog *box) {
                if (auto *asked = qobject_cast<QMessageBox *>(box))
                    asked->button(unsavedAnswer)->click();
                else
                    box->reject();
            });
        }
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // If OK was refused the dialog stays open; rejecting it ends its modal loop so the call
        // can return.
        if (dialog->isVisible())
            dialog->reject();
    });
    // The handler runs while the triggered dialog is modal, so driven is set by the time trigger
    // returns.
    alone->trigger();
    menu->close();
    return driven;
}

// Each row: what the user sets in the dialog, one "terminal:role:source:values:load"
// per terminal changed; the analysis dialog's fields (kind first); the
// command that should build the same bench; a result and its value.
void tst_TestBench::dialogBuildsTheCommandsBench_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("analysis");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("vector");
    QTest::addColumn<double>("expected");

    // The same corner text reaches the dialog and the command.
    QTest::newRow("RC low-pass at its corner")
        << "rc_lowpass.subckt" << QStringList{"in:Input:AC:1:"}
        << QStringList{"AC", "lin", "1", corner, corner}
        << QStringList{"--in", "in=ac:1", "--ac", "lin", "1", corner, corner} << "V(out)" << 1 / std::sqrt(2.0);
    // The 1k load halves the source behind 500 Ω, giving τ = 50 µs; at 100 µs the output is 0.5 (1
    // - e^-2) ≈ 0.432 V.
    QTest::newRow("RC low-pass, loaded, step")
        << "rc_lowpass.subckt" << QStringList{"in:Input:Step:0,1,0,1n:", "out:Output:::1k"}
        << QStringList{"Transient", "100n", "100u"}
        << QStringList{"--in", "in=step:0,1,0,1n", "--load", "out=1k", "--tran", "100n", "100u"} << "V(out)"
        // Thevenin: 0.5 V through 500 ohms into 100n.
        << 0.5 * (1 - std::exp(-100e-6 / (500 * 100e-9)));
    // An empty analysis leaves the dialog's default, and the command is given none either.
    QTest::newRow("divider, default analysis")
        << "voltage_divider.subckt" << QStringList{"in:Input:DC:2:"} << QStringList()
        << QStringList{"--in", "in=dc:2"} << "V(out)" << 2 * dividerRatio;
    // The last sweep point, 3 V, gives 3 × 0.3197 ≈ 0.959 V.
    QTest::newRow("divider swept from its input, gnd marked ground again")
        << "voltage_divider.subckt" << QStringList{"in:Input:DC:0:", "gnd:Ground:::"}
        << QStringList{"DC sweep", "in", "0", "3", "1"}
        << QStringList{"--in", "in=dc:0", "--ground", "gnd", "--dc", "in", "0", "3", "1"} << "V(out)" << 3 * dividerRatio;
}

void tst_TestBench::dialogBuildsTheCommandsBench()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, analysis);
    QFETCH(QStringList, command);
    QFETCH(QString, vector);
    QFETCH(double, expected);

    auto *controller = window->findChild<HostSimulationController *>();
    QVERIFY(controller);
    HostCircuit *circuit = model->circuit();
    // The bench opens over an empty project, which closeProject must bring back at the end.
    QVERIFY(window->newProject());
    QCOMPARE(circuit->elementCount(), 0);

    QSignalSpy finished(controller, &HostSimulationController::finished);
    QString refusal;
    QVERIFY(simulateAloneInWindow(entry, rows, analysis, &refusal));
    QCOMPARE(refusal, QString());
    // finished may already have fired during the click; otherwise the test waits up to 60 s.
    QVERIFY(finished.size() == 1 || finished.wait(60000));
    QCOMPARE(finished.last().at(0).toBool(), true);
    QVERIFY(controller->resultsWindow() && controller->resultsWindow()->isVisible());
    double shown = qQNaN();
    // The vector's last point is used; a missing vector leaves NaN, which fails the comparison.
    for (const HostSimulationVector &v : controller->resultsWindow()->result().vectors) {
        if (v.name == vector)
            shown = v.value(v.size() - 1);
    }
    QVERIFY2(std::fabs(shown - expected) <= 2e-3 * std::fabs(expected),
             qPrintable(QStringLiteral("%1 = %2, expected %3").arg(vector).arg(shown).arg(expected)));

    // Kept as a project, it is the bench the command saves.
    const QString kept = files.filePath(QStringLiteral("window %1.vmproj").arg(QTest::currentDataTag()));
    // Both files are named after the data row, so rows do not overwrite each other.
    const QString saved = files.filePath(QStringLiteral("command %1.vmproj").arg(QTest::currentDataTag()));
    QVERIFY(window->saveAs(kept));
    QString out, err;
    // --save-bench writes the command's bench as a project, and the run still prints its results.
    const int code = runCommand(QStringList{"--test-bench", entry, "--save-bench", saved} + command, &out, &err);
    QVERIFY2(code == 0, qPrintable(out + err));
    QFile a(kept), b(saved);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // The window draws the bench's wires; the command has no canvas to route
    // them, and a project without a drawing is routed when opened.
    static const QRegularExpression drawing(QStringLiteral("\\s*<(Wire|Label) [^>]*/>"));
    // Wire and Label elements are removed from the window's file only; everything else must match
    // exactly.
    QCOMPARE(QString::fromUtf8(a.readAll()).remove(drawing), QString::fromUtf8(b.readAll()));
    double printed = 0;
    QVERIFY2(printedValue(out, vector, &printed), qPrintable(out));
    // The command's number must match the window's within 1e-6 of the expected value.
    QVERIFY(std::fabs(printed - shown) <= 1e-6 * std::fabs(expected));

    // The bench was opened over the user's project: closing brings it back.
    QVERIFY(window->closeProject());
    // Zero elements shows that the empty project opened before the bench is back.
    QCOMPARE(circuit->elementCount(), 0);
}

// Simulate stays refused, with the reason shown, while the rows cannot make
// a bench; Cancel leaves the project in view as it was.
void tst_TestBench::dialogRefusesWhatCannotBeBuilt()
{
    // Built directly on the entry, without the explorer or a simulation.
    TestBenchDialog dialog(model->elementDescDict(), QStringLiteral("rc_lowpass.subckt"));
    auto *problem = dialog.findChild<QLabel *>(QStringLiteral("problem"));
    QCOMPARE(dialog.problem(), QString());
    // The probed label lists the entry's own output variables.
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("probed"))->text().contains(QLatin1String("X1.Vout")));

    // Each row offers what its role takes: a source for an input, a load for an output.
    for (const QString &name : {QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("gnd")}) {
        // The role combo decides which fields are enabled: source and values for Input, load for
        // Output.
        const QString role = dialog.findChild<QComboBox *>(QStringLiteral("role_") + name)->currentText();
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("source_") + name)->isEnabled(), role == QLatin1String("Input"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("values_") + name)->isEnabled(), role == QLatin1String("Input"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("load_") + name)->isEnabled(), role == QLatin1String("Output"));
    }
    auto *outRole = dialog.findChild<QComboBox *>(QStringLiteral("role_out"));
    // Switching out to Input enables its values and disables its load; it is set back to Output
    // afterwards.
    outRole->setCurrentIndex(outRole->findText(QStringLiteral("Input")));
    QVERIFY(dialog.findChild<QLineEdit *>(QStringLiteral("values_out"))->isEnabled());
    QVERIFY(!dialog.findChild<QLineEdit *>(QStringLiteral("load_out"))->isEnabled());
    outRole->setCurrentIndex(outRole->findText(QStringLiteral("Output")));

    auto *gnd = dialog.findChild<QComboBox *>(QStringLiteral("role_gnd"));
    // With gnd set to Open no terminal is ground, and the problem label shows the same text.
    gnd->setCurrentIndex(gnd->findText(QStringLiteral("Open")));
    QCOMPARE(dialog.problem(), QStringLiteral("no ground: no terminal is marked ground"));
    QCOMPARE(problem->text(), dialog.problem());
    dialog.show();
    // OK is refused while there is a problem, so the dialog stays visible.
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    gnd->setCurrentIndex(gnd->findText(QStringLiteral("Ground")));

    auto *values = dialog.findChild<QLineEdit *>(QStringLiteral("values_in"));
    values->selectAll();
    // A non-numeric value makes the source text "ac:one", which the problem names.
    QTest::keyClicks(values, QStringLiteral("one"));
    QVERIFY2(dialog.problem().startsWith(QLatin1String("input in: source \"ac:one\"")), qPrintable(dialog.problem()));
    values->selectAll();
    QTest::keyClicks(values, QStringLiteral("1"));
    QCOMPARE(dialog.problem(), QString());

    auto *load = dialog.findChild<QLineEdit *>(QStringLiteral("load_out"));
    // A negative load gives a problem naming the terminal and the value.
    QTest::keyClicks(load, QStringLiteral("-5"));
    QCOMPARE(dialog.problem(), QStringLiteral("the load on out, \"-5\", is no resistance above 0"));
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    // An empty load means no load, so OK now accepts.
    load->clear();
    QCOMPARE(dialog.problem(), QString());
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// The explorer offers it for every library entry; one that cannot be placed
// whole is refused with the plugin's reason, and the project stays in view.
void tst_TestBench::damagedEntryIsRefusedWithItsReason()
{
    auto *editor = qobject_cast<CCircuitEditorComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")));
    HostProject *project = model->project();
    QVERIFY(window->newProject());
    HostCircuit *circuit = model->circuit();
    // A placed resistor and the recorded depth show afterwards that the project was left as it
    // was.
    QVERIFY(circuit->placeElement(QStringLiteral("resistor")));
    const int depth = project->openedProjectDepth();

    // Opened at a fixed point; its position plays no part in the outcome.
    QMenu *menu = editor->elementExplorer()->showContextMenu(QStringLiteral("bad.subckt"), QPoint(10, 10));
    QVERIFY(menu);
    QAction *alone = menu->findChild<QAction *>(QStringLiteral("simulateAloneAction"));
    QVERIFY(alone);
    QString told;
    ModalAnswer answer;
    // Keeps the text of a message box and rejects whatever is shown.
    answer.dialog([&](QDialog *shown) {
        if (auto *box = qobject_cast<QMessageBox *>(shown))
            told = box->text();
        shown->reject();
    });
    alone->trigger();
    menu->close();
    QVERIFY2(told.startsWith(QLatin1String("bad.subckt cannot be simulated alone: damaged: not XML")), qPrintable(told));
    // An unchanged depth means no bench was opened over the project.
    QCOMPARE(project->openedProjectDepth(), depth);
    QCOMPARE(circuit->elementCount(), 1);

    // A host type is no entry: nothing offered.
    QMenu *other = editor->elementExplorer()->showContextMenu(QStringLiteral("resistor"), QPoint(10, 10));
    // For a host type the menu may be absent or lack the action; both pass.
    QVERIFY(!other || !other->findChild<QAction *>(QStringLiteral("simulateAloneAction")));
    if (other)
        other->close();
    // Leaves a fresh project for the slots that follow.
    window->newProject();
}

// The user's project, set aside under the bench, holds captions the bench
// would give (Vin, X1): the DC sweep runs the source the bench placed,
// whatever caption it got, and the user's project comes back as it was.
void tst_TestBench::sweepFindsItsSourceUnderTheCaptionItGot()
{
    auto *controller = window->findChild<HostSimulationController *>();
    QVERIFY(controller);
    QVERIFY(window->newProject());
    HostCircuit *circuit = model->circuit();
    ICircuitElement *source = circuit->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *divider = circuit->placeElement(QStringLiteral("voltage_divider.subckt"));
    QVERIFY(source && divider);
    // The user's project takes the captions Vin and X1, so the bench's own parts must receive
    // other captions.
    QVERIFY(circuit->setElementCaption(source, QStringLiteral("Vin")));
    QVERIFY(circuit->setElementCaption(divider, QStringLiteral("X1")));

    QSignalSpy finished(controller, &HostSimulationController::finished);
    QString refusal;
    // The placed elements count as unsaved work, answered with Discard. The sweep runs from 0 to 4
    // V in 1 V steps.
    QVERIFY(simulateAloneInWindow(QStringLiteral("voltage_divider.subckt"), {QStringLiteral("in:Input:DC:0:")},
                                  {QStringLiteral("DC sweep"), QStringLiteral("in"), QStringLiteral("0"),
                                   QStringLiteral("4"), QStringLiteral("1")},
                                  &refusal, QMessageBox::Discard));
    QCOMPARE(refusal, QString());
    QVERIFY(finished.size() == 1 || finished.wait(60000));
    // On failure the simulation's error string explains why.
    QVERIFY2(finished.last().at(0).toBool(), qPrintable(controller->simulation()->errorString()));
    double out = qQNaN();
    for (const HostSimulationVector &v : controller->resultsWindow()->result().vectors) {
        if (v.name == QLatin1String("V(out)"))
            out = v.value(v.size() - 1);
    }
    // The last point is 4 V, giving 4 × 0.3197 ≈ 1.279 V.
    QVERIFY2(std::fabs(out - 4 * dividerRatio) <= 1e-6, qPrintable(QString::number(out)));

    // Closing the bench must bring back both elements under their original captions.
    QVERIFY(window->closeProject());
    QCOMPARE(circuit->elementCount(), 2);
    QVERIFY(circuit->elementByCaption(QStringLiteral("Vin")) == source);
    QVERIFY(circuit->elementByCaption(QStringLiteral("X1")) == divider);
    window->newProject();
}

// The class is declared in this .cpp, so its moc output is included after it.
QTEST_MAIN(tst_TestBench)
#include "tst_testbench.moc"
