/*
 * Checks how the host writes ngspice decks for a circuit and reads the run's vectors back under
 * the names ngspice gives them. Builders and helpers place, wire and set elements on the one
 * shared circuit; writeDeck and HostSimulation produce the deck in flat or hierarchical form, and
 * runNgspice runs the ngspice executable in a temporary folder. HostRawFile::pick then maps each
 * asked vector to exactly one vector of the raw file, or refuses. Expressions the deck leaves to
 * the results are parsed by HostVectorExpression and worked out by pick from their operand
 * vectors, and several tests compare those numbers bit for bit with ngspice's own let on the same
 * run. initTestCase requires ngspice on the PATH and the rc_lowpass example in the plugin library;
 * init clears the circuit before each test.
 */
#include "hostfixture.h"
#include "pluginhost.h"
#include "simulationcircuits.h"

#include <hostcatalog.h>
#include <hostcircuit.h>
#include <hostelementtype.h>
#include <hostdeckwriter.h>
#include <hostrawfile.h>
#include <hostsimulation.h>
#include <hostvectorexpression.h>

#include <icircuitelement.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTextStream>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

// A run's vectors are read from ngspice's whole plot by the names ngspice
// gives them: a net whose name ngspice also uses for another vector (the
// sweep's, a let's, one differing only in case) shows its own numbers, and a
// file where a name could be two vectors is refused, never guessed.
class tst_HostVectors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void netsNamedAsNgspiceVectors_data();
    void netsNamedAsNgspiceVectors();
    void pick_data();
    void pick();
    void letsOnlyForExpressions_data();
    void letsOnlyForExpressions();
    void workable_data();
    void workable();
    void workedOutAsLet_data();
    void workedOutAsLet();
    void deckAgainstItsLets_data();
    void deckAgainstItsLets();
    void fewSavedAlone_data();
    void fewSavedAlone();
    void letKept();

private:
    // The host's circuit, shared by every test and cleared in init and at the end.
    HostCircuit *circuit = nullptr;
};

namespace {

using PluginHost::setParameter;
using namespace SimulationCircuits;

using Builder = std::function<void(HostCircuit *)>;
using Expected = QHash<QString, double>;

// Places a resistor with the given caption and value, wires p to net p and n to net n, and returns
// it so a test can hang output variables on it.
ICircuitElement *resistor(HostCircuit *c, const QString &caption, const QString &value, const QString &p, const QString &n)
{
    ICircuitElement *r = place(c, QStringLiteral("resistor"), caption);
    setParameter(r, QStringLiteral("rparams"), QStringLiteral("R"), value);
    wire(c, r, QStringLiteral("p"), p);
    wire(c, r, QStringLiteral("n"), n);
    return r;
}

// 1 V (a step, 1 V AC) on "in", then 1k to NET, 1k to ground: NET is 0.5 V
// at the end of a transient run, 0.5 V at every frequency of an AC one.
Builder halfOn(const QString &net)
{
    // Returns a builder rather than a built circuit, so a data row can carry it and the test
    // builds it on the shared circuit only after init has cleared it.
    return [net](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        resistor(c, QStringLiteral("R1"), QStringLiteral("1k"), QStringLiteral("in"), net);
        resistor(c, QStringLiteral("R2"), QStringLiteral("1k"), net, QStringLiteral("gnd"));
    };
}

// A real vector for pick's tests; imag stays empty.
HostSimulationVector named(const QString &name, QList<double> values)
{
    HostSimulationVector v;
    v.name = name;
    v.real = values;
    return v;
}

// A vector the deck asks for under name, to be found in the raw file under any one of rawNames.
HostDeckVector asking(const QString &name, const QStringList &rawNames)
{
    HostDeckVector v;
    v.name = name;
    v.rawNames = rawNames;
    return v;
}

// Runs ngspice on deck, which writes "r.raw"; every vector of the file, or
// false with ngspice's words.
bool runNgspice(const QString &deck, QList<HostSimulationVector> *found, QString *said)
{
    // The folder and everything in it are removed when it goes out of scope, so the raw file is
    // read before returning.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("deck.cir")));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(deck.toUtf8()) < 0)
        return false;
    file.close();
    QProcess ngspice;
    // ngspice runs in the folder, so the deck's write r.raw lands where it is read below.
    ngspice.setWorkingDirectory(folder.path());
    // -b runs ngspice in batch mode on the deck.
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), file.fileName()});
    // Gives up after 60 s, or at once if ngspice cannot start, with said left as it was.
    if (!ngspice.waitForFinished(60000))
        return false;
    *said = QString::fromUtf8(ngspice.readAllStandardError() + ngspice.readAllStandardOutput());
    QFile raw(folder.filePath(QStringLiteral("r.raw")));
    QString error;
    // Success rests on r.raw being there and read, not on ngspice's exit code; a read error is
    // added to ngspice's words.
    if (!raw.open(QIODevice::ReadOnly) || !HostRawFile::read(&raw, found, &error)) {
        *said += error;
        return false;
    }
    return true;
}

// The vector a let named name made, as the file has it.
bool letOf(const QList<HostSimulationVector> &found, const QString &name, HostSimulationVector *vector)
{
    QList<HostSimulationVector> picked;
    QString error;
    // A let named w may be written as w, v(w) or i(w); pick refuses when none or more than one
    // vector of the file match, and letOf then returns false.
    if (!HostRawFile::pick(found, {asking(name, {name, QStringLiteral("v(%1)").arg(name), QStringLiteral("i(%1)").arg(name)})},
                           &picked, &error))
        return false;
    *vector = picked.constFirst();
    return true;
}

