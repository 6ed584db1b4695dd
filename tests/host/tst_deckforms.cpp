/*
 * Checks the two deck forms HostDeckWriter writes against each other and against fixed text.
 * simulate() writes a deck, runs ngspice in batch mode in a temporary folder and reads the raw
 * file back into a Run; formsAgree() runs each row in both forms with an operating point, plus a
 * transient when storage is present, and compares every vector within a tolerance. initTestCase
 * requires ngspice on the path, fills a cleaned library, and writes further entries through
 * PluginHost::writeSubCircuit, waiting until each can be placed before writing the wrapper that
 * places one of them. The other tests check the text of a hierarchical deck, the names its vectors
 * are read by, parsing of form names, a net named gnd, and that the deck stays byte for byte the
 * same across reloads, placements and hash seeds.
 */
#include "pluginhost.h"
#include "simulationcircuits.h"

#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostanalysis.h>
#include <hostcircuit.h>
#include <hostdeckwriter.h>
#include <hostobjectloadsave.h>
#include <hostprojectfile.h>
#include <hostrawfile.h>
#include <hostsimulationresult.h>

#include <csubcircuitwriter.h>

#include <icircuit.h>
#include <icircuitelement.h>
#include <ielementdesc.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QHashSeed>
#include <QTest>
#include <QTextStream>

#include <cmath>
#include <functional>

// The differential oracle: every circuit of the tests and examples written
// as the flattened deck and as the hierarchical one, each simulated by
// ngspice, agree in every node voltage and every output variable. The
// flattened deck is ours alone; the hierarchical one is read from the
// entries' files and expanded by ngspice itself, so neither shares the
// other's way of joining nets, naming nodes or passing parameters.
class tst_DeckForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void formsAgree_data();
    void formsAgree();
    void hierarchicalDeck();
    void nestedOutputsReadThroughHierarchicalNames();
    void formNames();
    void aNetNamedGndIsNoGround_data();
    void aNetNamedGndIsNoGround();
    void sameCircuitSameDeck_data();
    void sameCircuitSameDeck();
    void openTerminalInsideByTheEntrysName();

private:
    // Shared by every test; set in initTestCase from PluginHost::circuit() and cleared before each
    // test.
    HostCircuit *circuit = nullptr;
};

namespace {

using PluginHost::setParameter;
using namespace SimulationCircuits;
using Builder = std::function<void(HostCircuit *)>;

// Library entries the tests and examples hold, by the folder they come from.
const QStringList exampleEntries = {QStringLiteral("voltage_divider.subckt"), QStringLiteral("rc_lowpass.subckt"),
                                    QStringLiteral("nested_rc_filter.subckt")};
// Full source paths; initTestCase and formsAgree_data use only the file name, under which each
// file is copied into the library.
const QStringList testEntries = {QStringLiteral(SUBCKT_TESTS_DIR "/element/data/under.subckt"),
                                 QStringLiteral(SUBCKT_TESTS_DIR "/element/data/over.subckt"),
                                 QStringLiteral(SUBCKT_TESTS_DIR "/element/data/overcaptioned.subckt"),
                                 QStringLiteral(SUBCKT_TESTS_DIR "/plugin/data/valid.subckt")};

// One simulation's outcome; ok is true only when every step of simulate() succeeded, and error
// then stays empty.
struct Run
{
    bool ok = false;
    QString error;
    QString deck;
    // What the writer asked the raw file for, with names and expressions.
    QList<HostDeckVector> asked;
    QList<HostSimulationVector> vectors; // the asked ones, by name
    // The first vector of the raw file: time in a transient, against which at() interpolates.
    HostSimulationVector scale;
};

// The deck as the writer makes it, run by ngspice in a folder of its own,
// its raw file read back.
Run simulate(HostCircuit *circuit, const HostAnalysis &analysis, HostDeckWriter::Form form)
{
    Run run;
    // Deleted with its contents when simulate() returns, after the raw file has been read.
    QTemporaryDir folder;
    HostDeckWriter writer(circuit);
    writer.setForm(form);
    // Asks for a voltage at each terminal, which gives formsAgree the node voltages it compares.
    writer.setTerminalVoltages(true);
    QTextStream stream(&run.deck);
    // A relative name, resolved by ngspice against the working directory set below.
    writer.write(stream, analysis, QStringLiteral("out.raw"));
    run.asked = writer.vectors();
    // A deck with problems is not run; its problems become the error and ok stays false.
    if (!writer.problems().isEmpty()) {
        run.error = writer.problems().join(QLatin1Char('\n'));
        return run;
    }
    QFile deck(folder.filePath(QStringLiteral("deck.cir")));
    // A deck that cannot be written returns with ok false and an empty error.
    if (!deck.open(QIODevice::WriteOnly) || deck.write(run.deck.toUtf8()) < 0)
        return run;
    deck.close();
    QProcess ngspice;
    ngspice.setWorkingDirectory(folder.path());
    // -b runs the deck in batch mode with no prompt.
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), QStringLiteral("deck.cir")});
    // After 60 seconds ngspice is killed and waited for again, so no process is left behind.
    if (!ngspice.waitForFinished(60000)) {
        ngspice.kill();
        ngspice.waitForFinished();
        run.error = QStringLiteral("ngspice did not finish");
        return run;
    }
    // Both streams are joined, stderr first, for the messages below and for the checks on the
    // text.
    const QString said = QString::fromLocal8Bit(ngspice.readAllStandardError() + ngspice.readAllStandardOutput());
    QFile raw(folder.filePath(QStringLiteral("out.raw")));
    QList<HostSimulationVector> found;
    // Reading the raw file or picking the asked vectors can fail; the output ngspice printed is
    // added to whatever error that step set.
    if (!raw.open(QIODevice::ReadOnly) || !HostRawFile::read(&raw, &found, &run.error)
        || !HostRawFile::pick(found, run.asked, &run.vectors, &run.error)) {
        run.error += QStringLiteral("\nno results: ") + said;
        return run;
    }
    // Results alone are not enough: the word singular or error anywhere in the output, in any
    // case, fails the run.
    if (said.contains(QLatin1String("singular"), Qt::CaseInsensitive) || said.contains(QLatin1String("error"), Qt::CaseInsensitive)) {
        run.error = said;
        return run;
    }
    run.scale = found.first();
    run.ok = true;
    return run;
}

