/*
 * Runs circuits built on the host's shared HostCircuit through ngspice and checks the numbers
 * against closed forms, against each other, or against expected refusals, and also tests the value
 * parser and the raw-file reader on their own. initTestCase() fills the plugin library with three
 * example entries and two damaged ones before PluginHost::start(), and init() clears the shared
 * circuit before every test and data row. Each simulation test builds a circuit with the
 * SimulationCircuits helpers, then runs HostSimulation through start() and waitForFinished() and
 * looks up result vectors by name. Most tests are data-driven: a *_data() method supplies rows,
 * often including a Builder lambda that draws that row's circuit.
 */
#include "hostfixture.h"
#include "pluginhost.h"
#include "simulationcircuits.h"

#include <hostcircuit.h>
#include <hostdeckwriter.h>
#include <hostrawfile.h>
#include <hostsimulation.h>
#include <hostspicevalue.h>

#include <icircuit.h>
#include <icircuiteditor.h>
#include <icircuiteditorext.h>
#include <icircuitview.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ieditableproperties.h>

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTemporaryDir>

#include <QBuffer>
#include <QSet>
#include <QSignalSpy>
#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <functional>

// The host's circuits with library sub-circuits, simulated by ngspice for
// real and compared with what the circuit's analysis says.
class tst_HostSimulation : public QObject
{
    Q_OBJECT

private slots:
    // Stops the whole test case at once when ngspice is not on the PATH, then starts the host only
    // after the library holds every entry the tests place.
    void initTestCase();
    // Clears the circuit before stopping the host, so no element outlives the host's plugins.
    void cleanupTestCase();
    // Runs before every test function and before every data row, so each row starts from an empty
    // circuit.
    void init();

    // Each row pairs a circuit builder and an analysis with the output vector to read and the
    // value a closed form gives for it.
    void analytic_data();
    void analytic();
    void nestedEqualsFlat();
    void renamedInstanceAndNodes();
    void namesThatMeetInTheDeckStayApart();
    void deckNames_data();
    void deckNames();
    // Rows pair a circuit builder and a program with the message the run must end with, and say
    // whether start() itself must refuse.
    void failures_data();
    void failures();
    void harmlessWarnings();
    void openTerminalKeepsTheNetInside_data();
    void openTerminalKeepsTheNetInside();
    void innerNetsNeverMeetOuterOnes_data();
    void innerNetsNeverMeetOuterOnes();
    void ownTerminalOnItsInnerNetsName_data();
    void ownTerminalOnItsInnerNetsName();
    void cancel();
    void preparedDeckRunsOnce();
    void valuesRefusedBeforeNgspice_data();
    void valuesRefusedBeforeNgspice();
    void outOfRange_data();
    void outOfRange();
    void spiceValues_data();
    void spiceValues();
    // Raw files given as bytes, some whole and some damaged, with whether the reader must accept
    // them.
    void damagedRawFile_data();
    void damagedRawFile();
    void csv();

private:
    // Taken from PluginHost::circuit() once the host is running, and never deleted here: it is
    // only cleared, by init() and cleanupTestCase().
    HostCircuit *circuit = nullptr;
};