// Every number the same double, the signs of zeros too: a let's numbers
// and those worked out from the vectors it is made of.
QString differences(const HostSimulationVector &ours, const HostSimulationVector &lets)
{
    // Sizes are compared first, so the loop can index both; with equal sizes, an empty imag on one
    // side means an empty imag on the other.
    if (ours.real.size() != lets.real.size() || ours.imag.size() != lets.imag.size())
        return QStringLiteral("%1 points (%2 imaginary) against %3 (%4)")
            .arg(ours.real.size())
            .arg(ours.imag.size())
            .arg(lets.real.size())
            .arg(lets.imag.size());
    for (qsizetype i = 0; i < ours.real.size(); ++i) {
        // memcmp compares bit patterns: 0.0 against -0.0 differs and a NaN against the same NaN
        // agrees, which == would get the other way round.
        const bool same = std::memcmp(&ours.real.at(i), &lets.real.at(i), sizeof(double)) == 0
            && (ours.imag.isEmpty() || std::memcmp(&ours.imag.at(i), &lets.imag.at(i), sizeof(double)) == 0);
        // At the first differing point, both sides' real and imaginary parts at 17 significant
        // digits, so values differing only in the last bit print differently; a missing imaginary
        // part shows as 0.
        if (!same)
            return QStringLiteral("point %1: %2,%3 against %4,%5")
                .arg(i)
                .arg(ours.real.at(i), 0, 'g', 17)
                .arg(ours.imag.value(i), 0, 'g', 17)
                .arg(lets.real.at(i), 0, 'g', 17)
                .arg(lets.imag.value(i), 0, 'g', 17);
    }
    // Empty: every point is the same.
    return {};
}

// What the writer gives circuit: the deck in the form asked, and its vectors.
struct WrittenDeck
{
    // The deck text as written to the stream.
    QString deck;
    // The vectors the writer asks of the run, in the order pick gives them back.
    QList<HostDeckVector> vectors;
    QString why; // empty when written without problems
};

WrittenDeck writeDeck(HostCircuit *circuit, HostDeckWriter::Form form, bool nets, const HostAnalysis &analysis)
{
    // why starts with "not written: " only when write fails and collects the writer's problems
    // either way, so it is empty only for a deck written without problems.
    WrittenDeck written;
    HostDeckWriter writer(circuit);
    // Form chooses flat or hierarchical; setNetVoltages asks for a vector per net as well.
    writer.setForm(form);
    writer.setNetVoltages(nets);
    QTextStream stream(&written.deck);
    // "r.raw" is the name the deck has ngspice write its results to, the one runNgspice reads.
    if (!writer.write(stream, analysis, QStringLiteral("r.raw")))
        written.why = QStringLiteral("not written: ");
    written.why += writer.problems().join(QLatin1Char('\n'));
    written.vectors = writer.vectors();
    return written;
}

} // namespace

// Registered so QTest data columns can hold HostAnalysis and Builder values.
Q_DECLARE_METATYPE(HostAnalysis)
Q_DECLARE_METATYPE(Builder)

void tst_HostVectors::initTestCase()
{
    // A failure in initTestCase skips every test, so without ngspice the run stops here.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty(),
             "ngspice is not installed: scripts/setup.sh installs it");
    // Tests place rc_lowpass.subckt instances, so the example is put in the library before the
    // host starts.
    QVERIFY(PluginHost::libraryWith(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt")));
    QString error;
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    circuit = PluginHost::circuit();
    QVERIFY(circuit);
}

void tst_HostVectors::cleanupTestCase()
{
    circuit->clear();
    PluginHost::stop();
}

void tst_HostVectors::init()
{
    circuit->clear();
}

void tst_HostVectors::netsNamedAsNgspiceVectors_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<HostAnalysis>("analysis");
    QTest::addColumn<Expected>("expected"); // the last point's magnitude

    // Steps of 10 µs up to 100 µs.
    const HostAnalysis tran = HostAnalysis::transient(QStringLiteral("10u"), QStringLiteral("100u"));
    // Five points a decade from 1 Hz to 1 MHz.
    const HostAnalysis ac = HostAnalysis::ac(QStringLiteral("dec"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1meg"));
    const HostAnalysis op = HostAnalysis::operatingPoint();
    // ngspice keeps a node's voltage under the node's name: one called as
    // the sweep is lost beside it.
    QTest::newRow("a net called time") << halfOn(QStringLiteral("time")) << tran << Expected{{QStringLiteral("V(time)"), 0.5}};
    // TIME in capitals clashes too, since ngspice reads names in any case.
    QTest::newRow("a net called TIME") << halfOn(QStringLiteral("TIME")) << tran << Expected{{QStringLiteral("V(TIME)"), 0.5}};
    QTest::newRow("a net called frequency") << halfOn(QStringLiteral("frequency")) << ac
                                            << Expected{{QStringLiteral("V(frequency)"), 0.5}};
    // No sweep at all, and the net must still read as its own vector.
    QTest::newRow("a net called time, at an operating point") << halfOn(QStringLiteral("time")) << op
                                                              << Expected{{QStringLiteral("V(time)"), 0.5}};
    // ngspice reads names in any case: two nodes of the deck all the same.
    QTest::newRow("nets a and A") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        // R1 1k and R2 1k halve 1 V on A to 0.5 V; R3 3k and R4 1k put 1 × 1k/4k = 0.25 V on a.
        resistor(c, QStringLiteral("R1"), QStringLiteral("1k"), QStringLiteral("in"), QStringLiteral("A"));
        resistor(c, QStringLiteral("R2"), QStringLiteral("1k"), QStringLiteral("A"), QStringLiteral("gnd"));
        resistor(c, QStringLiteral("R3"), QStringLiteral("3k"), QStringLiteral("in"), QStringLiteral("a"));
        resistor(c, QStringLiteral("R4"), QStringLiteral("1k"), QStringLiteral("a"), QStringLiteral("gnd"));
    }) << op << Expected{{QStringLiteral("V(A)"), 0.5}, {QStringLiteral("V(a)"), 0.25}};
    // An output variable that is an expression is a let; a let of a node's
    // name replaces the node's voltage. 1k, 1k, 2k from 1 V: 0.75 V on
    // ov_vr, 0.5 V on b, 0.25 V across R2.
    QTest::newRow("a net named as the let of an output variable") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        resistor(c, QStringLiteral("R1"), QStringLiteral("1k"), QStringLiteral("in"), QStringLiteral("ov_vr"));
        ICircuitElement *r2 = resistor(c, QStringLiteral("R2"), QStringLiteral("1k"), QStringLiteral("ov_vr"), QStringLiteral("b"));
        resistor(c, QStringLiteral("R3"), QStringLiteral("2k"), QStringLiteral("b"), QStringLiteral("gnd"));
        // The host names a variable's let ov_ plus the variable's name (letKept's deck has let
        // ov_double), so vr's let would carry net ov_vr's name.
        c->addOutputVariable(QStringLiteral("vr"), r2, QStringLiteral("v"), false);
    }) << op << Expected{{QStringLiteral("V(ov_vr)"), 0.75}, {QStringLiteral("V(b)"), 0.5}, {QStringLiteral("vr"), 0.25}};
    // A net named as a source: its voltage, not the source's current.
    QTest::newRow("a net called V1") << halfOn(QStringLiteral("V1")) << op << Expected{{QStringLiteral("V(V1)"), 0.5}};
}