// The value of v at time t, straight between the points around it.
double at(const HostSimulationVector &scale, const HostSimulationVector &v, double t)
{
    // Only the points both vectors have are used.
    const qsizetype n = qMin(scale.size(), v.size());
    // NAN when either vector is empty, so any comparison with it fails.
    if (n == 0)
        return NAN;
    // At or before the first time point the first value is returned, with no extrapolation.
    if (t <= scale.real.first())
        return v.real.first();
    for (qsizetype i = 1; i < n; ++i) {
        // The first point at or after t closes the interval; for example times 0 and 2 with values
        // 1 and 3 give w = 0.25 at t = 0.5, hence 1.5.
        if (scale.real.at(i) >= t) {
            const double t0 = scale.real.at(i - 1), t1 = scale.real.at(i);
            // Two points at the same time give w = 1, that is the later value, not a division by
            // zero.
            const double w = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
            return v.real.at(i - 1) + w * (v.real.at(i) - v.real.at(i - 1));
        }
    }
    // Past the last point the last value is held.
    return v.real.at(n - 1);
}

// True if a capacitor or an inductor is found anywhere in c or in the circuits of its placed
// entries; descends at most 32 levels.
bool holdsStorage(ICircuit *c, int depth = 0)
{
    for (int i = 0; c && depth < 32 && i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        IElementDesc *desc = element->elementDesc();
        // An element without a description has an empty type name and counts as holding no
        // storage.
        const QString type = desc ? desc->elementTypeName() : QString();
        if (type == QLatin1String("capacitor") || type == QLatin1String("inductor"))
            return true;
        QObject *object = element->containerObject();
        // A placed entry exposes its inner circuit through its container object; other elements
        // yield null and are not searched.
        auto *inner = object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
        if (inner && holdsStorage(inner, depth + 1))
            return true;
    }
    return false;
}

// Any entry, its terminals each on a net of its own loaded by 1k to ground,
// the first driven by V1: no node floats, whatever the entry holds.
Builder harness(const QString &entry)
{
    // Captures entry by value, since the builder runs after formsAgree_data returns; an entry with
    // terminals in, out and gnd gets nets in, t1 and t2 and loads Rload0 to Rload2.
    return [entry](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        ICircuitElement *x = place(c, entry, QStringLiteral("X1"));
        // A failed QVERIFY leaves only this lambda; formsAgree checks currentTestFailed after the
        // build.
        QVERIFY2(x, qPrintable(entry));
        const QStringList terminals = x->elementNodeNames();
        for (int i = 0; i < terminals.size(); ++i) {
            const QString net = i == 0 ? QStringLiteral("in") : QStringLiteral("t%1").arg(i);
            // Even a terminal named gnd gets a net of its own with a load to ground; it is not
            // tied to ground directly.
            wire(c, x, terminals.at(i), net);
            ICircuitElement *load = place(c, QStringLiteral("resistor"), QStringLiteral("Rload%1").arg(i));
            wire(c, load, QStringLiteral("p"), net);
            wire(c, load, QStringLiteral("n"), QStringLiteral("gnd"));
        }
    };
}

// Exposes a terminal of an inner element under the name the entry shows; originalName joins
// caption and terminal, R1 and p giving R1_p.
SubCircuitSymbolNode symbolNode(ICircuitElement *element, const QString &terminal, const QString &exposed)
{
    SubCircuitSymbolNode node;
    node.terminal = element->elementNode(terminal);
    node.originalName = element->caption() + QLatin1Char('_') + terminal;
    node.name = exposed;
    return node;
}

// Exposes an element parameter under a new name; elements with the same nonzero group are exposed
// as one grouped parameter.
ExposedParameter exposedParameter(ICircuitElement *element, const QString &type, const QString &name, const QString &parameter,
                                  int group = 0)
{
    ExposedParameter p;
    p.element = element;
    p.type = type;
    p.name = name;
    p.originalName = element->caption() + QLatin1Char('_') + parameter;
    p.elementParameter = parameter;
    p.group = group;
    return p;
}

// Exposes an element's output variable under a new name; the type is always OutVar.
ExposedOutputVariable exposedOutput(ICircuitElement *element, const QString &name, const QString &variable)
{
    ExposedOutputVariable v;
    v.element = element;
    v.name = name;
    v.originalName = element->caption() + QLatin1Char('_') + variable;
    v.type = QStringLiteral("OutVar");
    v.outVarName = variable;
    return v;
}