namespace {

using PluginHost::setParameter;
using namespace SimulationCircuits;

// Linear search that returns the first vector with exactly this name, or nullptr if there is none;
// the pointer points into result.vectors, so it stays valid only while that result lives
// unchanged.
const HostSimulationVector *vector(const HostSimulationResult &result, const QString &name)
{
    for (const HostSimulationVector &v : result.vectors) {
        if (v.name == name)
            return &v;
    }
    return nullptr;
}

// Runs one simulation to completion and copies its result out whether or not it succeeded. error
// is written only on failure, and a failure also logs the error together with the deck that was
// run, so a failing row shows what ngspice got.
bool simulate(HostCircuit *circuit, const HostAnalysis &analysis, HostSimulationResult *result, QString *error = nullptr)
{
    HostSimulation simulation(circuit);
    // waitForFinished() is reached only when start() accepted the analysis, because && stops at
    // the first false.
    const bool ok = simulation.start(analysis) && simulation.waitForFinished();
    if (!ok && error)
        *error = simulation.errorString();
    if (!ok)
        qWarning("%s\n%s", qPrintable(simulation.errorString()), qPrintable(simulation.deck()));
    *result = simulation.result();
    return ok;
}

// Two equal RC sections in a row, the second loading the first; x = t/RC.
double ladderOut(double x)
{
    // a and b are the roots of x² − 3x + 1 (a + b = 3, a·b = 1), the normalised poles of two
    // loaded sections; at x = 0 the sum cancels to 0, and at x = 2 it gives about 0.456.
    const double a = (3 - std::sqrt(5.0)) / 2, b = (3 + std::sqrt(5.0)) / 2;
    return 1 - std::exp(-a * x) / (a * (b - a)) + std::exp(-b * x) / (b * (b - a));
}

// Voltage between the two sections, with the same poles as ladderOut; it also starts at 0 and is
// about 0.661 at x = 2, ahead of the output as the first capacitor charges first.
double ladderMid(double x)
{
    const double a = (3 - std::sqrt(5.0)) / 2, b = (3 + std::sqrt(5.0)) / 2;
    return 1 - (1 - a) * std::exp(-a * x) / (a * (b - a)) + (1 - b) * std::exp(-b * x) / (b * (b - a));
}

using Builder = std::function<void(HostCircuit *)>;

// An ngspice that runs the real one and then says more on its error output,
// as ngspice does when a run goes wrong: the run's numbers are all there,
// only its words tell.
QString ngspiceSaying(const QString &words)
{
    // Static, so the folder and its scripts last until the program ends; the counter gives each
    // call a file of its own, ngspice1, ngspice2 and so on.
    static QTemporaryDir folder;
    static int made = 0;
    const QString path = folder.filePath(QStringLiteral("ngspice%1").arg(++made));
    QFile script(path);
    // An empty path comes back when the script cannot be written, and that row then runs with no
    // program.
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    QString quoted = words;
    // Shell single-quote escaping: each ' becomes '\'' (close the quote, an escaped quote,
    // reopen), so "don't" is written as 'don'\''t'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    // %s belongs to the shell's printf and is left alone by arg(), which fills only %1. The script
    // passes every argument on to the real ngspice, keeps its exit status, prints the words on
    // standard error after the run, and exits with that status.
    script.write(QStringLiteral("#!/bin/sh\nngspice \"$@\"\nstatus=$?\nprintf '%s\\n' '%1' >&2\nexit $status\n")
                     .arg(quoted)
                     .toUtf8());
    script.close();
    // The owner's execute bit is needed before the script can be started as a program.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Names of the nets inside element (at any depth) that join no terminal of
// it to the outside: only the element knows them.
QStringList innerOnlyNetNames(ICircuitElement *element, const QSet<QString> &outer)
{
    QStringList names;
    // The element answers for this interface id only when it holds a circuit of its own; for a
    // plain element the cast yields null and the list stays empty.
    auto *inner = static_cast<ICircuit *>(element->containerObject()->qt_metacast("com.tarnwick.ICircuit/1.0"));
    if (!inner)
        return names;
    // This level's nets come first, each name once, minus those in outer.
    for (int i = 0; i < inner->nodeCount(); ++i) {
        const QString name = inner->node(i)->nodeName();
        if (!outer.contains(name) && !names.contains(name))
            names << name;
    }
    // Depth-first through the inner elements, with the same outer set at every depth, so a name is
    // left out only when it belongs to the top-level terminals; names already found are not added
    // again.
    for (int i = 0; i < inner->elementCount(); ++i) {
        for (const QString &name : innerOnlyNetNames(inner->element(i), outer)) {
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

// voltage_divider with Rbottom no longer exposed and its resistor's R given
// value (XML-escaped), as a damaged or hand-edited entry holds it.
QByteArray dividerHolding(const QString &value)
{
    // Starts from the example entry on disk; an empty array means it could not be read, which
    // initTestCase() turns into a failure.
    QFile file(QStringLiteral(SUBCKT_EXAMPLES_DIR "/voltage_divider.subckt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Removes the whole self-closing Parameter tag for Rbottom, and the white space before it, so
    // the entry no longer exposes that parameter.
    static const QRegularExpression exposed(QStringLiteral("\\s*<Parameter [^>]*Name=\"Rbottom\"[^>]*/>"));
    text.remove(exposed);
    // Only the exact attribute text Name="R" Value="4k7" is replaced; the value goes in exactly as
    // given.
    text.replace(QStringLiteral("Name=\"R\" Value=\"4k7\""), QStringLiteral("Name=\"R\" Value=\"%1\"").arg(value));
    return text.toUtf8();
}

// What the file holds as the element's value: the element keeps no value it
// refuses, so a word or a number out of range is read as no value.
const QList<QPair<QString, QString>> brokenEntries = {
    {QStringLiteral("divider_empty.subckt"), QString()},
    {QStringLiteral("divider_huge.subckt"), QStringLiteral("1e999")},
};

} // namespace

// Declares the types to the meta-type system so that QTest::addColumn and QFETCH can carry
// analyses and builder lambdas in the data rows.
Q_DECLARE_METATYPE(HostAnalysis)
Q_DECLARE_METATYPE(Builder)

void tst_HostSimulation::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty(),
             "ngspice is not installed: scripts/setup.sh installs it");
    // The library is cleaned first because QFile::copy does not overwrite a file that already
    // exists, and every copy here must succeed.
    PluginHost::cleanLibrary();
    const QDir library(PluginHost::libraryDirectory());
    for (const char *entry : {"voltage_divider.subckt", "rc_lowpass.subckt", "nested_rc_filter.subckt"}) {
        QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + QLatin1String(entry),
                            library.filePath(QLatin1String(entry))));
    }
    // The two damaged entries go in under their own file names, beside the untouched
    // voltage_divider.subckt they were made from.
    for (const auto &broken : brokenEntries) {
        QFile file(library.filePath(broken.first));
        const QByteArray text = dividerHolding(broken.second);
        QVERIFY(!text.isEmpty() && text.contains(broken.second.toUtf8()));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    }
    QString error;
    // Started only once the library is full, so every entry the tests place can be found from the
    // first test on.
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    circuit = PluginHost::circuit();
    QVERIFY(circuit);
}

void tst_HostSimulation::cleanupTestCase()
{
    // Leaves nothing for the host to tear down that a test placed.
    circuit->clear();
    PluginHost::stop();
}

void tst_HostSimulation::init()
{
    // Without this, elements from the previous row would stay in the circuit and join the next
    // row's nets.
    circuit->clear();
}

// Tolerances: a DC or AC value is solved exactly, so 1e-6 relative; a
// transient one carries ngspice's time-step error (reltol 1e-3), and the
// step's 1 ns rise, so 2e-3 relative.
void tst_HostSimulation::analytic_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<HostAnalysis>("analysis");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("tolerance");

    // Used for the one-time-constant rows, where 1 − 1/e is expected.
    const double e = std::exp(1.0);
    // With the entry's own parameters, the expected 4.7/14.7 and 1/14.7e3 imply 4.7k below the
    // output out of 14.7k in all.
    const Builder divider = [](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        instance(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    };
    // With Rtop at 3k and Rbottom at 1k, Vout = 1k / 4k = 0.25 of the 1 given to the source.
    const Builder dividerSet = [](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        ICircuitElement *x = instance(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rtop"), QStringLiteral("3k"));
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rbottom"), QStringLiteral("1k"));
    };
    // The default source, with R 1k and C 100n (the values used for the corner below), gives a
    // time constant of 100 µs.
    const Builder lowPass = [](HostCircuit *c) {
        source(c);
        instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    };
    // The two instances of one entry must keep their own R: 1k gives τ = 100 µs, so 400 µs is 4τ
    // and 1 − e⁻⁴; 4k gives τ = 400 µs and 1 − 1/e.
    const Builder twoLowPasses = [](HostCircuit *c) {
        source(c);
        ICircuitElement *fast = instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("o1"));
        ICircuitElement *slow = instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X2"), QStringLiteral("o2"));
        setParameter(fast, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
        setParameter(slow, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("4k"));
    };
    // With both sections at 2k and 100n, RC is 200 µs, so the 400 µs transient ends at x = 2 in
    // ladderMid and ladderOut.
    const Builder nestedGrouped = [](HostCircuit *c) {
        source(c);
        ICircuitElement *x = instance(c, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        // R1 and R2 are one group: setting R2 sets both sections.
        setParameter(x, QStringLiteral("rparams - Group 1"), QStringLiteral("R2"), QStringLiteral("2k"));
    };
    const HostAnalysis op = HostAnalysis::operatingPoint();
    const HostAnalysis tran100u = HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("100u"));
    const HostAnalysis tran400u = HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("400u"));
    // 1/(2π · 1k · 100n) ≈ 1591.5 Hz, passed as SPICE text; the AC run then has start equal to
    // stop, one point at the corner.
    const QString corner = HostSpiceValue::toSpice(1 / (2 * M_PI * 1e3 * 100e-9));

    // An operating point has one point, and it is the one compared.
    QTest::newRow("divider ratio") << divider << op << "X1.Vout" << 4.7 / 14.7 << 1e-6;
    QTest::newRow("divider input current") << divider << op << "X1.Iin" << 1 / 14.7e3 << 1e-6;
    QTest::newRow("divider with its parameters set") << dividerSet << op << "X1.Vout" << 0.25 << 1e-6;
    // A sweep from 0 to 2 in steps of 0.5 ends at 2, and the test reads the last point, so the
    // divider ratio is doubled.
    QTest::newRow("divider in a DC sweep, at 2 V") << divider << HostAnalysis::dcSweep("V1", "0", "2", "0.5") << "X1.Vout"
                                                  << 2 * 4.7 / 14.7 << 1e-6;
    QTest::newRow("RC step at one time constant") << lowPass << tran100u << "X1.Vout" << 1 - 1 / e << 2e-3;
    // The magnitude of a first-order low-pass at its corner is 1/√2, exact up to the printed
    // corner's digits.
    QTest::newRow("RC magnitude at its corner") << lowPass << HostAnalysis::ac("lin", "1", corner, corner) << "X1.Vmag"
                                               << M_SQRT1_2 << 1e-6;
    QTest::newRow("two instances: R = 1k") << twoLowPasses << tran400u << "X1.Vout" << 1 - std::exp(-4.0) << 2e-3;
    QTest::newRow("two instances: R = 4k") << twoLowPasses << tran400u << "X2.Vout" << 1 - 1 / e << 2e-3;
    QTest::newRow("nested, grouped R: middle") << nestedGrouped << tran400u << "X1.Vmid" << ladderMid(2.0) << 2e-3;
    QTest::newRow("nested, grouped R: output") << nestedGrouped << tran400u << "X1.Vout" << ladderOut(2.0) << 2e-3;
}

void tst_HostSimulation::analytic()
{
    QFETCH(Builder, build);
    QFETCH(HostAnalysis, analysis);
    QFETCH(QString, name);
    QFETCH(double, expected);
    QFETCH(double, tolerance);

    // Tolerance is relative to the expected value, and no row expects 0, so none of them passes
    // only because both sides are 0.
    build(circuit);
    HostSimulationResult result;
    QVERIFY(simulate(circuit, analysis, &result));
    const HostSimulationVector *v = vector(result, name);
    QVERIFY2(v && v->size() > 0, qPrintable(name));
    // The last point is the stop time in a transient, 2 V in the sweep, the single corner
    // frequency in the AC row, and the only point in an operating point.
    const double simulated = v->value(v->size() - 1);
    QVERIFY2(std::fabs(simulated - expected) <= tolerance * std::fabs(expected),
             qPrintable(QStringLiteral("%1: simulated %2, expected %3").arg(name).arg(simulated, 0, 'g', 9).arg(expected, 0, 'g', 9)));
}

// The nested entry, flattened by the deck, must give the same numbers as the same two RC sections
// drawn by hand.
void tst_HostSimulation::nestedEqualsFlat()
{
    // A 2 µs step over 300 µs, run once nested and once flat under the same analysis.
    const HostAnalysis analysis = HostAnalysis::transient(QStringLiteral("2u"), QStringLiteral("300u"));
    source(circuit);
    instance(circuit, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    HostSimulationResult nested;
    QVERIFY(simulate(circuit, analysis, &nested));

    // The same two sections drawn with primitives.
    circuit->clear();
    source(circuit);
    // Both sections 1k and 100n, the same values the nested entry holds, so any difference would
    // come from how the deck is written.
    ICircuitElement *r1 = place(circuit, QStringLiteral("resistor"), QStringLiteral("R1"));
    ICircuitElement *c1 = place(circuit, QStringLiteral("capacitor"), QStringLiteral("C1"));
    ICircuitElement *r2 = place(circuit, QStringLiteral("resistor"), QStringLiteral("R2"));
    ICircuitElement *c2 = place(circuit, QStringLiteral("capacitor"), QStringLiteral("C2"));
    for (ICircuitElement *r : {r1, r2})
        setParameter(r, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
    for (ICircuitElement *c : {c1, c2})
        setParameter(c, QStringLiteral("rparams"), QStringLiteral("C"), QStringLiteral("100n"));
    wire(circuit, r1, QStringLiteral("p"), QStringLiteral("in"));
    wire(circuit, r1, QStringLiteral("n"), QStringLiteral("mid"));
    wire(circuit, c1, QStringLiteral("p"), QStringLiteral("mid"));
    wire(circuit, c1, QStringLiteral("n"), QStringLiteral("gnd"));
    wire(circuit, r2, QStringLiteral("p"), QStringLiteral("mid"));
    wire(circuit, r2, QStringLiteral("n"), QStringLiteral("out"));
    wire(circuit, c2, QStringLiteral("p"), QStringLiteral("out"));
    wire(circuit, c2, QStringLiteral("n"), QStringLiteral("gnd"));
    // Output variables placed at the top level carry no instance prefix; the nested run's come
    // back as X1.Vmid and X1.Vout.
    circuit->addOutputVariable(QStringLiteral("Vmid"), c1, QStringLiteral("v"), false);
    circuit->addOutputVariable(QStringLiteral("Vout"), c2, QStringLiteral("v"), false);
    HostSimulationResult flat;
    QVERIFY(simulate(circuit, analysis, &flat));

    // The time points must match exactly, not only within a tolerance, or comparing values point
    // by point would mean nothing.
    QCOMPARE(nested.scale.real, flat.scale.real);
    for (const QString &name : {QStringLiteral("Vmid"), QStringLiteral("Vout")}) {
        const HostSimulationVector *a = vector(nested, QStringLiteral("X1.") + name);
        const HostSimulationVector *b = vector(flat, name);
        QVERIFY(a && b);
        QCOMPARE(a->size(), b->size());
        // Two traces that stayed at 0 would also match; this shows the output rose past 0.1.
        QVERIFY(a->value(a->size() - 1) > 0.1); // the step got through
        for (qsizetype i = 0; i < a->size(); ++i)
            QVERIFY2(std::fabs(a->value(i) - b->value(i)) <= 1e-12, qPrintable(QStringLiteral("%1 at point %2").arg(name).arg(i)));
    }
}

// The instance caption becomes the prefix of its vectors, while renaming the outer nodes changes
// nothing in the numbers.
void tst_HostSimulation::renamedInstanceAndNodes()
{
    const HostAnalysis analysis = HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("100u"));
    source(circuit);
    ICircuitElement *x = instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    HostSimulationResult before;
    QVERIFY(simulate(circuit, analysis, &before));

    // Returns false if the caption is refused, which would make every lookup below meaningless.
    QVERIFY(circuit->setElementCaption(x, QStringLiteral("Filter")));
    circuit->nodeOf(x->elementNode(QStringLiteral("in")))->setNodeName(QStringLiteral("drive"));
    circuit->nodeOf(x->elementNode(QStringLiteral("out")))->setNodeName(QStringLiteral("smooth"));
    HostSimulationResult after;
    QVERIFY(simulate(circuit, analysis, &after));

    const HostSimulationVector *a = vector(before, QStringLiteral("X1.Vout"));
    const HostSimulationVector *b = vector(after, QStringLiteral("Filter.Vout"));
    QVERIFY(a && b);
    // After the rename no vector keeps the old prefix.
    QVERIFY(!vector(after, QStringLiteral("X1.Vout")));
    // The same circuit under other names must give the same trace, bit for bit.
    QCOMPARE(b->real, a->real);
    // 100 µs is one time constant, so 1 − 1/e within the transient tolerance.
    QVERIFY(std::fabs(b->value(b->size() - 1) - (1 - std::exp(-1.0))) < 2e-3);
}

// "a$1" and "a_1" are one name once "$" is made safe, and ngspice ignores
// case: the deck keeps such elements and nodes apart.
void tst_HostSimulation::namesThatMeetInTheDeckStayApart()
{
    // Three resistors in series from in through x$1 and x_1 to ground; their captions also meet
    // once made safe and case is ignored.
    source(circuit, QStringLiteral("1"));
    const QStringList captions = {QStringLiteral("a$1"), QStringLiteral("a_1"), QStringLiteral("A_1")};
    const QStringList values = {QStringLiteral("1k"), QStringLiteral("2k"), QStringLiteral("3k")};
    const QStringList nodes = {QStringLiteral("in"), QStringLiteral("x$1"), QStringLiteral("x_1"), QStringLiteral("gnd")};
    QList<ICircuitElement *> resistors;
    for (int i = 0; i < 3; ++i) {
        ICircuitElement *r = place(circuit, QStringLiteral("resistor"), captions.at(i));
        // The caption is kept as typed; only the deck's names may differ.
        QCOMPARE(r->caption(), captions.at(i));
        setParameter(r, QStringLiteral("rparams"), QStringLiteral("R"), values.at(i));
        wire(circuit, r, QStringLiteral("p"), nodes.at(i));
        wire(circuit, r, QStringLiteral("n"), nodes.at(i + 1));
        resistors << r;
    }
    // The voltage over the last resistor, the 3k one.
    circuit->addOutputVariable(QStringLiteral("Vlast"), resistors.last(), QStringLiteral("v"), false);
    HostSimulationResult result;
    QVERIFY(simulate(circuit, HostAnalysis::operatingPoint(), &result));
    const HostSimulationVector *v = vector(result, QStringLiteral("Vlast"));
    QVERIFY(v);
    // 3k of 1k + 2k + 3k = 0.5; if the two middle nodes merged, the 2k would be shorted and 3k of
    // 4k = 0.75 would show instead.
    QVERIFY(std::fabs(v->value(0) - 0.5) < 1e-9); // 3k of 6k; 0.75 if x$1 and x_1 were one node
}

using Values = QMap<QString, double>;

// Names ngspice cannot take as they are: each element and node still gets
// a name of its own in ASCII, and each output variable its own values or a
// note saying why it has none.
void tst_HostSimulation::deckNames_data()
{
    QTest::addColumn<QStringList>("captions"); // two resistors, 1k and 3k, from "in" to ground
    QTest::addColumn<QString>("middle");       // the node between them
    QTest::addColumn<QStringList>("outputs");  // output variables: the voltage over the first, then the second
    QTest::addColumn<Values>("values");        // of the output variables reported
    QTest::addColumn<QString>("noted");        // an output variable that may be left out, with a note

    // Every row puts 1 on two resistors of 1k and 3k in series, so the first drops 0.25 and the
    // second 0.75.
    const QString mu = QString::fromUtf8("µ");
    // The captions and the middle node are not ASCII, yet the deck must stay ASCII.
    QTest::newRow("non-ASCII element and node names")
        << QStringList{QStringLiteral("R") + mu, QString::fromUtf8("RΩ")} << QString::fromUtf8("mitte_ä")
        << QStringList{QStringLiteral("V") + mu, QStringLiteral("Vout")}
        << Values{{QStringLiteral("V") + mu, 0.25}, {QStringLiteral("Vout"), 0.75}} << "";
    // Nothing of these names is ASCII, so whatever the deck calls them must be made from nothing
    // of the name.
    QTest::newRow("only non-ASCII: names made from nothing")
        << QStringList{mu, QString::fromUtf8("Ω")} << mu
        << QStringList{mu, QString::fromUtf8("Ω")} << Values{{mu, 0.25}, {QString::fromUtf8("Ω"), 0.75}} << "";
    // ngspice ignores case, so both names may not come back as vectors; VOUT may be missing, but
    // then a note must name it.
    QTest::newRow("output variables apart only in case")
        << QStringList{QStringLiteral("Ra"), QStringLiteral("Rb")} << "mid"
        << QStringList{QStringLiteral("Vout"), QStringLiteral("VOUT")}
        << Values{{QStringLiteral("Vout"), 0.25}, {QStringLiteral("VOUT"), 0.75}} << "VOUT";
    // A blank and an underscore become one name when made safe, yet both must come back with their
    // own values.
    QTest::newRow("output variable names that meet once made safe")
        << QStringList{QStringLiteral("Ra"), QStringLiteral("Rb")} << "mid"
        << QStringList{QStringLiteral("V out"), QStringLiteral("V_out")}
        << Values{{QStringLiteral("V out"), 0.25}, {QStringLiteral("V_out"), 0.75}} << "";
    // If this name reached the deck as written, its lines would open a control block of their own;
    // it must still come back as one output with its value.
    const QString broken = QStringLiteral("Vout\n.control\nshell touch hacked\n.endc");
    QTest::newRow("output variable name holding line breaks")
        << QStringList{QStringLiteral("Ra"), QStringLiteral("Rb")} << "mid" << QStringList{broken, QStringLiteral("Vb")}
        << Values{{broken, 0.25}, {QStringLiteral("Vb"), 0.75}} << "";
}

void tst_HostSimulation::deckNames()
{
    QFETCH(QStringList, captions);
    QFETCH(QString, middle);
    QFETCH(QStringList, outputs);
    QFETCH(Values, values);
    QFETCH(QString, noted);

    // The source and two resistors wired in → middle → gnd, the middle node named by the row.
    source(circuit, QStringLiteral("1"));
    ICircuitElement *first = place(circuit, QStringLiteral("resistor"), captions.at(0));
    ICircuitElement *second = place(circuit, QStringLiteral("resistor"), captions.at(1));
    QVERIFY(first && second);
    QCOMPARE(first->caption(), captions.at(0));
    QCOMPARE(second->caption(), captions.at(1));
    setParameter(first, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
    setParameter(second, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("3k"));
    wire(circuit, first, QStringLiteral("p"), QStringLiteral("in"));
    wire(circuit, first, QStringLiteral("n"), middle);
    wire(circuit, second, QStringLiteral("p"), middle);
    wire(circuit, second, QStringLiteral("n"), QStringLiteral("gnd"));
    circuit->addOutputVariable(outputs.at(0), first, QStringLiteral("v"), false);
    circuit->addOutputVariable(outputs.at(1), second, QStringLiteral("v"), false);

    // The run's deck holds the analysis' control block, so it is checked as well as the deck the
    // writer shows.
    HostSimulation simulation(circuit);
    QVERIFY2(simulation.start(HostAnalysis::operatingPoint()) && simulation.waitForFinished(),
             qPrintable(simulation.errorString() + QLatin1Char('\n') + simulation.deck()));
    // Only comments may keep what the user typed; every other line of the
    // deck run and of the deck shown is the writer's own, an element's with
    // a name of its own.
    QString shown;
    QTextStream stream(&shown);
    // Writes the deck as shown to the user, without a run.
    HostDeckWriter writer(circuit);
    QVERIFY(writer.write(stream));
    // Both decks face the same checks; only their count of control blocks differs.
    for (const QString &deck : {simulation.deck(), shown}) {
        QSet<QString> names;
        bool inControl = false;
        int controls = 0;
        // Lines starting with * are SPICE comments and may keep what the user typed; every
        // character of every other line must be ASCII.
        for (const QString &line : deck.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('*')))
                continue;
            for (QChar c : line)
                QVERIFY2(c.unicode() < 128, qPrintable(line));
            // .control and .endc open and close the block; only openings are counted.
            if (line == QLatin1String(".control") || line == QLatin1String(".endc")) {
                inControl = line == QLatin1String(".control");
                controls += inControl ? 1 : 0;
                continue;
            }
            // Lines inside the control block and dot lines are skipped, leaving the element lines,
            // whose first word is the element's name.
            if (inControl || line.startsWith(QLatin1Char('.')))
                continue;
            // Lowercased because ngspice ignores case: "A_1" and "a_1" would be one element to it.
            const QString name = line.section(QLatin1Char(' '), 0, 0).toLower();
            // Each name must be new and start with r or v, so no line of a typed name can pass as
            // an element line.
            QVERIFY2(!names.contains(name) && (name.startsWith(QLatin1Char('r')) || name.startsWith(QLatin1Char('v'))),
                     qPrintable(line));
            names.insert(name);
        }
        // The source and the two resistors, each once.
        QCOMPARE(names.size(), 3);
        // The run's deck has exactly one control block, its own, and the deck shown has none; a
        // typed .control line would raise either count.
        QCOMPARE(controls, deck == shown ? 0 : 1); // only the run's own
    }
    const HostSimulationResult result = simulation.result();
    QStringList reported;
    // Each reported vector must be expected, have one point (an operating point), and carry its
    // own value.
    for (const HostSimulationVector &v : result.vectors) {
        reported << v.name;
        QVERIFY2(values.contains(v.name), qPrintable(v.name));
        QVERIFY2(v.size() == 1 && std::fabs(v.value(0) - values.value(v.name)) < 1e-9,
                 qPrintable(QStringLiteral("%1: %2").arg(v.name).arg(v.value(0))));
    }
    // A name that ngspice would take for another may be left out only with a note naming it; it
    // then counts as reported.
    if (!noted.isEmpty() && !reported.contains(noted)) {
        QVERIFY2(simulation.notes().join(QLatin1Char('\n')).contains(noted), qPrintable(simulation.notes().join(QLatin1Char('\n'))));
        reported << noted;
    }
    // Together with the checks above, every expected output was either reported or noted.
    QCOMPARE(reported.size(), values.size());
}

void tst_HostSimulation::failures_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("program");
    // The limit handed to setTimeLimit; only the row given 1 is meant to run past it.
    QTest::addColumn<int>("timeLimit");
    QTest::addColumn<bool>("refusedAtStart");
    QTest::addColumn<QString>("message");

    const Builder lowPass = [](HostCircuit *c) {
        source(c);
        instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    };
    // The missing program is not refused by start(): the failure comes later, through finished.
    QTest::newRow("no ngspice program") << lowPass << "/nonexistent/ngspice" << 60000 << false << "could not be started";
    // An AND gate has no model in the deck: ngspice's own words come back.
    QTest::newRow("ngspice refuses the deck") << Builder([](HostCircuit *c) {
        // A gate wired with its output to ground has no model in the deck, and the error must
        // carry ngspice's own words.
        source(c, QStringLiteral("1"));
        ICircuitElement *gate = place(c, QStringLiteral("and_gate"), QStringLiteral("U1"));
        wire(c, gate, QStringLiteral("a"), QStringLiteral("in"));
        wire(c, gate, QStringLiteral("b"), QStringLiteral("in"));
        wire(c, gate, QStringLiteral("y"), QStringLiteral("gnd"));
    }) << "ngspice" << 60000 << false << "and_ttl";
    // The line break is found while the deck is being built, so start() refuses and no run begins.
    QTest::newRow("a value with a line break never reaches the deck") << Builder([](HostCircuit *c) {
        source(c);
        ICircuitElement *x = instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        // The same text as in deckNames, now as a value: it must never reach a deck line.
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k\n.control\nshell touch hacked\n.endc"));
    }) << "ngspice" << 60000 << true << "line break";
    // The sweep in failures() names X1, an instance and not a source, so start() refuses it.
    QTest::newRow("no source to sweep") << lowPass << "ngspice" << 60000 << true << "no voltage or current source";
    // A limit of 1 against a 10 ms transient at 10 ns steps, a million steps.
    QTest::newRow("time limit") << lowPass << "ngspice" << 1 << false << "longer than";
    // ngspice's fallbacks still write numbers after these; they are not the
    // circuit's. Its exit code is 1 either way.
    QTest::newRow("a floating node: singular matrix") << Builder([](HostCircuit *c) {
        // Rfloat sits between fa and fb, and neither has any path to ground, so ngspice cannot
        // solve those two nodes.
        source(c);
        instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("Rfloat"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("fa"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("fb"));
    }) << "ngspice" << 60000 << false << "singular matrix";
    // The real ngspice runs and writes its numbers; only the words added to its error output tell
    // the run failed.
    QTest::newRow("time step too small")
        << lowPass << ngspiceSaying("doAnalyses: TRAN:  Timestep too small; time = 1.5e-06, timestep = 1.25e-22: trouble with node \"x1\"")
        << 60000 << false << "Timestep too small";
    // The words added after the run must still turn it into a failure, even though the numbers are
    // there.
    QTest::newRow("no convergence") << lowPass << ngspiceSaying("Error: Transient op failed, cause unrecorded") << 60000 << false
                                    << "Transient op failed";
    // ngspice's word for a run that was aborted.
    QTest::newRow("aborted") << lowPass << ngspiceSaying("tran simulation(s) aborted") << 60000 << false << "aborted";
    // A plain error line added after a run that completed, which still makes it a failure.
    QTest::newRow("an error message") << lowPass << ngspiceSaying("Error: circuit not parsed.") << 60000 << false
                                      << "circuit not parsed";
    // A warning that one vector could not be made also fails the run.
    QTest::newRow("a vector it could not make")
        << lowPass << ngspiceSaying("Warning from checkvalid: vector ov_x1_vout is not available or has zero length.") << 60000
        << false << "not available";
}

void tst_HostSimulation::failures()
{
    QFETCH(Builder, build);
    QFETCH(QString, program);
    QFETCH(int, timeLimit);
    QFETCH(bool, refusedAtStart);
    QFETCH(QString, message);

    build(circuit);
    HostSimulation simulation(circuit);
    simulation.setProgram(program);
    simulation.setTimeLimit(timeLimit);
    // Only this row sweeps: the analysis is chosen by its data tag, and every other row runs a 10
    // ns by 10 ms transient.
    const bool sweep = QByteArray(QTest::currentDataTag()) == "no source to sweep";
    const HostAnalysis analysis = sweep ? HostAnalysis::dcSweep("X1", "0", "1", "0.1")
                                        : HostAnalysis::transient(QStringLiteral("10n"), QStringLiteral("10m"));
    // The spy is made before start(), so a finished signal sent early is not missed.
    QSignalSpy finished(&simulation, &HostSimulation::finished);
    // Every row gives a custom program and time limit, set before start().
    const bool started = simulation.start(analysis);
    QCOMPARE(started, !refusedAtStart);
    if (started) {
        // finished carries success as its first argument, and it must be false in every row that
        // started.
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
    }
    QVERIFY2(simulation.errorString().contains(message), qPrintable(simulation.errorString()));
    // No failure leaves vectors behind, not even those ngspice wrote before its words.
    QVERIFY(simulation.result().vectors.isEmpty());
    // Whatever the failure, the simulation is no longer running afterwards.
    QVERIFY(!simulation.isRunning());
}

// Warnings of a run that ngspice finished cleanly all the same: results,
// with the warnings beside them.
void tst_HostSimulation::harmlessWarnings()
{
    source(circuit, QStringLiteral("1"));
    instance(circuit, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    HostSimulation simulation(circuit);
    // gmin stepping warnings and notes after a run that did converge: the exit status is ngspice's
    // own.
    simulation.setProgram(ngspiceSaying("Warning: Dynamic gmin stepping failed\nNote: Starting true gmin stepping\n"
                                        "Note: One successful gmin step"));
    QVERIFY2(simulation.start(HostAnalysis::operatingPoint()) && simulation.waitForFinished(), qPrintable(simulation.errorString()));
    // The divider's value must still be exact, as if no words had been added.
    const HostSimulationVector *vout = vector(simulation.result(), QStringLiteral("X1.Vout"));
    QVERIFY(vout);
    QVERIFY(std::fabs(vout->value(0) - 4.7 / 14.7) < 1e-9);
    // Warnings come back as whole lines, exactly as ngspice wrote them.
    QVERIFY(simulation.result().warnings.contains(QStringLiteral("Warning: Dynamic gmin stepping failed")));
}

// A terminal let go outside leaves the circuit inside as drawn: Rtop and
// Rbottom of the divider stay in series between in and gnd.
void tst_HostSimulation::openTerminalKeepsTheNetInside_data()
{
    // The same open terminal reached two ways: through the element's Nodes properties or through
    // the canvas.
    QTest::addColumn<bool>("byCanvas");
    QTest::newRow("an empty \"Nodes\" value") << false;
    QTest::newRow("Delete on the node in the canvas") << true;
}

// With Rtop at 1k and Rbottom at 3k and out left open, 1 drives 4k: Iin = 1/4000 and Vout = 3k of
// 4k = 0.75.
void tst_HostSimulation::openTerminalKeepsTheNetInside()
{
    QFETCH(bool, byCanvas);
    source(circuit, QStringLiteral("1"));
    ICircuitElement *x = instance(circuit, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    QVERIFY(x);
    setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rtop"), QStringLiteral("1k"));
    setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rbottom"), QStringLiteral("3k"));
    ICircuitElementNode *out = x->elementNode(QStringLiteral("out"));
    // The canvas path finds the scene item that shows the terminal's node, selects only it, and
    // presses Delete on the view.
    if (byCanvas) {
        auto *editor = PluginHost::service<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0");
        QVERIFY(editor && editor->circuitView());
        auto *ext = qobject_cast<ICircuitEditorExt *>(editor->containerObject());
        QVERIFY(ext);
        QGraphicsView *view = editor->circuitView()->graphicsView();
        QVERIFY(view);
        ICircuitNode *node = circuit->nodeOf(out);
        QGraphicsItem *shown = nullptr;
        // When several items match, the last one found is kept.
        for (QGraphicsItem *item : view->scene()->items()) {
            if (ext->itemKind(item) == ICircuitEditorExt::NodeItem && ext->itemNode(item) == node)
                shown = item;
        }
        QVERIFY(shown);
        // Clearing the selection first makes Delete act on this node alone.
        view->scene()->clearSelection();
        shown->setSelected(true);
        // The view must have focus for the key press to reach it.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
    } else {
        // An empty Nodes value for the out terminal lets go of it.
        setParameter(x, QStringLiteral("Nodes"), QStringLiteral("out"), QString());
    }
    // Either way, the terminal now belongs to no node of the outer circuit.
    QCOMPARE(circuit->nodeOf(out), nullptr);

    HostSimulationResult result;
    QVERIFY(simulate(circuit, HostAnalysis::operatingPoint(), &result));
    const HostSimulationVector *iin = vector(result, QStringLiteral("X1.Iin"));
    const HostSimulationVector *vout = vector(result, QStringLiteral("X1.Vout"));
    QVERIFY(iin && vout);
    // Only the size of Iin is compared, so the check does not depend on the sign ngspice gives the
    // source's current.
    QVERIFY2(std::fabs(std::fabs(iin->value(0)) - 1.0 / 4000) < 1e-12, qPrintable(QString::number(iin->value(0))));
    QVERIFY2(std::fabs(vout->value(0) - 0.75) < 1e-9, qPrintable(QString::number(vout->value(0))));

    // Connected again, it carries the outer node once more.
    wire(circuit, x, QStringLiteral("out"), QStringLiteral("out"));
    // 3k from out to ground in parallel with Rbottom's 3k gives 1.5k, and 1.5k of 1k + 1.5k = 0.6.
    ICircuitElement *load = place(circuit, QStringLiteral("resistor"), QStringLiteral("Rload"));
    setParameter(load, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("3k"));
    wire(circuit, load, QStringLiteral("p"), QStringLiteral("out"));
    wire(circuit, load, QStringLiteral("n"), QStringLiteral("gnd"));
    QVERIFY(simulate(circuit, HostAnalysis::operatingPoint(), &result));
    vout = vector(result, QStringLiteral("X1.Vout"));
    QVERIFY(vout);
    QVERIFY2(std::fabs(vout->value(0) - 0.6) < 1e-9, qPrintable(QString::number(vout->value(0)))); // 1.5k of 2.5k
}

// The nested filter fed with 1 V holds its middle and its output at 1 V
// (an operating point: its capacitors are open). A 1 ohm resistor to ground
// from a node outside named like a net inside would pull that net down if
// the two met.
void tst_HostSimulation::innerNetsNeverMeetOuterOnes_data()
{
    // The outer node gets an inner net's name either while it is wired or by a rename after
    // wiring.
    QTest::addColumn<bool>("byRenaming");
    QTest::newRow("an outer node typed with an inner net's name") << false;
    QTest::newRow("an outer node renamed to an inner net's name") << true;
}

void tst_HostSimulation::innerNetsNeverMeetOuterOnes()
{
    QFETCH(bool, byRenaming);
    source(circuit, QStringLiteral("1"));
    ICircuitElement *x = instance(circuit, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    QVERIFY(x);
    // Only the net between the sections is inner: the rest of the nets inside each section are its
    // terminals.
    const QStringList inner = innerOnlyNetNames(x, {QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("gnd")});
    QCOMPARE(inner.size(), 1); // the middle: each section's nets are its terminals
    // A 1 Ω resistor to ground is hung on an outer node named after each inner net.
    for (int i = 0; i < inner.size(); ++i) {
        ICircuitElement *r = place(circuit, QStringLiteral("resistor"), QStringLiteral("Rpull%1").arg(i));
        setParameter(r, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1"));
        wire(circuit, r, QStringLiteral("n"), QStringLiteral("gnd"));
        if (byRenaming) {
            wire(circuit, r, QStringLiteral("p"), QStringLiteral("pull%1").arg(i));
            // The pull is wired to a name of its own first and then renamed to the inner net's.
            circuit->nodeOf(r->elementNode(QStringLiteral("p")))->setNodeName(inner.at(i));
        } else {
            wire(circuit, r, QStringLiteral("p"), inner.at(i));
        }
        // The outer node keeps the name it was given in both rows.
        QCOMPARE(circuit->nodeOf(r->elementNode(QStringLiteral("p")))->nodeName(), inner.at(i));
    }
    // The inner net gave up the name: no net inside still carries it, so the two can never meet in
    // the deck.
    const QStringList now = innerOnlyNetNames(x, {QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("gnd")});
    for (const QString &name : inner)
        QVERIFY2(!now.contains(name), qPrintable(name));

    HostSimulationResult result;
    // Each node at 1 shows the 1 Ω never touched the filter's inside.
    QVERIFY(simulate(circuit, HostAnalysis::operatingPoint(), &result));
    for (const char *name : {"X1.Vmid", "X1.Vout"}) {
        const HostSimulationVector *v = vector(result, QLatin1String(name));
        QVERIFY(v);
        QVERIFY2(std::fabs(v->value(0) - 1) < 1e-9, qPrintable(QStringLiteral("%1 = %2").arg(name).arg(v->value(0))));
    }
}

// One of the filter's own terminals typed with the name of its middle net:
// the terminal joins the node of that name, the middle stays a net of its
// own. The output with 1 ohm from that node to ground: 1 V drives R1 + R2
// (1k each) + 1 ohm. The ground terminal with a ground on that node: the
// capacitors' common net inside (a net of its own, joined to the terminal)
// is ground, and the operating point is 1 V throughout.
void tst_HostSimulation::ownTerminalOnItsInnerNetsName_data()
{
    // Worked values for the out row: the current 1 / (1k + 1k + 1) flows through the filter, so
    // Vout = 1/2001 and Vmid = 1 − 1000/2001 = 1001/2001.
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<double>("vmid");
    QTest::addColumn<double>("vout");
    QTest::newRow("the output, pulled down") << "out" << 1001.0 / 2001 << 1.0 / 2001;
    // Both capacitors' common net is grounded, and with the capacitors open no current flows, so
    // every node stays at 1.
    QTest::newRow("the ground, grounded") << "gnd" << 1.0 << 1.0;
}

void tst_HostSimulation::ownTerminalOnItsInnerNetsName()
{
    QFETCH(QString, terminal);
    QFETCH(double, vmid);
    QFETCH(double, vout);
    source(circuit, QStringLiteral("1"));
    ICircuitElement *x = instance(circuit, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    QVERIFY(x);
    const QStringList inner = innerOnlyNetNames(x, {QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("gnd")});
    QCOMPARE(inner.size(), 1);
    // Renames the terminal's node to the middle net's name through the element's Nodes properties.
    setParameter(x, QStringLiteral("Nodes"), terminal, inner.first());
    ICircuitElement *other = nullptr;
    if (terminal == QLatin1String("out")) {
        other = place(circuit, QStringLiteral("resistor"), QStringLiteral("Rpull"));
        setParameter(other, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1"));
        // A 1 Ω resistor from that node to ground.
        wire(circuit, other, QStringLiteral("p"), inner.first());
        wire(circuit, other, QStringLiteral("n"), QStringLiteral("gnd"));
    } else {
        other = place(circuit, QStringLiteral("ground"), QStringLiteral("GND2"));
        // A second ground element on that node.
        wire(circuit, other, QStringLiteral("gnd"), inner.first());
    }
    const QString otherTerminal = terminal == QLatin1String("out") ? QStringLiteral("p") : QStringLiteral("gnd");
    // The terminal and the second element must share one node, the one now named like the inner
    // net.
    QCOMPARE(circuit->nodeOf(x->elementNode(terminal)), circuit->nodeOf(other->elementNode(otherTerminal)));

    HostSimulationResult result;
    QVERIFY(simulate(circuit, HostAnalysis::operatingPoint(), &result));
    const HostSimulationVector *mid = vector(result, QStringLiteral("X1.Vmid"));
    const HostSimulationVector *out = vector(result, QStringLiteral("X1.Vout"));
    QVERIFY(mid && out);
    // Nine significant digits are printed so a small miss can be seen.
    QVERIFY2(std::fabs(mid->value(0) - vmid) < 1e-9, qPrintable(QString::number(mid->value(0), 'g', 9)));
    QVERIFY2(std::fabs(out->value(0) - vout) < 1e-9, qPrintable(QString::number(out->value(0), 'g', 9)));
}

void tst_HostSimulation::cancel()
{
    // A run long enough that it can only end by being cancelled.
    source(circuit);
    instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    HostSimulation simulation(circuit);
    QSignalSpy finished(&simulation, &HostSimulation::finished);
    // Ten million steps: far longer than the test waits.
    QVERIFY(simulation.start(HostAnalysis::transient(QStringLiteral("1n"), QStringLiteral("10m"))));
    // Running right after start() returns, so cancel() below stops a live process.
    QVERIFY(simulation.isRunning());
    simulation.cancel();
    // QSignalSpy::wait takes milliseconds: ten seconds for the cancelled run to end.
    QVERIFY(finished.wait(10000));
    // A cancelled run reports failure through finished, and wasCancelled() tells it apart from
    // other failures.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(simulation.wasCancelled());
    QVERIFY(!simulation.isRunning());
}

// The deck prepare() wrote is the one the run gets, and it runs once: a
// second start() has nothing to run, and one without prepare() neither.
void tst_HostSimulation::preparedDeckRunsOnce()
{
    // A reference run through start(op), whose deck and result the prepared run must match.
    source(circuit, QStringLiteral("5"));
    instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    const HostAnalysis op = HostAnalysis::operatingPoint();
    HostSimulation oneStep(circuit);
    QVERIFY(oneStep.start(op));
    QVERIFY(oneStep.waitForFinished());
    const HostSimulationResult expected = oneStep.result();

    HostSimulation simulation(circuit);
    QSignalSpy started(&simulation, &HostSimulation::started);
    // start() without an analysis and without prepare() has nothing to run: it refuses, sends no
    // started signal and sets an error.
    QVERIFY(!simulation.start());
    QCOMPARE(started.size(), 0);
    QVERIFY(!simulation.errorString().isEmpty());
    QVERIFY(!simulation.preparedDeck());

    // prepare() writes the deck without running it; deck() shows the same text start(op) ran.
    QVERIFY(simulation.prepare(op));
    QVERIFY(simulation.preparedDeck());
    QCOMPARE(simulation.deck(), oneStep.deck());
    // start() takes the prepared deck, so preparedDeck() is empty as soon as it returns.
    QVERIFY(simulation.start());
    QVERIFY(!simulation.preparedDeck());
    QVERIFY(simulation.waitForFinished());
    QCOMPARE(started.size(), 1);
    const HostSimulationResult result = simulation.result();
    QCOMPARE(result.vectors.size(), expected.vectors.size());
    // Same vectors in the same order with the same values as the reference run.
    for (qsizetype i = 0; i < result.vectors.size(); ++i) {
        QCOMPARE(result.vectors.at(i).name, expected.vectors.at(i).name);
        QCOMPARE(result.vectors.at(i).real, expected.vectors.at(i).real);
    }
    // The deck was used up, so a second start() refuses and started stays at one.
    QVERIFY(!simulation.start());
    QCOMPARE(started.size(), 1);

    // A deck with problems is prepared, for the check to read, but not run.
    setParameter(circuit->element(0), QStringLiteral("rparams"), QStringLiteral("DC"), QString());
    // Empties the DC value of element 0, the source placed first; prepare() still succeeds so its
    // problems can be read, but start() refuses to run that deck.
    QVERIFY(simulation.prepare(op));
    QVERIFY(!simulation.preparedDeck()->problems().isEmpty());
    QVERIFY(!simulation.start());
    QCOMPARE(started.size(), 1);
    QVERIFY2(simulation.errorString().contains(QLatin1String("cannot be simulated")), qPrintable(simulation.errorString()));
}

// A value ngspice would read as another circuit ("R1 a b" is 1 mOhm to
// it) is refused before it runs, naming the entry, the element and the
// parameter.
void tst_HostSimulation::valuesRefusedBeforeNgspice_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("reason");

    // Places a whole entry by file name, as saved in the library.
    const auto placing = [](const QString &entry) {
        return Builder([entry](HostCircuit *c) {
            source(c, QStringLiteral("1"));
            instance(c, entry, QStringLiteral("Xdiv"), QStringLiteral("out"));
        });
    };
    // An element inside an entry holding value, as no edit would let it.
    const auto holding = [](const QString &value) {
        // Sets R of the divider's element 1 directly on the inner circuit, where no edit of the
        // instance would reach.
        return Builder([value](HostCircuit *c) {
            source(c, QStringLiteral("1"));
            ICircuitElement *x = instance(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("Xdiv"), QStringLiteral("out"));
            // Cast with no null check: the divider is known to hold a circuit.
            auto *inner = static_cast<ICircuit *>(x->containerObject()->qt_metacast("com.tarnwick.ICircuit/1.0"));
            setParameter(inner->element(1), QStringLiteral("rparams"), QStringLiteral("R"), value);
        });
    };
    // The element refused the empty value, so the entry's R reads as no value.
    QTest::newRow("empty in the entry's file") << placing(QStringLiteral("divider_empty.subckt")) << "divider_empty.subckt"
                                               << "R has no value";
    // 1e999 in the file is out of range of a double, so it too reads as no value.
    QTest::newRow("too large in the entry's file") << placing(QStringLiteral("divider_huge.subckt")) << "divider_huge.subckt"
                                                   << "R has no value";
    // A word is kept on the inner element and refused when the deck is built, quoted in the
    // message.
    QTest::newRow("a word inside an entry") << holding(QStringLiteral("four")) << "voltage_divider.subckt"
                                            << "the value of R, \"four\", is refused";
    QTest::newRow("too large inside an entry") << holding(QStringLiteral("1e999")) << "voltage_divider.subckt"
                                               << "outside the range of a double";
    // Below the smallest double, like 1e-999 in outOfRange, so also outside the range.
    QTest::newRow("too small inside an entry") << holding(QStringLiteral("-1e-999")) << "voltage_divider.subckt"
                                               << "outside the range of a double";
    // The line break is refused before any deck line is written.
    QTest::newRow("a line break inside an entry") << holding(QStringLiteral("1k\n.control\nshell touch hacked\n.endc"))
                                                  << "voltage_divider.subckt" << "the value of R holds a line break";
    // The error names the inner entry, rc_lowpass.subckt, not the nested one placed.
    QTest::newRow("nested inside an entry") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        ICircuitElement *x = instance(c, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("Xnest"), QStringLiteral("out"));
        // The inner sections' C is exposed only for the second one: the
        // first keeps the value it was saved with, here made empty.
        auto *outer = static_cast<ICircuit *>(x->containerObject()->qt_metacast("com.tarnwick.ICircuit/1.0"));
        ICircuitElement *section = outer->element(0);
        // Element 0 of the nested entry is its first section, whose C is not exposed.
        setParameter(section, QStringLiteral("rparams"), QStringLiteral("C"), QString());
    }) << "rc_lowpass.subckt" << "C has no value";
    // A top-level element is named by its caption, R7, rather than by an entry.
    QTest::newRow("too large in the circuit") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R7"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("in"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("gnd"));
        setParameter(r, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1e999"));
    }) << "R7" << "outside the range of a double";
    QTest::newRow("too large in a waveform") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        // A number inside a waveform is checked too, and the error names the source, V1.
        setParameter(c->element(0), QStringLiteral("sparams"), QStringLiteral("Waveform"), QStringLiteral("PULSE(0 1e999 0)"));
        instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    }) << "V1" << "outside the range of a double";
}

void tst_HostSimulation::valuesRefusedBeforeNgspice()
{
    QFETCH(Builder, build);
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    build(circuit);
    // Both deck forms are checked, each with a fresh simulation, so a refusal in one form cannot
    // carry into the other.
    for (HostDeckWriter::Form form : {HostDeckWriter::Form::Flat, HostDeckWriter::Form::Hierarchical}) {
        HostSimulation simulation(circuit);
        simulation.setDeckForm(form);
        QSignalSpy started(&simulation, &HostSimulation::started);
        // Refused before ngspice starts: no started signal.
        QVERIFY(!simulation.start(HostAnalysis::operatingPoint()));
        QCOMPARE(started.size(), 0);
        const QString error = simulation.errorString();
        // The message must name the entry or element and the reason; for an entry, the inner
        // element and the instance placing it, such as "(Xdiv", are named too, and the deck never
        // holds the injected control lines.
        QVERIFY2(error.contains(entry) && error.contains(reason), qPrintable(error));
        // Inside an entry, the element and where the entry is placed are named too.
        if (entry.endsWith(QLatin1String(".subckt")))
            QVERIFY2(error.contains(QLatin1String(" element ")) && error.contains(QLatin1String("(X")), qPrintable(error));
        // Nothing of the value leaves its line.
        QVERIFY2(!simulation.deck().contains(QLatin1String("\n.control\nshell")), qPrintable(simulation.deck()));
    }
}

void tst_HostSimulation::outOfRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("outside");

    // 1e999 and −1e999 overflow a double and 1e-999 underflows it: all three count as outside.
    QTest::newRow("too large") << "1e999" << true;
    QTest::newRow("too large, negative") << "-1e999" << true;
    QTest::newRow("too small") << "1e-999" << true;
    // 1e308 with k is 1e311, past the largest double though the number alone fits.
    QTest::newRow("too large by its suffix") << "1e308k" << true;
    // 1e-310 is below the normal doubles but still held as a denormal, so it is not outside.
    QTest::newRow("below the normal doubles, still held") << "1e-310" << false;
    // Zero stays zero whatever its exponent.
    QTest::newRow("zero with a large exponent") << "0e999" << false;
    QTest::newRow("largest") << "1e308" << false;
    QTest::newRow("small") << "1e-300" << false;
    QTest::newRow("with suffix and unit") << "2.2meg ohm" << false;
    QTest::newRow("no number") << "PULSE(0 1 0)" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_HostSimulation::outOfRange()
{
    QFETCH(QString, text);
    QFETCH(bool, outside);
    // An out-of-range text must also fail parse().
    QCOMPARE(HostSpiceValue::isOutOfRange(text), outside);
    if (outside)
        QVERIFY(!HostSpiceValue::parse(text, nullptr));

    // The element refuses what no double holds, as it refuses a word.
    ICircuitElement *r = place(circuit, QStringLiteral("resistor"), QStringLiteral("R1"));
    IEditableProperties *props = PluginHost::propertiesOf(r);
    const int index = PluginHost::propertyIndex(r, QStringLiteral("rparams"), QStringLiteral("R"));
    // (A suffix past the range is left to the deck's check.)
    const bool plainNumber = HostSpiceValue::parse(text, nullptr) || outside;
    // Texts with a blank or a trailing k are skipped, leaving 1e999, −1e999, 1e-999, 1e-310,
    // 0e999, 1e308 and 1e-300; the element must accept each exactly when it is in range.
    if (plainNumber && !text.contains(QLatin1Char(' ')) && !text.endsWith(QLatin1Char('k')))
        QCOMPARE(props->propertyValueFromString(index, text).isValid(), !outside);
}

void tst_HostSimulation::spiceValues_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");

    // Worked values: n is 1e-9, 4k7 reads the suffix as a decimal point (4.7k = 4700), and meg is
    // 1e6.
    QTest::newRow("plain") << "1500" << true << 1500.0;
    QTest::newRow("suffix") << "100n" << true << 100e-9;
    QTest::newRow("suffix as decimal point") << "4k7" << true << 4700.0;
    QTest::newRow("meg is mega") << "2.2meg" << true << 2.2e6;
    QTest::newRow("meg as decimal point") << "2meg2" << true << 2.2e6;
    // mil is a thousandth of an inch, 25.4e-6, so 1mil5 is 1.5 × 25.4e-6.
    QTest::newRow("mil as decimal point") << "1mil5" << true << 1.5 * 25.4e-6;
    // In SPICE M means milli, not mega, so 3M is 0.003.
    QTest::newRow("M is milli, as in SPICE") << "3M" << true << 3e-3;
    QTest::newRow("micro sign and unit") << QString::fromUtf8("1µF") << true << 1e-6;
    QTest::newRow("blank and ohm sign") << QString::fromUtf8("10 kΩ") << true << 1e4;
    QTest::newRow("exponent") << "-1.5e-3" << true << -1.5e-3;
    // Anything that is not a number parses as false; the value column is then unused.
    QTest::newRow("a waveform is no number") << "PULSE(0 1 0)" << false << 0.0;
    QTest::newRow("a name is no number") << "Rload" << false << 0.0;
    QTest::newRow("two points") << "1.5.3" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void tst_HostSimulation::spiceValues()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    double parsed = 0;
    // parse() returns whether the whole text is a number, and writes it to parsed only then.
    QCOMPARE(HostSpiceValue::parse(text, &parsed), isNumber);
    if (isNumber) {
        // Relative tolerance; no number row expects 0.
        QVERIFY(std::fabs(parsed - value) <= 1e-12 * std::fabs(value));
        double again = 0;
        // The text put through toSpice() must parse back to exactly the same double.
        QVERIFY(HostSpiceValue::parse(HostSpiceValue::toSpice(text), &again));
        QCOMPARE(again, parsed);
    }
}

void tst_HostSimulation::damagedRawFile_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("readable");
    // Two variables and two points; each point is its index with the first value, then one line
    // per remaining value.
    const QByteArray header = "Title: t\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\nNo. Points: 2\n"
                              "Variables:\n\t0\ttime\ttime\n\t1\tx1.vout\tvoltage\nValues:\n";
    // Point 0: time 0 and x1.vout 0.5; point 1: time 1e-6 and 0.75.
    QTest::newRow("whole") << header + " 0\t0\n\t0.5\n 1\t1e-6\n\t0.75\n" << true;
    // CR LF line ends must read the same as LF.
    QTest::newRow("lines ending in CR LF")
        << QByteArray(header + " 0\t0\n\t0.5\n 1\t1e-6\n\t0.75\n").replace("\n", "\r\n") << true;
    // Complex values are written real,imag: v(x) is 0.5 − 1i and then 0.75 + 2i.
    QTest::newRow("complex")
        << QByteArray("Flags: complex\nNo. Variables: 2\nNo. Points: 2\nVariables:\n\t0\tfrequency\tfrequency\n"
                      "\t1\tv(x)\tvoltage\nValues:\n 0\t1,0\n\t0.5,-1\n 1\t10,0\n\t0.75,2\n")
        << true;
    // A complex file must give both parts of every value.
    QTest::newRow("complex without its imaginary part")
        << QByteArray("Flags: complex\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tfrequency\tfrequency\n"
                      "\t1\tv(x)\tvoltage\nValues:\n 0\t1,0\n\t0.5\n")
        << false;
    // The second point lacks its last value.
    QTest::newRow("cut in a point") << header + " 0\t0\n\t0.5\n 1\t1e-6\n" << false;
    // Points are announced but none follow.
    QTest::newRow("no values") << header << false;
    // A point index of 5 where 1 comes next.
    QTest::newRow("points out of order") << header + " 0\t0\n\t0.5\n 5\t1e-6\n\t0.75\n" << false;
    // A value that is no number.
    QTest::newRow("a word for a number") << header + " 0\t0\n\tnan-ish\n 1\t1e-6\n\t0.75\n" << false;
    // The Variables list names two vectors where the header announced one.
    QTest::newRow("more vectors than announced")
        << QByteArray("Flags: real\nNo. Variables: 1\nNo. Points: 1\nVariables:\n\t0\ta\tv\n\t1\tb\tv\nValues:\n 0\t1\n\t2\n") << false;
    // A point count far beyond what the file holds.
    QTest::newRow("absurd size") << QByteArray("Flags: real\nNo. Variables: 1\nNo. Points: 9999999999999\nVariables:\n\t0\ta\tv\nValues:\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Points times vectors past what 64 bits hold: the product wrapped
    // round to a small number and the bound let it through.
    QTest::newRow("points times vectors past 64 bits")
        << QByteArray("Flags: real\nNo. Variables: 2\nNo. Points: 4611686018427387905\nVariables:\n\t0\ttime\ttime\n"
                      "\t1\tv(x)\tvoltage\nValues:\n 0\t0\n\t0.5\n")
        << false;
    // A count of points below zero.
    QTest::newRow("a negative count of points")
        << QByteArray("Flags: real\nNo. Variables: 2\nNo. Points: -1\nVariables:\n\t0\ttime\ttime\n\t1\tv(x)\tvoltage\nValues:\n")
        << false;
    // Three announced, two listed.
    QTest::newRow("fewer vectors than announced")
        << QByteArray("Flags: real\nNo. Variables: 3\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\n\t1\tv(x)\tvoltage\n"
                      "Values:\n 0\t0\n\t0.5\n")
        << false;
    // Binary values are not read; only the text form is.
    QTest::newRow("binary values") << QByteArray("Flags: real\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\ttime\ttime\n"
                                                 "\t1\tv(x)\tvoltage\nBinary:\n")
                                          + QByteArray(8, '\0')
                                   << false;
    // The file ends inside the Variables list.
    QTest::newRow("cut in its header") << QByteArray("Flags: real\nNo. Variables: 2\nNo. Points: 1\nVariables:\n\t0\tti") << false;
    // 150 bytes that claim 10^8 complex points of two vectors: the reader
    // took room for them all before reading one (the raw-file fuzz target's
    // allocation limit sees it; Qt leaves a failed reservation unsaid).
    QTest::newRow("claims far more points than it holds")
        << QByteArray("Flags: complex\nNo. Variables: 2\nNo. Points: 99999999\nVariables:\n\t0\tfrequency\tfrequency\n"
                      "\t1\tv(x)\tvoltage\nValues:\n 0\t1,0\n\t2,0\n")
        << false;
}

void tst_HostSimulation::damagedRawFile()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, readable);
    // The bytes are read from memory first, then through a file below.
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QList<HostSimulationVector> vectors;
    QString error;
    // read() returns whether the file was whole, and leaves an error exactly when it was not.
    QCOMPARE(HostRawFile::read(&buffer, &vectors, &error), readable);
    QCOMPARE(error.isEmpty(), readable);
    if (readable) {
        // Only three rows are readable: the two with x1.vout and the complex one with v(x); names
        // are kept as the file writes them.
        QCOMPARE(vectors.at(1).name, data.contains("v(x)") ? QStringLiteral("v(x)") : QStringLiteral("x1.vout"));
        QCOMPARE(vectors.at(1).real, QList<double>({0.5, 0.75}));
        // Only the complex row has imaginary parts to check.
        if (data.contains("complex"))
            QCOMPARE(vectors.at(1).imag, QList<double>({-1, 2}));
    }

    // A file is read where it lies, not through a copy: the same answer.
    QTemporaryDir folder;
    // The same bytes written to disk must give the same verdict, error text and vectors as the
    // buffer.
    QFile file(folder.filePath(QStringLiteral("results.raw")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<HostSimulationVector> fromFile;
    QString fileError;
    QCOMPARE(HostRawFile::read(&file, &fromFile, &fileError), readable);
    QCOMPARE(fileError, error);
    QCOMPARE(fromFile.size(), vectors.size());
    // For an unreadable file only the sizes are compared, since there are no vectors to look at.
    for (qsizetype i = 0; readable && i < vectors.size(); ++i) {
        QCOMPARE(fromFile.at(i).name, vectors.at(i).name);
        QCOMPARE(fromFile.at(i).real, vectors.at(i).real);
        QCOMPARE(fromFile.at(i).imag, vectors.at(i).imag);
    }
}

void tst_HostSimulation::csv()
{
    source(circuit);
    instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    HostSimulationResult result;
    // AC over 100 Hz to 10 kHz at 2 points a decade: 100, about 316, 1k, about 3.16k and 10k, five
    // points.
    QVERIFY(simulate(circuit, HostAnalysis::ac(QStringLiteral("dec"), QStringLiteral("2"), QStringLiteral("100"),
                                               QStringLiteral("10k")),
                     &result));
    QString text;
    QTextStream stream(&text);
    QVERIFY(result.writeCsv(stream));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The complex vector X1.Vout becomes two columns, magnitude and phase, while X1.Vmag is
    // already real and takes one.
    QCOMPARE(lines.first(), QStringLiteral("frequency [Hz],X1.Vout magnitude [V],X1.Vout phase [deg],X1.Vmag [V]"));
    QCOMPARE(lines.size(), 1 + 5); // 100 Hz to 10 kHz, 2 points a decade
    const QStringList last = lines.last().split(QLatin1Char(','));
    const double f = last.at(0).toDouble();
    // At 10 kHz, ωRC = 2π · 10k · 1e3 · 100n ≈ 6.28, so the magnitude is about 0.157 and the phase
    // is −atan(6.28) ≈ −81°.
    const double expected = 1 / std::sqrt(1 + std::pow(2 * M_PI * f * 1e3 * 100e-9, 2));
    QVERIFY(std::fabs(last.at(1).toDouble() - expected) < 1e-6);
    QVERIFY(std::fabs(last.at(3).toDouble() - expected) < 1e-6);
    // −81° is past −80 only when the last point is really at 10 kHz.
    QVERIFY(last.at(2).toDouble() < -80); // phase well on its way to -90 degrees
}

// Creates the application object and runs every private slot in declaration order, each data row
// with init() before it.
QTEST_MAIN(tst_HostSimulation)
#include "tst_hostsimulation.moc"