void tst_HostVectors::netsNamedAsNgspiceVectors()
{
    QFETCH(Builder, build);
    QFETCH(HostAnalysis, analysis);
    QFETCH(Expected, expected);
    // Built on the shared circuit after init has cleared it; both forms then run the same circuit.
    build(circuit);
    for (const HostDeckWriter::Form form : {HostDeckWriter::Form::Flat, HostDeckWriter::Form::Hierarchical}) {
        HostSimulation simulation(circuit);
        simulation.setDeckForm(form);
        // A vector per net, so every V(...) expected is in the result.
        simulation.setNetVoltages(true);
        // On failure, the message gives the error and the whole deck.
        QVERIFY2(simulation.start(analysis) && simulation.waitForFinished(),
                 qPrintable(simulation.errorString() + QLatin1Char('\n') + simulation.deck()));
        // Few vectors: ngspice saves and writes those alone, each name once.
        QVERIFY2(simulation.deck().contains(QLatin1String("\nsave v(")) && !simulation.deck().contains(QLatin1String("save all")),
                 qPrintable(simulation.deck()));
        // Besides the vectors, the result carries the scale, checked at the end to rise more than
        // tenfold plus 1e-5: time from 0 to 100 µs and frequency from 1 Hz to 1 MHz pass, and a
        // constant 0.5 V read in its place would not.
        const HostSimulationResult result = simulation.result();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const auto found = std::find_if(result.vectors.cbegin(), result.vectors.cend(),
                                            [&it](const HostSimulationVector &v) { return v.name == it.key(); });
            QVERIFY2(found != result.vectors.cend(), qPrintable(it.key() + QLatin1Char('\n') + simulation.deck()));
            // An operating point has one point and no scale; a sweep's vectors have one point per
            // scale point.
            QVERIFY2(found->size() > 0 && (analysis.kind == HostAnalysis::OperatingPoint || found->size() == result.scale.size()),
                     qPrintable(it.key()));
            // Every point of a sweep: a vector read in the sweep's place
            // would run with it.
            const qsizetype first = analysis.kind == HostAnalysis::Transient ? found->size() / 2 : 0;
            for (qsizetype i = first; i < found->size(); ++i)
                QVERIFY2(std::fabs(found->value(i) - it.value()) < 1e-6,
                         qPrintable(QStringLiteral("%1 at point %2: %3 (%4 deck)")
                                        .arg(it.key())
                                        .arg(i)
                                        .arg(found->value(i))
                                        .arg(HostDeckWriter::formName(form))));
        }
        // The sweep is the sweep, not a net's voltage.
        if (analysis.kind != HostAnalysis::OperatingPoint)
            QVERIFY(result.scale.size() > 2 && result.scale.real.constLast() > result.scale.real.constFirst() * 10 + 1e-5);
    }
}

void tst_HostVectors::pick_data()
{
    QTest::addColumn<QList<HostSimulationVector>>("found");
    QTest::addColumn<QStringList>("rawNames");
    // (NaN rows are refused.) The value is what the picked vector's single point must be.
    QTest::addColumn<double>("value"); // NaN: refused

    // Names are lower-case, as ngspice writes them, with one point each whose value tells which
    // vector was picked.
    const QList<HostSimulationVector> plot = {named(QStringLiteral("time"), {0}), named(QStringLiteral("v(a)"), {1}),
                                              named(QStringLiteral("i(v1)"), {2}), named(QStringLiteral("v(ov_x)"), {3}),
                                              named(QStringLiteral("i(@r1[i])"), {4})};
    // NaN marks rows that pick must refuse.
    const double refused = std::nan("");
    QTest::newRow("a node") << plot << QStringList{QStringLiteral("v(a)")} << 1.0;
    // Asked in capitals and found anyway: names match in any case.
    QTest::newRow("a node, asked in another case") << plot << QStringList{QStringLiteral("V(A)")} << 1.0;
    QTest::newRow("a source's current") << plot << QStringList{QStringLiteral("i(v1)")} << 2.0;
    // A let may be written bare or wrapped in v() or i(); all three are asked, and only v(ov_x) is
    // in the plot.
    QTest::newRow("a let, wrapped by its type")
        << plot << QStringList{QStringLiteral("ov_x"), QStringLiteral("v(ov_x)"), QStringLiteral("i(ov_x)")} << 3.0;
    // The same holds for a device vector @r1[i], written as i(@r1[i]).
    QTest::newRow("a device's current")
        << plot << QStringList{QStringLiteral("@r1[i]"), QStringLiteral("i(@r1[i])"), QStringLiteral("v(@r1[i])")} << 4.0;
    QTest::newRow("not in the file") << plot << QStringList{QStringLiteral("v(b)")} << refused;
    QTest::newRow("no name to find it by") << plot << QStringList() << refused;
    // v(a) and V(A) are one name in any case, so which to take cannot be told.
    QTest::newRow("written twice")
        << QList<HostSimulationVector>{named(QStringLiteral("time"), {0}), named(QStringLiteral("v(a)"), {1}),
                                       named(QStringLiteral("V(A)"), {5})}
        << QStringList{QStringLiteral("v(a)")} << refused;
    // ov_x and v(ov_x) both answer the three names asked, so pick refuses instead of taking
    // either.
    QTest::newRow("two of the file could be it")
        << QList<HostSimulationVector>{named(QStringLiteral("ov_x"), {6}), named(QStringLiteral("v(ov_x)"), {3})}
        << QStringList{QStringLiteral("ov_x"), QStringLiteral("v(ov_x)"), QStringLiteral("i(ov_x)")} << refused;
}