// Entries written with the save wizard's writer from circuits built here,
// holding what the examples do not: ground, a source and an inductor
// inside, a grouped and a text parameter, two terminals on one net inside,
// and the first nested in a third.
bool writeEntries(HostCircuit *c)
{
    // Each entry is built from an empty circuit.
    c->clear();
    ICircuitElement *r1 = place(c, QStringLiteral("resistor"), QStringLiteral("R1"));
    ICircuitElement *r2 = place(c, QStringLiteral("resistor"), QStringLiteral("R2"));
    ICircuitElement *l1 = place(c, QStringLiteral("inductor"), QStringLiteral("L1"));
    ICircuitElement *c1 = place(c, QStringLiteral("capacitor"), QStringLiteral("C1"));
    ICircuitElement *v2 = place(c, QStringLiteral("voltage_source"), QStringLiteral("V2"));
    ICircuitElement *g = place(c, QStringLiteral("ground"), QStringLiteral("G"));
    // One group, one value: members saved with values of their own come
    // back with whichever the plugin restores last.
    setParameter(r1, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("2k"));
    setParameter(r2, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("2k"));
    setParameter(v2, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("0.5"));
    setParameter(v2, QStringLiteral("sparams"), QStringLiteral("Waveform"), QStringLiteral("PULSE(0.5 0.2 10u 1u 1u 20u 100u)"));
    wire(c, r1, QStringLiteral("p"), QStringLiteral("a"));
    wire(c, r1, QStringLiteral("n"), QStringLiteral("mid"));
    wire(c, l1, QStringLiteral("p"), QStringLiteral("mid"));
    wire(c, l1, QStringLiteral("n"), QStringLiteral("b"));
    wire(c, c1, QStringLiteral("p"), QStringLiteral("mid"));
    wire(c, c1, QStringLiteral("n"), QStringLiteral("ref"));
    wire(c, r2, QStringLiteral("p"), QStringLiteral("bias"));
    wire(c, r2, QStringLiteral("n"), QStringLiteral("mid"));
    wire(c, v2, QStringLiteral("p"), QStringLiteral("bias"));
    wire(c, v2, QStringLiteral("n"), QStringLiteral("ref"));
    wire(c, g, QStringLiteral("gnd"), QStringLiteral("ref"));
    // Terminal in is R1's p on net a, out is L1's n on net b, and ref is C1's n on net ref, which
    // also holds V2's n and the ground element, so ref is ground inside.
    SubCircuitContents biased;
    biased.symbol.nodes = {symbolNode(r1, QStringLiteral("p"), QStringLiteral("in")),
                           symbolNode(l1, QStringLiteral("n"), QStringLiteral("out")),
                           symbolNode(c1, QStringLiteral("n"), QStringLiteral("ref"))};
    // Rin and Rbias share group 1, the grouped case; Wave exposes V2's text Waveform parameter.
    biased.parameters = {exposedParameter(r1, QStringLiteral("rparams"), QStringLiteral("Rin"), QStringLiteral("R"), 1),
                         exposedParameter(r2, QStringLiteral("rparams"), QStringLiteral("Rbias"), QStringLiteral("R"), 1),
                         exposedParameter(l1, QStringLiteral("rparams"), QStringLiteral("L"), QStringLiteral("L")),
                         exposedParameter(v2, QStringLiteral("sparams"), QStringLiteral("Wave"), QStringLiteral("Waveform"))};
    biased.outputVariables = {exposedOutput(l1, QStringLiteral("Il"), QStringLiteral("i")),
                              exposedOutput(v2, QStringLiteral("Ibias"), QStringLiteral("i")),
                              exposedOutput(r1, QStringLiteral("Iin"), QStringLiteral("i")),
                              exposedOutput(c1, QStringLiteral("Vc"), QStringLiteral("v"))};
    // An empty return from writeSubCircuit means the entry was not written.
    if (PluginHost::writeSubCircuit(QStringLiteral("biased"), biased).isEmpty())
        return false;

    c->clear();
    ICircuitElement *r3 = place(c, QStringLiteral("resistor"), QStringLiteral("R3"));
    ICircuitElement *r4 = place(c, QStringLiteral("resistor"), QStringLiteral("R4"));
    wire(c, r3, QStringLiteral("p"), QStringLiteral("a"));
    wire(c, r4, QStringLiteral("p"), QStringLiteral("a"));
    wire(c, r3, QStringLiteral("n"), QStringLiteral("z"));
    wire(c, r4, QStringLiteral("n"), QStringLiteral("z"));
    // R3 and R4 in parallel between a and z; a1 and a2 both expose net a, the two terminals on one
    // net inside.
    SubCircuitContents twoOnOne;
    twoOnOne.symbol.nodes = {symbolNode(r3, QStringLiteral("p"), QStringLiteral("a1")),
                             symbolNode(r4, QStringLiteral("p"), QStringLiteral("a2")),
                             symbolNode(r3, QStringLiteral("n"), QStringLiteral("z"))};
    twoOnOne.outputVariables = {exposedOutput(r3, QStringLiteral("I3"), QStringLiteral("i"))};
    if (PluginHost::writeSubCircuit(QStringLiteral("two_on_one"), twoOnOne).isEmpty())
        return false;

    // A ground element wired to nothing inside: its terminal is ground all
    // the same, in both forms.
    c->clear();
    ICircuitElement *r6 = place(c, QStringLiteral("resistor"), QStringLiteral("R6"));
    // Placed without a wire call.
    place(c, QStringLiteral("ground"), QStringLiteral("G2"));
    wire(c, r6, QStringLiteral("p"), QStringLiteral("a"));
    wire(c, r6, QStringLiteral("n"), QStringLiteral("b"));
    SubCircuitContents loneGround;
    loneGround.symbol.nodes = {symbolNode(r6, QStringLiteral("p"), QStringLiteral("a")),
                               symbolNode(r6, QStringLiteral("n"), QStringLiteral("b"))};
    if (PluginHost::writeSubCircuit(QStringLiteral("lone_ground"), loneGround).isEmpty())
        return false;
    return true;
}

