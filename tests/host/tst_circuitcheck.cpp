/*
 * Tests HostCircuitCheck, which checks a circuit before it is simulated, on circuits built in the
 * one HostCircuit the plugin host supplies. initTestCase fills a cleaned library directory with
 * entry files and starts the host, and init clears the shared circuit before every test.
 * findings() builds each data row, compares the check's findings by string prefix and in order,
 * and compares hasErrors with whether the first expected finding is an error. It then prepares
 * every deck form with four analyses and requires the check, given each prepared deck, to report
 * exactly the same list. deckOfAnotherFormIsNotRead covers a hierarchical deck whose own problems
 * the check must not take over.
 */
#include "pluginhost.h"
#include "simulationcircuits.h"

#include <hostcircuit.h>
#include <hostcircuitcheck.h>
#include <hostsimulation.h>

#include <icircuit.h>
#include <icircuitelement.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

// The check before simulating, on circuits built on the host with the
// plugin's entries: what it finds, and how grave.
class tst_CircuitCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void findings_data();
    void findings();
    void deckOfAnotherFormIsNotRead();

private:
    // Set from PluginHost::circuit() in initTestCase; the tests never delete it, they only clear
    // it, and cleanupTestCase stops the host.
    HostCircuit *circuit = nullptr;
};

namespace {

using PluginHost::setParameter;
using namespace SimulationCircuits;
using Builder = std::function<void(HostCircuit *)>;

} // namespace

// Lets QTest::addColumn<Builder> and QFETCH carry a std::function through the test data table.
Q_DECLARE_METATYPE(Builder)

void tst_CircuitCheck::initTestCase()
{
    // Cleaned first because QFile::copy does not overwrite an existing file, so a copy left by an
    // earlier run would fail the QVERIFY below.
    PluginHost::cleanLibrary();
    const QDir library(PluginHost::libraryDirectory());
    // The rows place these entries by file name, so each must be in the library under exactly that
    // name.
    for (const char *entry : {"voltage_divider.subckt", "rc_lowpass.subckt", "nested_rc_filter.subckt"})
        QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + QLatin1String(entry), library.filePath(QLatin1String(entry))));
    // Its terminal "unknown" names an internal terminal "zz_q" that does not exist.
    for (const char *entry : {"under.subckt", "over.subckt"})
        QVERIFY(QFile::copy(QStringLiteral(SUBCKT_TESTS_DIR "/element/data/") + QLatin1String(entry), library.filePath(QLatin1String(entry))));
    QString error;
    // Started after the copies so that the entries are already in the library; an empty argument
    // list and the error text go to the failure message.
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    circuit = PluginHost::circuit();
    QVERIFY(circuit);
}

void tst_CircuitCheck::cleanupTestCase()
{
    // Cleared before the host stops, so no element outlives the host that made it.
    circuit->clear();
    PluginHost::stop();
}

void tst_CircuitCheck::init()
{
    // Every row starts from an empty circuit; the "an empty circuit" row depends on this, because
    // its builder adds nothing.
    circuit->clear();
}