void tst_HostVectors::pick()
{
    QFETCH(QList<HostSimulationVector>, found);
    QFETCH(QStringList, rawNames);
    QFETCH(double, value);
    // Asked after a vector of the file that is there, and before it again.
    const HostDeckVector other = asking(QStringLiteral("first"), {found.constFirst().name});
    const QList<HostDeckVector> asked = {other, asking(QStringLiteral("V(shown)"), rawNames), other};
    // One placeholder entry: size 1 after a failure shows nothing was given out, and size 3 after
    // success, not 4, shows picked was replaced rather than appended to.
    QList<HostSimulationVector> picked = {named(QStringLiteral("left as it was"), {})};
    QString error;
    const bool ok = HostRawFile::pick(found, asked, &picked, &error);
    QCOMPARE(ok, !std::isnan(value));
    // An error is given exactly when pick refuses.
    QCOMPARE(error.isEmpty(), ok);
    if (!ok) {
        // The refusal names the vector as asked, V(shown), not one of its raw names.
        QVERIFY2(error.contains(QLatin1String("V(shown)")), qPrintable(error));
        QCOMPARE(picked.size(), 1); // nothing given out
        return;
    }
    QCOMPARE(picked.size(), 3);
    QCOMPARE(picked.at(1).name, QStringLiteral("V(shown)"));
    QCOMPARE(picked.at(1).real, QList<double>{value});
    // Entry 0 is "first", with the numbers of the file's first vector.
    QCOMPARE(picked.at(0).real, found.constFirst().real);
    QCOMPARE(picked.at(2).name, QStringLiteral("first"));
}

void tst_HostVectors::letsOnlyForExpressions_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("flat") << QStringLiteral("flat");
    QTest::newRow("hierarchical") << QStringLiteral("hierarchical");
}

// ngspice's let costs more the more vectors the plot holds (a thousand take
// seconds): the deck asks for none where the results can work an expression
// out from ngspice's own vectors, and reads the rest as ngspice names them.
void tst_HostVectors::letsOnlyForExpressions()
{
    QFETCH(QString, form);
    source(circuit, QStringLiteral("1"));
    // X1 drives net out from the rc_lowpass example.
    QVERIFY(instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out")));
    ICircuitElement *r1 = resistor(circuit, QStringLiteral("R1"), QStringLiteral("1k"), QStringLiteral("out"), QStringLiteral("b"));
    ICircuitElement *r2 = resistor(circuit, QStringLiteral("R2"), QStringLiteral("1k"), QStringLiteral("b"), QStringLiteral("gnd"));
    circuit->addOutputVariable(QStringLiteral("across"), r1, QStringLiteral("v"), false); // v(out)-v(b)
    circuit->addOutputVariable(QStringLiteral("below"), r2, QStringLiteral("v"), false);  // v(b)-0: b's own
    HostDeckWriter::Form deckForm = HostDeckWriter::Form::Flat;
    QVERIFY(HostDeckWriter::formFromName(form, &deckForm));
    // A transient of 1 µs steps to 10 µs, with net voltages on.
    const WrittenDeck written = writeDeck(circuit, deckForm, true, HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("10u")));
    QVERIFY2(written.why.isEmpty(), qPrintable(written.why));
    const QString &deck = written.deck;
    QStringList lets, worked;
    for (const HostDeckVector &v : written.vectors) {
        // A deckName means the deck defines a let for the vector; worked means pick works it out
        // from its operands.
        if (!v.deckName.isEmpty())
            lets << v.name;
        if (v.worked)
            worked << v.name;
    }
    // below is b's own voltage, read as written, and across is v(out)-v(b), worked out; neither
    // needs a let, and the deck has none.
    QCOMPARE(lets, QStringList());
    QCOMPARE(worked, QStringList{QStringLiteral("across")});
    QCOMPARE(deck.count(QLatin1String("\nlet ")), 0);
    // And the numbers: R1 and R2 halve whatever X1 gives out, at every
    // point of the step's rise: across == below == V(b), V(out) == 2 V(b).
    HostSimulation simulation(circuit);
    simulation.setDeckForm(deckForm);
    simulation.setNetVoltages(true);
    QVERIFY2(simulation.start(HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("10u"))) && simulation.waitForFinished(),
             qPrintable(simulation.errorString()));
    const HostSimulationResult result = simulation.result();
    // A missing name gives an empty vector rather than a failed lookup.
    const auto find = [&result](const QString &name) {
        const auto it = std::find_if(result.vectors.cbegin(), result.vectors.cend(),
                                     [&name](const HostSimulationVector &v) { return v.name == name; });
        return it == result.vectors.cend() ? HostSimulationVector() : *it;
    };
    // X1.Vout is the sub-circuit's output as the results name it, compared with net out to 1e-12.
    const HostSimulationVector across = find(QStringLiteral("across")), below = find(QStringLiteral("below")),
                               b = find(QStringLiteral("V(b)")), out = find(QStringLiteral("V(out)")),
                               vout = find(QStringLiteral("X1.Vout"));
    QVERIFY(across.size() > 2 && across.size() == result.scale.size());
    for (qsizetype i = 0; i < across.size(); ++i) {
        // across = V(out) − V(b) = 2 V(b) − V(b) = V(b) up to rounding, hence the looser bound;
        // below is V(b) itself.
        QVERIFY(std::fabs(across.value(i) - below.value(i)) < 1e-9);
        QVERIFY(std::fabs(below.value(i) - b.value(i)) < 1e-12);
        QVERIFY(std::fabs(vout.value(i) - out.value(i)) < 1e-12);
        QVERIFY(std::fabs(out.value(i) - 2 * b.value(i)) < 1e-9);
    }
    // The output has risen above 10 mV by the end, so the equalities are not met by all-zero
    // vectors.
    QVERIFY(out.real.constLast() > 0.01);
}