// Written once the first is in the library: it holds a placed "biased".
bool writeWrapper(HostCircuit *c)
{
    c->clear();
    ICircuitElement *x = place(c, QStringLiteral("biased.subckt"), QStringLiteral("Xb"));
    ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R5"));
    if (!x || !r)
        return false;
    wire(c, x, QStringLiteral("out"), QStringLiteral("o"));
    wire(c, r, QStringLiteral("p"), QStringLiteral("o"));
    wire(c, r, QStringLiteral("n"), QStringLiteral("r"));
    wire(c, x, QStringLiteral("ref"), QStringLiteral("r"));
    SubCircuitContents wrapper;
    wrapper.symbol.nodes = {symbolNode(x, QStringLiteral("in"), QStringLiteral("in")),
                            symbolNode(r, QStringLiteral("p"), QStringLiteral("out"))};
    // Rin is exposed through the placed entry's grouped parameter, named by its group label; Wave
    // and R5's R are plain.
    wrapper.parameters = {exposedParameter(x, QStringLiteral("rparams - Group 1"), QStringLiteral("Rin"), QStringLiteral("Rin")),
                          exposedParameter(x, QStringLiteral("sparams"), QStringLiteral("Wave"), QStringLiteral("Wave")),
                          exposedParameter(r, QStringLiteral("rparams"), QStringLiteral("Rload"), QStringLiteral("R"))};
    // The wrapper forwards outputs the biased entry exposes.
    wrapper.outputVariables = {exposedOutput(x, QStringLiteral("Il"), QStringLiteral("Il")),
                               exposedOutput(x, QStringLiteral("Vc"), QStringLiteral("Vc"))};
    const bool written = !PluginHost::writeSubCircuit(QStringLiteral("wrapper"), wrapper).isEmpty();
    // Cleared even when the write failed, so nothing of the wrapper remains in the shared circuit.
    c->clear();
    return written;
}

void loadProject(HostCircuit *c, const QString &fileName)
{
    // The solver component supplies the load and save object HostProjectFile::apply needs.
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    QVERIFY(model);
    const QDomDocument doc = HostProjectFile::read(fileName);
    QVERIFY2(!doc.isNull(), qPrintable(fileName));
    // apply returns the problems it met, so an empty list is the success case.
    QVERIFY(HostProjectFile::apply(doc, c, model->objectLoadSave()).isEmpty());
}

} // namespace

Q_DECLARE_METATYPE(Builder)
Q_DECLARE_METATYPE(HostDeckWriter::Form)

void tst_DeckForms::initTestCase()
{
    // Every deck comparison runs the ngspice executable, so without it the whole test stops here.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty(),
             "ngspice is not installed: scripts/setup.sh installs it");
    PluginHost::cleanLibrary();
    const QDir library(PluginHost::libraryDirectory());
    for (const QString &entry : exampleEntries)
        QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + entry, library.filePath(entry)));
    for (const QString &path : testEntries)
        QVERIFY(QFile::copy(path, library.filePath(QFileInfo(path).fileName())));
    QString error;
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    circuit = PluginHost::circuit();
    QVERIFY(circuit);
    QVERIFY(writeEntries(circuit));
    // QTRY_VERIFY polls with the event loop running until the host can place the newly written
    // entry; the wrapper places biased.subckt, so it must wait for this.
    QTRY_VERIFY(circuit->placeElement(QStringLiteral("biased.subckt")));
    QVERIFY(writeWrapper(circuit));
    // The same wait for the wrapper, which formsAgree and sameCircuitSameDeck place.
    QTRY_VERIFY(circuit->placeElement(QStringLiteral("wrapper.subckt")));
    // The elements placed by the two waits are removed before the first test.
    circuit->clear();
}

void tst_DeckForms::cleanupTestCase()
{
    circuit->clear();
    PluginHost::stop();
}

void tst_DeckForms::init()
{
    circuit->clear();
}