void tst_CircuitCheck::findings_data()
{
    QTest::addColumn<Builder>("build");
    // Compared with startsWith, so a row may fix only the head of a finding and leave the rest (an
    // element's name, a reason) free.
    QTest::addColumn<QStringList>("expected"); // each finding as toString() begins, in order

    // Expects no findings at all, so it also checks that hasErrors is false for an empty list.
    QTest::newRow("a sound circuit") << Builder([](HostCircuit *c) {
        source(c);
        instance(c, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        ICircuitElement *load = place(c, QStringLiteral("resistor"), QStringLiteral("Rl"));
        wire(c, load, QStringLiteral("p"), QStringLiteral("out"));
        wire(c, load, QStringLiteral("n"), QStringLiteral("gnd"));
    }) << QStringList();
    // The builder does nothing; the circuit is empty only because init cleared it.
    QTest::newRow("an empty circuit") << Builder([](HostCircuit *) {}) << QStringList{"error: the circuit is empty"};
    // Nets a and b carry every terminal and no ground element is placed; the divider's terminal
    // called gnd, wired to b, does not count as ground.
    QTest::newRow("no ground") << Builder([](HostCircuit *c) {
        ICircuitElement *v = place(c, QStringLiteral("voltage_source"), QStringLiteral("V1"));
        wire(c, v, QStringLiteral("p"), QStringLiteral("a"));
        wire(c, v, QStringLiteral("n"), QStringLiteral("b"));
        ICircuitElement *x = place(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"));
        wire(c, x, QStringLiteral("in"), QStringLiteral("a"));
        wire(c, x, QStringLiteral("out"), QStringLiteral("b"));
        wire(c, x, QStringLiteral("gnd"), QStringLiteral("b"));
    }) << QStringList{"error: the circuit has no ground"};
    // The deck puts a ground element's terminal on node 0 wired or not: one
    // wired to nothing grounds nothing.
    QTest::newRow("a ground element wired to nothing") << Builder([](HostCircuit *c) {
        ICircuitElement *v = place(c, QStringLiteral("voltage_source"), QStringLiteral("V1"));
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R1"));
        wire(c, v, QStringLiteral("p"), QStringLiteral("a"));
        wire(c, v, QStringLiteral("n"), QStringLiteral("b"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("a"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("b"));
        // Placed but never passed to wire(), so its terminal is on no net.
        place(c, QStringLiteral("ground"), QStringLiteral("G"));
    }) << QStringList{"error: the circuit has no ground"};
    // Terminal out is never wired, so the warning names no net, unlike the next row.
    QTest::newRow("an open terminal of a placed entry") << Builder([](HostCircuit *c) {
        source(c);
        ICircuitElement *x = place(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"));
        wire(c, x, QStringLiteral("in"), QStringLiteral("in"));
        wire(c, x, QStringLiteral("gnd"), QStringLiteral("gnd"));
    }) << QStringList{"warning: X1: terminal out is connected to no other terminal"};
    // Net dangling holds R1's n alone; the warning names the net in parentheses because the
    // terminal has one.
    QTest::newRow("a net with one connection") << Builder([](HostCircuit *c) {
        source(c);
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R1"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("in"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("dangling"));
    }) << QStringList{"warning: R1: terminal n (net dangling) is connected to no other terminal"};
    // Inside an entry the host holds no nets: the deck's count tells.
    QTest::newRow("an open terminal inside an entry") << Builder([](HostCircuit *c) {
        // Expects no findings: R1 and V1 share in and gnd, and the entry's terminals are wired to
        // them.
        source(c);
        ICircuitElement *x = place(c, QStringLiteral("under.subckt"), QStringLiteral("X1"));
        wire(c, x, QStringLiteral("in_a"), QStringLiteral("in"));
        wire(c, x, QStringLiteral("out"), QStringLiteral("gnd"));
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R1"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("in"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("gnd"));
    }) << QStringList();
    QTest::newRow("a terminal of an entry bound to nothing") << Builder([](HostCircuit *c) {
        source(c);
        // The error names both the caption and the entry's file; wiring unknown to a real net does
        // not silence it, because the fault lies in what the entry binds inside.
        ICircuitElement *x = place(c, QStringLiteral("over.subckt"), QStringLiteral("X1"));
        wire(c, x, QStringLiteral("joined"), QStringLiteral("in"));
        wire(c, x, QStringLiteral("plain"), QStringLiteral("gnd"));
        wire(c, x, QStringLiteral("unknown"), QStringLiteral("in"));
    }) << QStringList{"error: X1 (over.subckt): its terminal unknown is bound to nothing inside the entry"};
    QTest::newRow("a value the element refuses, inside an entry") << Builder([](HostCircuit *c) {
        source(c);
        ICircuitElement *x = instance(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        // The placed entry's container object is cast through the ICircuit interface id to reach
        // the circuit inside it; element(0) is its first element.
        auto *inner = static_cast<ICircuit *>(x->containerObject()->qt_metacast("com.tarnwick.ICircuit/1.0"));
        // TC1 is given a text value that is not a number, on an element inside the entry, not on
        // the top-level circuit.
        setParameter(inner->element(0), QStringLiteral("rparams"), QStringLiteral("TC1"), QStringLiteral("warm"));
        ICircuitElement *load = place(c, QStringLiteral("resistor"), QStringLiteral("Rl"));
        wire(c, load, QStringLiteral("p"), QStringLiteral("out"));
        wire(c, load, QStringLiteral("n"), QStringLiteral("gnd"));
    }) << QStringList{"error: in voltage_divider.subckt (X1) element "};
    // SPICE reads M as milli and F as femto: "1M" on a resistor most likely
    // meant mega, "1F" on a capacitor a farad. The run goes on with SPICE's
    // reading, which the warning names.
    struct Typed
    {
        // Element type to place, its caption, the rparams key to set, the value, and the expected
        // warning; an empty warning means the row expects no finding at all.
        const char *type;
        const char *caption;
        const char *parameter;
        QString value;
        QString warning;
    };
    // Each warning quotes the value exactly as typed; rows such as 1Meg, 1MEG and 10Mil on a
    // resistor, or 10fF, 10FF and 100uF on a capacitor, expect nothing.
    const QList<Typed> typed = {
        {"resistor", "Rl", "R", QStringLiteral("1M"), QStringLiteral("warning: Rl: the value of R, \"1M\", is read as milli")},
        {"resistor", "Rl", "R", QStringLiteral("2.2MOhm"), QStringLiteral("warning: Rl: the value of R, \"2.2MOhm\", is read as milli")},
        {"resistor", "Rl", "R", QStringLiteral("1e3M"), QStringLiteral("warning: Rl: the value of R, \"1e3M\", is read as milli")},
        {"resistor", "Rl", "R", QStringLiteral("1Meg"), QString()},
        {"resistor", "Rl", "R", QStringLiteral("1MEG"), QString()},
        {"resistor", "Rl", "R", QStringLiteral("1m"), QString()},
        {"resistor", "Rl", "R", QStringLiteral("10Mil"), QString()},
        {"resistor", "Rl", "R", QStringLiteral("10k"), QString()},
        {"capacitor", "C1", "C", QStringLiteral("1F"), QStringLiteral("warning: C1: the value of C, \"1F\", is read as femto")},
        {"capacitor", "C1", "C", QStringLiteral("2.2Farad"), QStringLiteral("warning: C1: the value of C, \"2.2Farad\", is read as femto")},
        {"capacitor", "C1", "C", QStringLiteral("1e-3F"), QStringLiteral("warning: C1: the value of C, \"1e-3F\", is read as femto")},
        {"capacitor", "C1", "C", QStringLiteral("10fF"), QString()},
        {"capacitor", "C1", "C", QStringLiteral("10FF"), QString()},
        {"capacitor", "C1", "C", QStringLiteral("1f"), QString()},
        {"capacitor", "C1", "C", QStringLiteral("100uF"), QString()},
        {"capacitor", "C1", "C", QStringLiteral("1"), QString()},
    };
    for (const Typed &t : typed) {
        // t is captured by copy because the builder runs later, inside findings(), after this loop
        // and the list are gone.
        QTest::addRow("a %s of %s", t.type, qPrintable(t.value)) << Builder([t](HostCircuit *c) {
            source(c);
            ICircuitElement *part = place(c, QLatin1String(t.type), QLatin1String(t.caption));
            wire(c, part, QStringLiteral("p"), QStringLiteral("in"));
            wire(c, part, QStringLiteral("n"), QStringLiteral("gnd"));
            // Set after wiring, so the only finding left is the one about the value.
            setParameter(part, QStringLiteral("rparams"), QLatin1String(t.parameter), t.value);
        }) << (t.warning.isEmpty() ? QStringList() : QStringList{t.warning});
    }
    QTest::newRow("a capital M inside an entry, in a waveform") << Builder([](HostCircuit *c) {
        source(c);
        // element(0) is taken as the source, whose caption V1 the first expected warning names;
        // within the PULSE text "1M" is flagged and "1n" is not.
        setParameter(c->element(0), QStringLiteral("sparams"), QStringLiteral("Waveform"), QStringLiteral("PULSE(0 1 0 1M 1n 1)"));
        ICircuitElement *x = instance(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        // 4.7M goes to a parameter of the placed entry, so the second warning comes from inside
        // the entry and follows the top-level one.
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rtop"), QStringLiteral("4.7M"));
        ICircuitElement *load = place(c, QStringLiteral("resistor"), QStringLiteral("Rl"));
        wire(c, load, QStringLiteral("p"), QStringLiteral("out"));
        wire(c, load, QStringLiteral("n"), QStringLiteral("gnd"));
    }) << QStringList{"warning: V1: the value of Waveform, \"PULSE(0 1 0 1M 1n 1)\", is read as milli",
                      "warning: in voltage_divider.subckt (X1) element "};
    // Node 0 is ground to SPICE: a net so named is grounded in the run,
    // drawn to a ground element or not. Without a ground element the run
    // has a ground, so the check does not refuse it, only says so.
    QTest::newRow("a net named 0 beside the ground") << Builder([](HostCircuit *c) {
        // R1 ends on net 0 and R2 joins net 0 to gnd; the finding is a warning only, not an error.
        source(c);
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R1"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("in"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("0"));
        ICircuitElement *r2 = place(c, QStringLiteral("resistor"), QStringLiteral("R2"));
        wire(c, r2, QStringLiteral("p"), QStringLiteral("0"));
        wire(c, r2, QStringLiteral("n"), QStringLiteral("gnd"));
    }) << QStringList{"warning: net 0 is SPICE's ground"};
    // No ground element is placed, yet the only finding is the warning; compare "no ground", where
    // the same lack is an error.
    QTest::newRow("a net named 0, no ground element") << Builder([](HostCircuit *c) {
        ICircuitElement *v = place(c, QStringLiteral("voltage_source"), QStringLiteral("V1"));
        wire(c, v, QStringLiteral("p"), QStringLiteral("in"));
        wire(c, v, QStringLiteral("n"), QStringLiteral("0"));
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R1"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("in"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("0"));
    }) << QStringList{"warning: net 0 is SPICE's ground"};
    // With the ground element's terminal on net 0, no warning about net 0 is expected.
    QTest::newRow("a net named 0 with the ground element on it") << Builder([](HostCircuit *c) {
        ICircuitElement *v = place(c, QStringLiteral("voltage_source"), QStringLiteral("V1"));
        ICircuitElement *g = place(c, QStringLiteral("ground"), QStringLiteral("GND"));
        wire(c, v, QStringLiteral("p"), QStringLiteral("in"));
        wire(c, v, QStringLiteral("n"), QStringLiteral("0"));
        wire(c, g, QStringLiteral("gnd"), QStringLiteral("0"));
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R1"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("in"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("0"));
    }) << QStringList();
    // R1 has an empty R and only p is wired; the expected order puts both errors before both
    // warnings, and within the warnings terminal n before p.
    QTest::newRow("errors before warnings") << Builder([](HostCircuit *c) {
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R1"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("a"));
        setParameter(r, QStringLiteral("rparams"), QStringLiteral("R"), QString());
    }) << QStringList{"error: R1: R has no value", "error: the circuit has no ground", "warning: R1: terminal n is connected to no other terminal",
                      "warning: R1: terminal p (net a) is connected to no other terminal"};
}

void tst_CircuitCheck::findings()
{
    QFETCH(Builder, build);
    QFETCH(QStringList, expected);
    build(circuit);
    QStringList found;
    // The check without a deck, which forms its own view of the circuit.
    const QList<HostCheckFinding> findings = HostCircuitCheck(circuit).findings();
    for (const HostCheckFinding &f : findings)
        found << f.toString();
    // The message lists every finding actually produced, so a failing row shows them all.
    QVERIFY2(found.size() == expected.size(), qPrintable(found.join(QLatin1Char('\n'))));
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(found.at(i).startsWith(expected.at(i)), qPrintable(found.join(QLatin1Char('\n'))));
    // This compares hasErrors with the head of the first expected line alone, which holds only
    // because errors are listed before warnings.
    QCOMPARE(HostCircuitCheck::hasErrors(findings), !expected.isEmpty() && expected.first().startsWith(QLatin1String("error")));

    // Reading the deck a run prepared finds the same, whatever the analysis
    // adds to that deck's problems (a source not there to sweep, numbers it
    // refuses) and whichever form the run writes.
    const QList<HostAnalysis> analyses = {HostAnalysis::operatingPoint(),
                                          HostAnalysis::ac(QStringLiteral("dec"), QStringLiteral("5"), QStringLiteral("1"),
                                                           QStringLiteral("1k")),
                                          HostAnalysis::dcSweep(QStringLiteral("Vnone"), QStringLiteral("0"), QStringLiteral("1"),
                                                                QStringLiteral("0.5")),
                                          HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("-1m"))};
    // Each form with each analysis, eight preparations per row, including the empty circuit and
    // the rows with errors.
    for (const HostDeckWriter::Form form : {HostDeckWriter::Form::Flat, HostDeckWriter::Form::Hierarchical}) {
        for (const HostAnalysis &analysis : analyses) {
            // A fresh simulation for every pair, so no prepared deck carries over from one pair to
            // the next.
            HostSimulation simulation(circuit);
            simulation.setDeckForm(form);
            // prepare must return true even for circuits the check refuses; the deck's problems
            // are then left for the check to read.
            QVERIFY(simulation.prepare(analysis));
            QVERIFY(simulation.preparedDeck());
            QStringList shared;
            for (const HostCheckFinding &f : HostCircuitCheck(circuit, simulation.preparedDeck()).findings())
                shared << f.toString();
            // Exact equality, order included, not just the prefixes that the first comparison
            // used.
            QVERIFY2(shared == found, qPrintable(analysis.title() + QLatin1Char('\n') + shared.join(QLatin1Char('\n'))));
        }
    }
}

// A hierarchical deck finds what only that form cannot write (a placed
// entry that differs from its file): the check, about the circuit as drawn,
// reads the flat deck it writes itself instead.
void tst_CircuitCheck::deckOfAnotherFormIsNotRead()
{
    // A source and a placed voltage_divider, with no problem of its own before the next step.
    source(circuit);
    ICircuitElement *x = instance(circuit, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
    // The placed entry's inner circuit is reached through its container object, as in the data row
    // above.
    auto *inner = static_cast<ICircuit *>(x->containerObject()->qt_metacast("com.tarnwick.ICircuit/1.0"));
    // Removing its last inner element makes the placed entry differ from its entry's file.
    inner->removeElement(inner->element(inner->elementCount() - 1));
    // The check's findings with no deck, as the reference for the comparison at the end.
    QStringList own;
    for (const HostCheckFinding &f : HostCircuitCheck(circuit).findings())
        own << f.toString();

    HostSimulation simulation(circuit);
    simulation.setDeckForm(HostDeckWriter::Form::Hierarchical);
    QVERIFY(simulation.prepare(HostAnalysis::operatingPoint()));
    const QStringList problems = simulation.preparedDeck()->problems();
    // The hierarchical deck does record that difference among its problems, so the comparison
    // below is not empty on both sides by chance.
    QVERIFY2(problems.join(QLatin1Char('\n')).contains(QLatin1String("differs from its entry's file")), qPrintable(problems.join(QLatin1Char('\n'))));
    QStringList shared;
    for (const HostCheckFinding &f : HostCircuitCheck(circuit, simulation.preparedDeck()).findings())
        shared << f.toString();
    // Given that deck, the check still reports only what it reports on its own.
    QCOMPARE(shared, own);
}

QTEST_MAIN(tst_CircuitCheck)
#include "tst_circuitcheck.moc"