void tst_HostVectors::workable_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("real");    // worked out on a real plot
    QTest::addColumn<bool>("complex"); // and on an AC one
    QTest::addColumn<QStringList>("operands");

    // Operands come back lower-case, each once, in order of first use: I(V1) gives i(v1), and
    // v(a)-v(a) gives just v(a).
    QTest::newRow("a difference") << "v(a)-v(b)" << true << true << QStringList{"v(a)", "v(b)"};
    QTest::newRow("from ground") << "0-v(b)" << true << true << QStringList{"v(b)"};
    QTest::newRow("currents, in capitals, spaced") << "I(V1) - i(x1.l1)" << true << true << QStringList{"i(v1)", "i(x1.l1)"};
    QTest::newRow("a node less itself") << "v(a)-v(a)" << true << true << QStringList{"v(a)"};
    // mag, ph(...)*180/pi and dB are worked only on an AC plot, where the numbers are complex.
    QTest::newRow("a magnitude") << "mag(v(a)-0)" << false << true << QStringList{"v(a)"};
    QTest::newRow("a phase in degrees") << "ph(i(v1))*180/pi" << false << true << QStringList{"i(v1)"};
    QTest::newRow("dB") << "DB(v(x1.out)-v(b))" << false << true << QStringList{"v(x1.out)", "v(b)"};
    // In these rows a phase left in radians, a product, a sum, three terms, a device vector,
    // ground alone, nested functions and an empty string are not worked at all.
    QTest::newRow("a phase in radians") << "ph(v(a))" << false << false << QStringList{};
    QTest::newRow("a product") << "2*(v(a)-v(b))" << false << false << QStringList{};
    QTest::newRow("a sum") << "v(a)+v(b)" << false << false << QStringList{};
    QTest::newRow("three terms") << "v(a)-v(b)-v(c)" << false << false << QStringList{};
    QTest::newRow("a device's vector") << "@r1[i]-i(v1)" << false << false << QStringList{};
    QTest::newRow("ground alone") << "0-0" << false << false << QStringList{};
    QTest::newRow("a function of a function") << "mag(mag(v(a)))" << false << false << QStringList{};
    QTest::newRow("nothing") << "" << false << false << QStringList{};
}

void tst_HostVectors::workable()
{
    QFETCH(QString, expression);
    QFETCH(bool, real);
    QFETCH(bool, complex);
    QFETCH(QStringList, operands);
    const HostVectorExpression e(expression);
    // isWorkable's argument says whether the plot is complex.
    QCOMPARE(e.isWorkable(false), real);
    QCOMPARE(e.isWorkable(true), complex);
    // Operands are checked only for rows workable on an AC plot, which include every row workable
    // on a real one.
    if (complex)
        QCOMPARE(e.operands(), operands);
}

void tst_HostVectors::workedOutAsLet_data()
{
    QTest::addColumn<QString>("analysis");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("made"); // false: ngspice's let fails, and so does ours

    // Differences over nets, ground on either side, the sub-circuit's inner node x1.m, inductor
    // and source currents, the sub-circuit's 0 V source current, names in capitals and a node less
    // itself.
    const QStringList differences = {QStringLiteral("v(a)-v(b)"), QStringLiteral("0-v(b)"), QStringLiteral("v(b)-0"),
                                     QStringLiteral("v(x1.m)-v(b)"), QStringLiteral("i(l1)-i(v1)"),
                                     QStringLiteral("i(v.x1.vamm_r2_p)-i(v1)"), QStringLiteral("V(A) - V(B)"),
                                     QStringLiteral("v(b)-v(b)")};
    // Every difference under four analyses: an operating point, a transient of 2 µs steps to 300
    // µs, a DC sweep of V1 from -1 V to 1 V by 0.25 V (9 points), and AC at 20 points a decade
    // from 1 Hz to 100 MHz; 8 × 4 = 32 rows.
    for (const QString &analysis : {QStringLiteral("op"), QStringLiteral("tran 2u 300u"), QStringLiteral("dc v1 -1 1 0.25"),
                                    QStringLiteral("ac dec 20 1 100meg")}) {
        for (const QString &e : differences)
            QTest::addRow("%s: %s", qPrintable(analysis), qPrintable(e)) << analysis << e << true;
    }
    const QString ac = QStringLiteral("ac dec 20 1 100meg");
    // Magnitude, phase in degrees and dB only under AC, 11 rows.
    for (const QString &e : {QStringLiteral("mag(v(a)-v(b))"), QStringLiteral("mag(i(v1))"), QStringLiteral("mag(v(x1.m)-0)"),
                             QStringLiteral("MAG(V(A)-V(B))"), QStringLiteral("ph(v(a)-v(b))*180/pi"),
                             QStringLiteral("ph(0-v(b))*180/pi"), QStringLiteral("ph(i(v.x1.vamm_r2_p))*180/pi"),
                             QStringLiteral("ph(v(b)-v(b))*180/pi"), QStringLiteral("db(v(a)-v(b))"),
                             QStringLiteral("db(v(x1.m))"), QStringLiteral("db(0-i(l1))")})
        QTest::addRow("ac: %s", qPrintable(e)) << ac << e << true;
    // v(b)-v(b) is zero at every point, and its dB is out of range, so ngspice makes no let and
    // pick must refuse with the same words.
    QTest::newRow("ac: the dB of nothing") << ac << QStringLiteral("db(v(b)-v(b))") << false;
}