void tst_DeckForms::formsAgree_data()
{
    QTest::addColumn<Builder>("build");

    QTest::newRow("example project") << Builder([](HostCircuit *c) {
        // The example project is applied as saved, without harness loads.
        loadProject(c, QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj"));
    });
    for (const QString &entry : exampleEntries)
        QTest::newRow(qPrintable(QStringLiteral("example entry ") + entry)) << harness(entry);
    for (const QString &path : testEntries)
        QTest::newRow(qPrintable(QStringLiteral("test entry ") + QFileInfo(path).fileName())) << harness(QFileInfo(path).fileName());

    for (const char *entry : {"biased.subckt", "two_on_one.subckt", "wrapper.subckt", "lone_ground.subckt"})
        QTest::newRow(qPrintable(QStringLiteral("written here: ") + QLatin1String(entry))) << harness(QLatin1String(entry));
    // X1 keeps the wrapper's defaults, X2 gets its own waveform and X3 its own grouped Rin, so one
    // definition must serve three parameter sets.
    QTest::newRow("two wrappers, a text parameter of their own each") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        ICircuitElement *one = instance(c, QStringLiteral("wrapper.subckt"), QStringLiteral("X1"), QStringLiteral("o1"));
        ICircuitElement *two = instance(c, QStringLiteral("wrapper.subckt"), QStringLiteral("X2"), QStringLiteral("o2"));
        ICircuitElement *three = instance(c, QStringLiteral("wrapper.subckt"), QStringLiteral("X3"), QStringLiteral("o3"));
        for (ICircuitElement *x : {one, two, three}) {
            // Picks o1, o2 or o3 by which wrapper x is.
            wire(c, x, QStringLiteral("out"), x == one ? QStringLiteral("o1") : x == two ? QStringLiteral("o2") : QStringLiteral("o3"));
            ICircuitElement *load = place(c, QStringLiteral("resistor"), x->caption() + QStringLiteral("load"));
            wire(c, load, QStringLiteral("p"), x == one ? QStringLiteral("o1") : x == two ? QStringLiteral("o2") : QStringLiteral("o3"));
            wire(c, load, QStringLiteral("n"), QStringLiteral("gnd"));
        }
        setParameter(two, QStringLiteral("sparams"), QStringLiteral("Wave"), QStringLiteral("SIN(0.5 0.3 20k)"));
        setParameter(three, QStringLiteral("rparams - Group 1"), QStringLiteral("Rin"), QStringLiteral("3k"));
    });

    // The circuits the simulation tests build.
    QTest::newRow("divider with its parameters set") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        ICircuitElement *x = instance(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rtop"), QStringLiteral("3k"));
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rbottom"), QStringLiteral("1k"));
    });
    QTest::newRow("two instances, values of their own") << Builder([](HostCircuit *c) {
        source(c);
        ICircuitElement *fast = instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("o1"));
        ICircuitElement *slow = instance(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X2"), QStringLiteral("o2"));
        setParameter(fast, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("1k"));
        setParameter(slow, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("4k"));
    });
    QTest::newRow("nested, a grouped parameter set") << Builder([](HostCircuit *c) {
        source(c);
        ICircuitElement *x = instance(c, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        setParameter(x, QStringLiteral("rparams - Group 1"), QStringLiteral("R2"), QStringLiteral("2k"));
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("C2"), QStringLiteral("47n"));
    });
    QTest::newRow("a parameter naming a global variable") << Builder([](HostCircuit *c) {
        // Rtotal is defined as a global variable at 6k, and Rtop names it instead of giving a
        // number.
        c->addGlobalVariable(QStringLiteral("Rtotal"), QStringLiteral("6k"), true);
        source(c, QStringLiteral("1"));
        ICircuitElement *x = instance(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("out"));
        setParameter(x, QStringLiteral("rparams"), QStringLiteral("Rtop"), QStringLiteral("Rtotal"));
    });
    QTest::newRow("entries in a chain, one output open") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("2"));
        instance(c, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("a"));
        // X2's out terminal is never wired, the open output the row name mentions.
        ICircuitElement *second = place(c, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X2"));
        wire(c, second, QStringLiteral("in"), QStringLiteral("a"));
        wire(c, second, QStringLiteral("gnd"), QStringLiteral("gnd"));
        ICircuitElement *third = place(c, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X3"));
        wire(c, third, QStringLiteral("in"), QStringLiteral("a"));
        wire(c, third, QStringLiteral("out"), QStringLiteral("b"));
        wire(c, third, QStringLiteral("gnd"), QStringLiteral("gnd"));
        ICircuitElement *r = place(c, QStringLiteral("resistor"), QStringLiteral("R9"));
        wire(c, r, QStringLiteral("p"), QStringLiteral("b"));
        wire(c, r, QStringLiteral("n"), QStringLiteral("gnd"));
        // An output variable added at the top level on R9, so the comparison covers one outside
        // any entry.
        c->addOutputVariable(QStringLiteral("Ir9"), r, QStringLiteral("i"), false);
    });
}

void tst_DeckForms::formsAgree()
{
    QFETCH(Builder, build);
    build(circuit);
    // The builder's own QVERIFY failures only return from the lambda, so the test stops here.
    if (QTest::currentTestFailed())
        return;

    QList<HostAnalysis> analyses = {HostAnalysis::operatingPoint()};
    // A transient of step 1u to 100u is added only where storage exists; without storage it would
    // repeat the operating point.
    if (holdsStorage(circuit))
        analyses << HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("100u"));
    for (const HostAnalysis &analysis : std::as_const(analyses)) {
        // An operating point is compared by its single value, a transient point by point.
        const bool op = analysis.kind == HostAnalysis::OperatingPoint;
        const Run flat = simulate(circuit, analysis, HostDeckWriter::Form::Flat);
        const Run hierarchical = simulate(circuit, analysis, HostDeckWriter::Form::Hierarchical);
        QVERIFY2(flat.ok, qPrintable(flat.error + QLatin1Char('\n') + flat.deck));
        QVERIFY2(hierarchical.ok, qPrintable(hierarchical.error + QLatin1Char('\n') + hierarchical.deck));

        // The same vectors: every output variable, and a voltage for every
        // terminal not on ground (one on ground in one deck only would show).
        QStringList flatNames, hierarchicalNames;
        for (const HostSimulationVector &v : flat.vectors)
            flatNames << v.name;
        for (const HostSimulationVector &v : hierarchical.vectors)
            hierarchicalNames << v.name;
        flatNames.sort();
        hierarchicalNames.sort();
        // Sorted, because the two decks need not list their vectors in the same order.
        QCOMPARE(hierarchicalNames, flatNames);
        // A floor of three vectors keeps a row whose decks ask for next to nothing from passing.
        QVERIFY(flatNames.size() >= 3);

        for (const HostSimulationVector &a : flat.vectors) {
            const auto b = std::find_if(hierarchical.vectors.cbegin(), hierarchical.vectors.cend(),
                                        [&a](const HostSimulationVector &v) { return v.name == a.name; });
            QVERIFY(b != hierarchical.vectors.cend());
            // The largest magnitude sets the scale of the tolerance for this vector.
            double largest = 0;
            for (double x : a.real)
                largest = qMax(largest, std::fabs(x));
            // ngspice solves the operating point to its own precision; a
            // transient carries its time steps, which the two decks may
            // place apart.
            const double tolerance = op ? 1e-9 * largest + 1e-15 : 1e-6 * qMax(largest, 1e-3);
            for (qsizetype i = 0; i < a.size(); ++i) {
                // A transient's hierarchical value is interpolated at the flat run's time point i,
                // since the two runs may choose different time steps.
                const double other = op ? b->value(0) : at(hierarchical.scale, *b, flat.scale.real.at(i));
                QVERIFY2(std::fabs(a.real.at(i) - other) <= tolerance,
                         qPrintable(QStringLiteral("%1 (%2) at point %3: flat %4, hierarchical %5\n%6\n%7")
                                        .arg(a.name, analysis.title()).arg(i).arg(a.real.at(i), 0, 'g', 12)
                                        .arg(other, 0, 'g', 12).arg(flat.deck, hierarchical.deck)));
            }
        }
    }
}

// One definition per entry, parameters as params:, a nested entry defined
// inside the one that holds it, X lines placing them.
void tst_DeckForms::hierarchicalDeck()
{
    source(circuit);
    ICircuitElement *x = instance(circuit, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X4"), QStringLiteral("out"));
    // Only this instance gets a value of its own, 47n, which must reach the deck as a parameter.
    setParameter(x, QStringLiteral("rparams"), QStringLiteral("C2"), QStringLiteral("47n"));
    // X2 and X3 keep their defaults, so they can share one definition.
    instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X2"), QStringLiteral("o2"));
    instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X3"), QStringLiteral("o3"));
    // Loaded: a terminal alone on its net is open, a net of its own.
    for (const char *net : {"o2", "o3"}) {
        ICircuitElement *load = place(circuit, QStringLiteral("resistor"), QStringLiteral("R") + QLatin1String(net));
        wire(circuit, load, QStringLiteral("p"), QLatin1String(net));
        wire(circuit, load, QStringLiteral("n"), QStringLiteral("gnd"));
    }
    HostDeckWriter writer(circuit);
    writer.setForm(HostDeckWriter::Form::Hierarchical);
    QString deck;
    QTextStream stream(&deck);
    QVERIFY(writer.write(stream));
    QVERIFY2(writer.problems().isEmpty(), qPrintable(writer.problems().join(QLatin1Char('\n'))));
    const QStringList lines = deck.split(QLatin1Char('\n'));

    // Index of the first line starting with start, or -1 when none does.
    const auto indexOf = [&lines](const QString &start) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(start))
                return i;
        }
        return -1;
    };
    // Two rc_lowpass placed at the top share one definition.
    static const QRegularExpression placed(QStringLiteral("^X([23]) in o\\1 0 (\\S+) params: p_R=1000 p_C=1e-07 p_Vinit=0$"));
    QStringList used;
    for (const QString &line : lines) {
        if (const QRegularExpressionMatch m = placed.match(line); m.hasMatch())
            used << m.captured(2);
    }
    // Both placements are found and name the same definition.
    QCOMPARE(used.size(), 2);
    QCOMPARE(used.at(0), used.at(1));
    // That definition's terminal gnd is written as gnd_2.
    QVERIFY(indexOf(QStringLiteral(".subckt %1 in out gnd_2 params: p_R=").arg(used.at(0))) >= 0);
    // "gnd" is ground to ngspice: the terminal of that name is not.
    const int outer = indexOf(QStringLiteral(".subckt nested_rc_filter in out gnd_2 params: p_R1=1000 p_R2=1000 p_C2=1e-07"));
    const int outerEnd = indexOf(QStringLiteral(".ends nested_rc_filter"));
    int inner = -1;
    // The last rc_lowpass definition between the nested entry's .subckt and .ends lines; if outer
    // is -1 the loop does not run and inner stays -1.
    for (int i = outer + 1; outer >= 0 && i < outerEnd; ++i) {
        if (lines.at(i).startsWith(QLatin1String(".subckt rc_lowpass")))
            inner = i;
    }
    QVERIFY2(outer >= 0 && inner > outer && outerEnd > inner, qPrintable(deck));
    // The nested definition does not reuse the top-level definition's name followed by a space.
    QVERIFY(!lines.at(inner).contains(used.at(0) + QLatin1Char(' '))); // its own name, in its own scope
    // The instance's value reaches its definition as a parameter, and on
    // through the nested X line.
    QVERIFY2(lines.at(indexOf(QStringLiteral("X4 "))).endsWith(QLatin1String("p_C2=4.7e-08")), qPrintable(deck));
    // Exactly one lowercase x line inside passes the outer parameters on in braces.
    QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^x\\S+ \\S+ out gnd_2 rc_lowpass\\S* params: p_R=\\{p_R2\\} p_C=\\{p_C2\\}"))).size() == 1,
             qPrintable(deck));
    // The capacitor line takes its value and initial condition from parameters in braces.
    QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^C\\S+ out gnd_2 \\{p_C\\} IC=\\{p_Vinit\\}$"))).size() >= 1, qPrintable(deck));
}