// Against ngspice's own let on a deck written by hand, the same run: every
// number the same double, ngspice names of the flat and the hierarchical
// form, and the plot in every kind ngspice writes.
void tst_HostVectors::workedOutAsLet()
{
    QFETCH(QString, analysis);
    QFETCH(QString, expression);
    QFETCH(bool, made);
    const HostVectorExpression worked(expression);
    // AC plots are complex; the others are real.
    const bool complex = analysis.startsWith(QLatin1String("ac"));
    QVERIFY(worked.isWorkable(complex));
    // V1 has DC, AC and SIN parts, so every analysis has a stimulus; Vamm_r2_p is a 0 V source
    // inside sub whose current the expressions read as i(v.x1.vamm_r2_p), and L1 gives i(l1). The
    // control block runs the analysis, makes let w and writes every vector to r.raw as ASCII at 16
    // digits.
    const QString deck = QStringLiteral("worked out\n"
                                        ".subckt sub p q\n"
                                        "R1 p m 1.5k\n"
                                        "Vamm_r2_p m m2 0\n"
                                        "R2 m2 q 2.2k\n"
                                        "C1 m q 4.7n\n"
                                        ".ends\n"
                                        "V1 in 0 DC 1 AC 1 SIN(0 1 10k)\n"
                                        "R1 in a 1.234k\n"
                                        "C2 a 0 3.3n\n"
                                        "X1 a b sub\n"
                                        "C1 b 0 1.7n\n"
                                        "L1 b c 1m\n"
                                        "R3 c 0 3k\n"
                                        ".control\n%1\nlet w = %2\nset filetype=ascii\nset rawfileprec=16\nwrite r.raw\n"
                                        ".endc\n.end\n")
                             .arg(analysis, expression);
    QList<HostSimulationVector> found;
    QString said;
    QVERIFY2(runNgspice(deck, &found, &said), qPrintable(said));
    HostSimulationVector let;
    // The let exists exactly when the row says ngspice makes it.
    QCOMPARE(letOf(found, QStringLiteral("w"), &let), made);
    // A let has as many points as the file's first vector, the scale in a sweep, and more than 4
    // outside an operating point; without a let, ngspice said its result is out of range.
    if (made)
        QVERIFY(let.size() == found.constFirst().size() && (analysis == QLatin1String("op") || let.size() > 4));
    else
        QVERIFY2(said.contains(QLatin1String("out of range")), qPrintable(said));

    // Asked by expression alone, worked and with no raw name, so pick must compute W from the
    // file's vectors.
    HostDeckVector asked;
    asked.name = QStringLiteral("W");
    asked.unit = QStringLiteral("V");
    asked.expression = expression;
    asked.worked = true;
    QList<HostSimulationVector> picked;
    QString error;
    // pick succeeds exactly when ngspice made the let, and when it does not, it says why in
    // ngspice's words.
    QCOMPARE(HostRawFile::pick(found, {asked}, &picked, &error), made);
    if (!made) {
        QVERIFY2(error.contains(QLatin1String("W")) && error.contains(QLatin1String("out of range")), qPrintable(error));
        return;
    }
    QCOMPARE(picked.size(), 1);
    QCOMPARE(picked.constFirst().name, QStringLiteral("W"));
    QCOMPARE(picked.constFirst().unit, QStringLiteral("V"));
    // Bit for bit against ngspice's w.
    const QString wrong = differences(picked.constFirst(), let);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void tst_HostVectors::deckAgainstItsLets_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<HostAnalysis>("analysis");
    // Two forms under three analyses, six rows; AC is at 10 points a decade from 10 Hz to 10 MHz.
    for (const QString &form : {QStringLiteral("flat"), QStringLiteral("hierarchical")}) {
        QTest::addRow("%s, operating point", qPrintable(form)) << form << HostAnalysis::operatingPoint();
        QTest::addRow("%s, transient", qPrintable(form)) << form << HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("30u"));
        QTest::addRow("%s, AC", qPrintable(form))
            << form << HostAnalysis::ac(QStringLiteral("dec"), QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10meg"));
    }
}

// The deck the host writes, run as it is and again with ngspice's own let
// for each expression it leaves to the results (and the whole plot kept):
// the same numbers, to the last bit.
void tst_HostVectors::deckAgainstItsLets()
{
    QFETCH(QString, form);
    QFETCH(HostAnalysis, analysis);
    source(circuit, QStringLiteral("1"));
    QVERIFY(instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out")));
    ICircuitElement *r1 = resistor(circuit, QStringLiteral("R1"), QStringLiteral("1.5k"), QStringLiteral("out"), QStringLiteral("b"));
    ICircuitElement *c1 = place(circuit, QStringLiteral("capacitor"), QStringLiteral("C1"));
    setParameter(c1, QStringLiteral("rparams"), QStringLiteral("C"), QStringLiteral("2.2n"));
    wire(circuit, c1, QStringLiteral("p"), QStringLiteral("b"));
    wire(circuit, c1, QStringLiteral("n"), QStringLiteral("gnd"));
    ICircuitElement *v1 = nullptr;
    // V1 is the source that source() placed, found by its caption.
    for (int i = 0; i < circuit->elementCount(); ++i) {
        if (circuit->element(i)->caption() == QLatin1String("V1"))
            v1 = circuit->element(i);
    }
    QVERIFY(v1);
    // The magnitude and phase variables are among the worked ones only under AC.
    const bool ac = analysis.kind == HostAnalysis::Ac;
    QVERIFY(circuit->addOutputVariable(QStringLiteral("across"), r1, QStringLiteral("v"), false));   // v(out)-v(b)
    QVERIFY(circuit->addOutputVariable(QStringLiteral("through"), r1, QStringLiteral("i"), false));  // a 0 V source's
    QVERIFY(circuit->addOutputVariable(QStringLiteral("c1v"), c1, QStringLiteral("v"), false));      // v(b)-0
    QVERIFY(circuit->addOutputVariable(QStringLiteral("acrossm"), r1, QStringLiteral("vm"), true));  // mag(v(out)-v(b))
    QVERIFY(circuit->addOutputVariable(QStringLiteral("acrossp"), r1, QStringLiteral("vp"), true));  // ph(...)*180/pi
    QVERIFY(circuit->addOutputVariable(QStringLiteral("c1m"), c1, QStringLiteral("vm"), true));      // mag(v(b)-0)
    QVERIFY(circuit->addOutputVariable(QStringLiteral("im"), v1, QStringLiteral("im"), true));       // mag(i(v1))
    HostDeckWriter::Form deckForm = HostDeckWriter::Form::Flat;
    QVERIFY(HostDeckWriter::formFromName(form, &deckForm));
    const WrittenDeck written = writeDeck(circuit, deckForm, true, analysis);
    QVERIFY2(written.why.isEmpty(), qPrintable(written.why));
    const QString &deck = written.deck;
    const QList<HostDeckVector> &vectors = written.vectors;
    QStringList worked;
    for (const HostDeckVector &v : vectors) {
        // No vector needs a let in the host's deck.
        QVERIFY2(v.deckName.isEmpty(), qPrintable(v.name + QLatin1String(" = ") + v.expression));
        if (v.worked)
            worked << v.name;
    }
    // across is worked in every analysis, and under AC so are the magnitudes and the phase.
    QStringList expected = {QStringLiteral("across")};
    if (ac)
        expected << QStringLiteral("acrossm") << QStringLiteral("acrossp") << QStringLiteral("c1m") << QStringLiteral("im");
    for (const QString &name : std::as_const(expected))
        QVERIFY2(worked.contains(name), qPrintable(name));

    QList<HostSimulationVector> found, full;
    QString said;
    QVERIFY2(runNgspice(deck, &found, &said), qPrintable(said + deck));
    QList<HostSimulationVector> picked;
    QString error;
    // pick works out every worked vector from the host's own run.
    QVERIFY2(HostRawFile::pick(found, vectors, &picked, &error), qPrintable(error));
    // The same deck as it was written before: every vector kept, a let each.
    const qsizetype control = deck.indexOf(QLatin1String("\n.control\n"));
    QVERIFY(control > 0);
    // 10 skips "\n.control\n": one newline, eight letters, one newline.
    const QStringList lines = deck.mid(control + 10).split(QLatin1Char('\n'));
    // The first line after the saves is the analysis command.
    const auto command = std::find_if(lines.cbegin(), lines.cend(), [](const QString &l) { return !l.startsWith(QLatin1String("save ")); });
    QVERIFY(command != lines.cend());
    // save all keeps every vector in the plot for ngspice's lets.
    QString lets = QStringLiteral(".control\nsave all\n") + *command + QLatin1Char('\n');
    for (const HostDeckVector &v : vectors) {
        // A let per worked vector, named ov_ plus the vector's name, of the same expression.
        if (v.worked)
            lets += QStringLiteral("let ov_%1 = %2\n").arg(v.name, v.expression);
    }
    lets += QStringLiteral("set filetype=ascii\nset rawfileprec=16\nwrite r.raw\n.endc\n.end\n");
    // left(control + 1) keeps the circuit up to the newline that ends it.
    QVERIFY2(runNgspice(deck.left(control + 1) + lets, &full, &said), qPrintable(said));
    // picked follows the order of vectors, so index i pairs each worked vector with its let.
    for (qsizetype i = 0; i < vectors.size(); ++i) {
        if (!vectors.at(i).worked)
            continue;
        HostSimulationVector let;
        QVERIFY2(letOf(full, QStringLiteral("ov_") + vectors.at(i).name, &let), qPrintable(vectors.at(i).name));
        QCOMPARE(picked.at(i).name, vectors.at(i).name);
        const QString wrong = differences(picked.at(i), let);
        QVERIFY2(wrong.isEmpty(), qPrintable(vectors.at(i).name + QLatin1String(": ") + wrong));
    }
}

void tst_HostVectors::fewSavedAlone_data()
{
    QTest::addColumn<int>("resistors");
    QTest::addColumn<HostAnalysis>("analysis");
    QTest::addColumn<bool>("nets");  // a vector per net too
    QTest::addColumn<bool>("alone"); // only the vectors asked for are saved

    const HostAnalysis op = HostAnalysis::operatingPoint();
    const HostAnalysis tran = HostAnalysis::transient(QStringLiteral("10u"), QStringLiteral("100u"));
    // Without net voltages only the few output variables are asked, so at 400 resistors the saves
    // list them alone.
    QTest::newRow("few vectors asked") << 400 << op << false << true;
    QTest::newRow("few vectors asked, transient") << 400 << tran << false << true;
    // A net each asks for about one vector per resistor: at an operating point 400 are already too
    // many to save alone, while in a sweep 400 are not and 1200 are.
    QTest::newRow("a net each, at an operating point: too many") << 400 << op << true << false;
    QTest::newRow("a net each, a sweep") << 400 << tran << true << true;
    QTest::newRow("a net each, a sweep: too many") << 1200 << tran << true << false;
}

// A chain of equal resistors from 1 V to ground, output variables that
// name one vector twice (an expression and a net of the same node, two
// variables of one resistor) and one across a resistor.
void tst_HostVectors::fewSavedAlone()
{
    QFETCH(int, resistors);
    QFETCH(HostAnalysis, analysis);
    QFETCH(bool, nets);
    QFETCH(bool, alone);
    source(circuit, QStringLiteral("1"));
    QList<ICircuitElement *> chain;
    // N resistors: R1 runs from in to n1, each next Ri from n(i-1) to ni, and RN to gnd; for N =
    // 400, R400 runs from n399 to gnd.
    for (int i = 0; i < resistors; ++i) {
        const QString from = i == 0 ? QStringLiteral("in") : QStringLiteral("n%1").arg(i);
        const QString to = i + 1 == resistors ? QStringLiteral("gnd") : QStringLiteral("n%1").arg(i + 1);
        chain << resistor(circuit, QStringLiteral("R%1").arg(i + 1), QStringLiteral("1k"), from, to);
    }
    ICircuitElement *last = chain.constLast();
    circuit->addOutputVariable(QStringLiteral("vlast"), last, QStringLiteral("v"), false);  // v(nN-1)-0
    circuit->addOutputVariable(QStringLiteral("vlast2"), last, QStringLiteral("v"), false); // the same again
    circuit->addOutputVariable(QStringLiteral("v2"), chain.at(1), QStringLiteral("v"), false); // v(n1)-v(n2)
    // VIN is the current through R1, into the chain.
    circuit->addOutputVariable(QStringLiteral("VIN"), chain.at(0), QStringLiteral("i"), false);
    const WrittenDeck written = writeDeck(circuit, HostDeckWriter::Form::Flat, nets, analysis);
    QVERIFY2(written.why.isEmpty(), qPrintable(written.why));
    const QString &deck = written.deck;
    // From the control block on, so only the control commands are searched.
    const QString control = deck.mid(deck.indexOf(QLatin1String("\n.control\n")));
    // Else ngspice keeps what it keeps unasked (no device of the chain's
    // needs asking for).
    QCOMPARE(control.contains(QLatin1String("\nsave ")), alone);
    // Every variable here is workable or a single vector, so no let is written.
    QVERIFY(!control.contains(QLatin1String("\nlet ")));
    // Each name ngspice gives one vector, saved once.
    QSet<QString> names;
    // ngspice's names for the vectors asked, in lower case: a worked vector's operands, else its
    // first raw name; the set counts vlast, vlast2 and, with nets, net n(N-1)'s voltage once.
    for (const HostDeckVector &v : written.vectors) {
        for (const QString &name : v.worked ? HostVectorExpression(v.expression).operands() : v.rawNames.mid(0, 1))
            names.insert(name.toLower());
    }
    // A save line may list several names, split on runs of whitespace.
    static const QRegularExpression word(QStringLiteral("\\s+"));
    QStringList saved;
    for (const QString &line : control.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("save ")))
            saved << line.mid(5).split(word, Qt::SkipEmptyParts);
    }
    if (alone) {
        // Equal size and an equal set mean each name is saved and none twice.
        QCOMPARE(saved.size(), names.size());
        QCOMPARE(QSet<QString>(saved.cbegin(), saved.cend()), names);
    }

    QList<HostSimulationVector> found;
    QString said;
    QVERIFY2(runNgspice(deck, &found, &said), qPrintable(said));
    // A sweep adds its scale to the file.
    const qsizetype scale = analysis.kind == HostAnalysis::OperatingPoint ? 0 : 1;
    // Saved alone, the file holds the asked vectors and the scale only; otherwise it holds more
    // than N of ngspice's own vectors.
    if (alone)
        QCOMPARE(found.size(), names.size() + scale);
    else
        QVERIFY(found.size() > resistors);
    QList<HostSimulationVector> picked;
    QString error;
    QVERIFY2(HostRawFile::pick(found, written.vectors, &picked, &error), qPrintable(error));
    // Equal resistors divide the volt evenly: node k is at 1 - k/N, each
    // resistor takes 1/N, and 1 V drives 1/N mA into the chain.
    QHash<QString, HostSimulationVector> byName;
    for (const HostSimulationVector &v : std::as_const(picked))
        byName.insert(v.name, v);
    const double n = resistors;
    // For N = 400, vlast, vlast2 and v2 are at 1/400 = 2.5 mV and VIN at 1 mA/400 = 2.5 µA, each
    // checked to a relative 1e-9.
    const QHash<QString, double> expected = {{QStringLiteral("vlast"), 1 / n}, {QStringLiteral("vlast2"), 1 / n},
                                             {QStringLiteral("v2"), 1 / n}, {QStringLiteral("VIN"), 1e-3 / n}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const HostSimulationVector v = byName.value(it.key());
        QVERIFY2(v.size() > 0 && std::fabs(v.real.constLast() - it.value()) < 1e-9 * it.value(),
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(v.real.value(v.size() - 1))));
    }
    if (nets) {
        // The middle net n(N/2) is at 1 - (N/2)/N, which is 0.5 V for N = 400 and for N = 1200.
        const HostSimulationVector mid = byName.value(QStringLiteral("V(n%1)").arg(resistors / 2));
        QVERIFY(mid.size() > 0 && std::fabs(mid.real.constLast() - (1 - (resistors / 2) / n)) < 1e-9);
    }
}