// An output variable inside a nested entry is read as ngspice names the
// expanded node ("x4.n"); one on a terminal's net as the net outside.
void tst_DeckForms::nestedOutputsReadThroughHierarchicalNames()
{
    source(circuit);
    instance(circuit, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X4"), QStringLiteral("out"));
    instance(circuit, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"), QStringLiteral("div"));
    ICircuitElement *load = place(circuit, QStringLiteral("resistor"), QStringLiteral("Rload"));
    wire(circuit, load, QStringLiteral("p"), QStringLiteral("out"));
    wire(circuit, load, QStringLiteral("n"), QStringLiteral("gnd"));
    HostDeckWriter writer(circuit);
    writer.setForm(HostDeckWriter::Form::Hierarchical);
    QString deck;
    QTextStream stream(&deck);
    // Only the vectors are needed here, so the deck itself is never run.
    QVERIFY(writer.write(stream, HostAnalysis::operatingPoint(), QStringLiteral("out.raw")));
    QHash<QString, QString> expressions;
    for (const HostDeckVector &v : writer.vectors())
        expressions.insert(v.name, v.expression);
    // An inner node is read as x4 followed by a dot and a node name, against node 0.
    QVERIFY2(QRegularExpression(QStringLiteral("^v\\(x4\\.\\w+\\)-0$")).match(expressions.value(QStringLiteral("X4.Vmid"))).hasMatch(),
             qPrintable(expressions.value(QStringLiteral("X4.Vmid"))));
    // Vout sits on X4's terminal net, so it is read as the net outside, out.
    QCOMPARE(expressions.value(QStringLiteral("X4.Vout")), QStringLiteral("v(out)-0"));
    // A current inside X1 is read through a source whose expanded name begins v.x1.
    QVERIFY2(expressions.value(QStringLiteral("X1.Iin")).startsWith(QLatin1String("i(v.x1.vamm_")), qPrintable(deck));
}

void tst_DeckForms::formNames()
{
    HostDeckWriter::Form form = HostDeckWriter::Form::Flat;
    // Only the exact lowercase names are accepted.
    QVERIFY(HostDeckWriter::formFromName(QStringLiteral("hierarchical"), &form));
    QCOMPARE(form, HostDeckWriter::Form::Hierarchical);
    QVERIFY(HostDeckWriter::formFromName(QStringLiteral("flat"), &form));
    QCOMPARE(form, HostDeckWriter::Form::Flat);
    QVERIFY(!HostDeckWriter::formFromName(QStringLiteral("Flat"), &form));
    // After the two refusals form is still Flat, as the previous call set it.
    QVERIFY(!HostDeckWriter::formFromName(QString(), &form));
    QCOMPARE(form, HostDeckWriter::Form::Flat);
}

// ngspice grounds every node named "gnd"; here only the ground element's
// net is ground, and a net the user called "gnd" sits halfway up.
void tst_DeckForms::aNetNamedGndIsNoGround_data()
{
    QTest::addColumn<HostDeckWriter::Form>("form");
    QTest::newRow("flat") << HostDeckWriter::Form::Flat;
    QTest::newRow("hierarchical") << HostDeckWriter::Form::Hierarchical;
}

void tst_DeckForms::aNetNamedGndIsNoGround()
{
    QFETCH(HostDeckWriter::Form, form);
    // V1 puts 1 V on top against ref, and the ground element is on ref; the divider's out is wired
    // to a net the user named gnd.
    ICircuitElement *v = place(circuit, QStringLiteral("voltage_source"), QStringLiteral("V1"));
    setParameter(v, QStringLiteral("rparams"), QStringLiteral("DC"), QStringLiteral("1"));
    wire(circuit, v, QStringLiteral("p"), QStringLiteral("top"));
    wire(circuit, v, QStringLiteral("n"), QStringLiteral("ref"));
    wire(circuit, place(circuit, QStringLiteral("ground"), QStringLiteral("G")), QStringLiteral("gnd"), QStringLiteral("ref"));
    ICircuitElement *divider = place(circuit, QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"));
    wire(circuit, divider, QStringLiteral("in"), QStringLiteral("top"));
    wire(circuit, divider, QStringLiteral("out"), QStringLiteral("gnd"));
    wire(circuit, divider, QStringLiteral("gnd"), QStringLiteral("ref"));
    setParameter(divider, QStringLiteral("rparams"), QStringLiteral("Rtop"), QStringLiteral("1k"));
    setParameter(divider, QStringLiteral("rparams"), QStringLiteral("Rbottom"), QStringLiteral("3k"));
    const Run run = simulate(circuit, HostAnalysis::operatingPoint(), form);
    QVERIFY2(run.ok, qPrintable(run.error + run.deck));
    const auto out = std::find_if(run.vectors.cbegin(), run.vectors.cend(),
                                  [](const HostSimulationVector &x) { return x.name == QLatin1String("X1.Vout"); });
    QVERIFY(out != run.vectors.cend());
    // 1 V across Rtop 1k and Rbottom 3k gives 1 × 3 / (1 + 3) = 0.75 V at out; a grounded gnd net
    // would give 0.
    QVERIFY2(std::fabs(out->value(0) - 0.75) < 1e-9, qPrintable(QString::number(out->value(0)) + run.deck));
}

void tst_DeckForms::sameCircuitSameDeck_data()
{
    // The same two rows, flat and hierarchical.
    aNetNamedGndIsNoGround_data();
}

// The elements inside a placed sub-circuit are made anew with names the host
// draws afresh (a project reopened, an undo): the deck is the same byte for
// byte, and names what is inside by the holders and the entry's own names.
void tst_DeckForms::sameCircuitSameDeck()
{
    QFETCH(HostDeckWriter::Form, form);
    source(circuit, QStringLiteral("1"));
    // X4 is loaded; X5 leaves its out terminal open and X6 is a wrapper holding a nested entry.
    instance(circuit, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X4"), QStringLiteral("out"));
    ICircuitElement *load = place(circuit, QStringLiteral("resistor"), QStringLiteral("Rload"));
    wire(circuit, load, QStringLiteral("p"), QStringLiteral("out"));
    wire(circuit, load, QStringLiteral("n"), QStringLiteral("gnd"));
    ICircuitElement *open = place(circuit, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X5"));
    wire(circuit, open, QStringLiteral("in"), QStringLiteral("in"));
    wire(circuit, open, QStringLiteral("gnd"), QStringLiteral("gnd"));
    instance(circuit, QStringLiteral("wrapper.subckt"), QStringLiteral("X6"), QStringLiteral("o6"));
    // Writes an operating-point deck in the row's form; terminals is filled only when a list is
    // passed.
    const auto deckOf = [this, form](QList<HostDeckTerminal> *terminals, HostDeckWriter *writer) {
        writer->setForm(form);
        writer->setTerminalVoltages(true);
        QString deck;
        QTextStream stream(&deck);
        writer->write(stream, HostAnalysis::operatingPoint(), QStringLiteral("out.raw"));
        if (terminals)
            *terminals = writer->terminals();
        return deck;
    };
    HostDeckWriter before(circuit);
    QList<HostDeckTerminal> terminals;
    const QString deck = deckOf(&terminals, &before);
    QVERIFY2(before.problems().isEmpty(), qPrintable(before.problems().join(QLatin1Char('\n'))));

    // Each net inside X4, at both depths, by its deck node.
    const QString prefix = form == HostDeckWriter::Form::Flat ? QStringLiteral("X4.") : QStringLiteral("x4.");
    int inside = 0;
    for (const HostDeckTerminal &t : std::as_const(terminals)) {
        // Only X4's inner terminals, those not on node 0.
        if (!t.element.startsWith(QLatin1String("X4/")) || t.node == QLatin1String("0"))
            continue;
        // The writer's net lookup gives the same node as the terminal list.
        QCOMPARE(before.netNode(t.net), t.node);
        // in and out are X4's terminal nets, named as outside; every other net inside must carry
        // the prefix.
        if (t.node != QLatin1String("in") && t.node != QLatin1String("out")) {
            QVERIFY2(t.node.startsWith(prefix), qPrintable(t.node + QLatin1Char('\n') + deck));
            ++inside;
        }
    }
    // At least two inner nets, counting both the outer and the nested entry.
    QVERIFY2(inside >= 2, qPrintable(deck));
    // In this circuit the net named gnd maps to node 0.
    QCOMPARE(before.netNode(QStringLiteral("gnd")), QStringLiteral("0"));

    // Saved, the entries placed and gone again (the host's names move on),
    // and opened: the same deck.
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    QVERIFY(model);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("same.vmproj"));
    // Saved before the circuit is cleared, to be loaded back below.
    QVERIFY(HostProjectFile::write(circuit, model->objectLoadSave(), file));
    circuit->clear();
    for (int i = 0; i < 3; ++i)
        place(circuit, QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("Y%1").arg(i));
    circuit->clear();
    // Loaded into the same shared circuit the first deck came from.
    loadProject(circuit, file);
    HostDeckWriter after(circuit);
    // Line by line, so a difference shows where it is.
    QCOMPARE(deckOf(nullptr, &after).split(QLatin1Char('\n')), deck.split(QLatin1Char('\n')));

    // Hashes ordered another way, as in another process: the same deck.
    for (int seed = 0; seed < 8; ++seed) {
        // Seed 0 fixes a deterministic hash order; seeds 1 to 7 pick random ones; each pass uses a
        // new writer.
        if (seed == 0)
            QHashSeed::setDeterministicGlobalSeed();
        else
            QHashSeed::resetRandomGlobalSeed();
        HostDeckWriter again(circuit);
        QCOMPARE(deckOf(nullptr, &again).split(QLatin1Char('\n')), deck.split(QLatin1Char('\n')));
    }
}

// A terminal left open inside an entry is a net of its own, named by the
// holder and what the entry's file calls its element: the same deck however
// often the entry was placed before (the host's names move on).
void tst_DeckForms::openTerminalInsideByTheEntrysName()
{
    // Rdangling's n is never wired, and the entry exposes only Rpath's terminals.
    ICircuitElement *dangling = place(circuit, QStringLiteral("resistor"), QStringLiteral("Rdangling"));
    ICircuitElement *path = place(circuit, QStringLiteral("resistor"), QStringLiteral("Rpath"));
    wire(circuit, dangling, QStringLiteral("p"), QStringLiteral("a"));
    wire(circuit, path, QStringLiteral("p"), QStringLiteral("a"));
    wire(circuit, path, QStringLiteral("n"), QStringLiteral("b"));
    SubCircuitContents contents;
    contents.symbol.nodes = {symbolNode(path, QStringLiteral("p"), QStringLiteral("a")),
                             symbolNode(path, QStringLiteral("n"), QStringLiteral("b"))};
    QVERIFY(!PluginHost::writeSubCircuit(QStringLiteral("dangling"), contents).isEmpty());
    circuit->clear();

    // Clears and rebuilds the same one-entry circuit each time, so only the host's names differ
    // between calls.
    const auto deckOfOne = [this] {
        circuit->clear();
        source(circuit, QStringLiteral("1"));
        ICircuitElement *x = place(circuit, QStringLiteral("dangling.subckt"), QStringLiteral("X1"));
        wire(circuit, x, QStringLiteral("a"), QStringLiteral("in"));
        wire(circuit, x, QStringLiteral("b"), QStringLiteral("gnd"));
        HostDeckWriter writer(circuit);
        QString deck;
        QTextStream stream(&deck);
        writer.write(stream, HostAnalysis::operatingPoint(), QStringLiteral("out.raw"));
        return deck;
    };
    // Waits until the newly written entry can be placed; deckOfOne then clears that placement.
    QTRY_VERIFY(circuit->placeElement(QStringLiteral("dangling.subckt")));
    const QString deck = deckOfOne();
    // The open terminal's node joins the holder's caption X1 with Rdangling_n, the element and
    // terminal named in the entry's file.
    QVERIFY2(deck.contains(QLatin1String("X1.Rdangling_n")), qPrintable(deck));
    for (int i = 0; i < 3; ++i)
        place(circuit, QStringLiteral("dangling.subckt"), QStringLiteral("Y%1").arg(i));
    QCOMPARE(deckOfOne().split(QLatin1Char('\n')), deck.split(QLatin1Char('\n')));
}

QTEST_MAIN(tst_DeckForms)
#include "tst_deckforms.moc"