// An expression the results do not work out keeps its let, and ngspice
// the whole plot the let is made from.
void tst_HostVectors::letKept()
{
    // The shared catalog's resistor type gains a variable "twice" over its terminals' node
    // voltages; the deck check below shows {v:p} and {v:n} becoming v(in) and v(b) for R1.
    HostElementType *type = hostModel()->catalog()->type(QStringLiteral("resistor"));
    QVERIFY(type);
    type->addOutputVariable(QStringLiteral("twice"), false, QStringLiteral("2*({v:p}-{v:n})"), QStringLiteral("V"));
    source(circuit, QStringLiteral("1"));
    ICircuitElement *r1 = resistor(circuit, QStringLiteral("R1"), QStringLiteral("1k"), QStringLiteral("in"), QStringLiteral("b"));
    ICircuitElement *r2 = resistor(circuit, QStringLiteral("R2"), QStringLiteral("3k"), QStringLiteral("b"), QStringLiteral("gnd"));
    // R1 1k and R2 3k from 1 V put b at 0.75 V, so double is 2 × 0.25 = 0.5 V.
    QVERIFY(circuit->addOutputVariable(QStringLiteral("double"), r1, QStringLiteral("twice"), false));
    QVERIFY(circuit->addOutputVariable(QStringLiteral("vb"), r2, QStringLiteral("v"), false));
    HostSimulation simulation(circuit);
    QVERIFY2(simulation.start(HostAnalysis::operatingPoint()) && simulation.waitForFinished(),
             qPrintable(simulation.errorString() + simulation.deck()));
    const QString deck = simulation.deck();
    QVERIFY2(deck.contains(QLatin1String("\nlet ov_double = 2*(v(in)-v(b))\n")), qPrintable(deck));
    // No save lines, so ngspice keeps its whole plot, which the let is made from.
    QVERIFY2(!deck.contains(QLatin1String("\nsave ")), qPrintable(deck));
    const HostSimulationResult result = simulation.result();
    // The result holds the two variables alone, in the order they were added.
    QCOMPARE(result.vectors.size(), 2);
    QCOMPARE(result.vectors.at(0).name, QStringLiteral("double"));
    QVERIFY(std::fabs(result.vectors.at(0).real.constFirst() - 0.5) < 1e-12);
    QCOMPARE(result.vectors.at(1).name, QStringLiteral("vb"));
    QVERIFY(std::fabs(result.vectors.at(1).real.constFirst() - 0.75) < 1e-12);
}

QTEST_MAIN(tst_HostVectors)
#include "tst_hostvectors.moc"
