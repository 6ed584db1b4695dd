#include "pluginhost.h"
#include "simulationcircuits.h"

#include <hostcircuit.h>
#include <hostdeckwriter.h>
#include <hostrawfile.h>
#include <hostsimulation.h>

#include <icircuitelement.h>

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QTest>

#include <algorithm>
#include <cmath>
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

private:
    HostCircuit *circuit = nullptr;
};

namespace {

using PluginHost::setParameter;
using namespace SimulationCircuits;

using Builder = std::function<void(HostCircuit *)>;
using Expected = QHash<QString, double>;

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
    return [net](HostCircuit *c) {
        source(c, QStringLiteral("1"));
        resistor(c, QStringLiteral("R1"), QStringLiteral("1k"), QStringLiteral("in"), net);
        resistor(c, QStringLiteral("R2"), QStringLiteral("1k"), net, QStringLiteral("gnd"));
    };
}

HostSimulationVector named(const QString &name, QList<double> values)
{
    HostSimulationVector v;
    v.name = name;
    v.real = values;
    return v;
}

HostDeckVector asking(const QString &name, const QStringList &rawNames)
{
    HostDeckVector v;
    v.name = name;
    v.rawNames = rawNames;
    return v;
}

} // namespace

Q_DECLARE_METATYPE(HostAnalysis)
Q_DECLARE_METATYPE(Builder)

void tst_HostVectors::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty(),
             "ngspice is not installed: scripts/setup.sh installs it");
    PluginHost::cleanLibrary();
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"),
                        PluginHost::libraryDirectory() + QStringLiteral("/rc_lowpass.subckt")));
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

    const HostAnalysis tran = HostAnalysis::transient(QStringLiteral("10u"), QStringLiteral("100u"));
    const HostAnalysis ac = HostAnalysis::ac(QStringLiteral("dec"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("1meg"));
    const HostAnalysis op = HostAnalysis::operatingPoint();
    // ngspice keeps a node's voltage under the node's name: one called as
    // the sweep is lost beside it.
    QTest::newRow("a net called time") << halfOn(QStringLiteral("time")) << tran << Expected{{QStringLiteral("V(time)"), 0.5}};
    QTest::newRow("a net called TIME") << halfOn(QStringLiteral("TIME")) << tran << Expected{{QStringLiteral("V(TIME)"), 0.5}};
    QTest::newRow("a net called frequency") << halfOn(QStringLiteral("frequency")) << ac
                                            << Expected{{QStringLiteral("V(frequency)"), 0.5}};
    QTest::newRow("a net called time, at an operating point") << halfOn(QStringLiteral("time")) << op
                                                              << Expected{{QStringLiteral("V(time)"), 0.5}};
    // ngspice reads names in any case: two nodes of the deck all the same.
    QTest::newRow("nets a and A") << Builder([](HostCircuit *c) {
        source(c, QStringLiteral("1"));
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
    build(circuit);
    for (const HostDeckWriter::Form form : {HostDeckWriter::Form::Flat, HostDeckWriter::Form::Hierarchical}) {
        HostSimulation simulation(circuit);
        simulation.setDeckForm(form);
        simulation.setNetVoltages(true);
        QVERIFY2(simulation.start(analysis) && simulation.waitForFinished(),
                 qPrintable(simulation.errorString() + QLatin1Char('\n') + simulation.deck()));
        const HostSimulationResult result = simulation.result();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const auto found = std::find_if(result.vectors.cbegin(), result.vectors.cend(),
                                            [&it](const HostSimulationVector &v) { return v.name == it.key(); });
            QVERIFY2(found != result.vectors.cend(), qPrintable(it.key() + QLatin1Char('\n') + simulation.deck()));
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
    QTest::addColumn<double>("value"); // NaN: refused

    const QList<HostSimulationVector> plot = {named(QStringLiteral("time"), {0}), named(QStringLiteral("v(a)"), {1}),
                                              named(QStringLiteral("i(v1)"), {2}), named(QStringLiteral("v(ov_x)"), {3}),
                                              named(QStringLiteral("i(@r1[i])"), {4})};
    const double refused = std::nan("");
    QTest::newRow("a node") << plot << QStringList{QStringLiteral("v(a)")} << 1.0;
    QTest::newRow("a node, asked in another case") << plot << QStringList{QStringLiteral("V(A)")} << 1.0;
    QTest::newRow("a source's current") << plot << QStringList{QStringLiteral("i(v1)")} << 2.0;
    QTest::newRow("a let, wrapped by its type")
        << plot << QStringList{QStringLiteral("ov_x"), QStringLiteral("v(ov_x)"), QStringLiteral("i(ov_x)")} << 3.0;
    QTest::newRow("a device's current")
        << plot << QStringList{QStringLiteral("@r1[i]"), QStringLiteral("i(@r1[i])"), QStringLiteral("v(@r1[i])")} << 4.0;
    QTest::newRow("not in the file") << plot << QStringList{QStringLiteral("v(b)")} << refused;
    QTest::newRow("no name to find it by") << plot << QStringList() << refused;
    QTest::newRow("written twice")
        << QList<HostSimulationVector>{named(QStringLiteral("time"), {0}), named(QStringLiteral("v(a)"), {1}),
                                       named(QStringLiteral("V(A)"), {5})}
        << QStringList{QStringLiteral("v(a)")} << refused;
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
    QList<HostSimulationVector> picked = {named(QStringLiteral("left as it was"), {})};
    QString error;
    const bool ok = HostRawFile::pick(found, asked, &picked, &error);
    QCOMPARE(ok, !std::isnan(value));
    QCOMPARE(error.isEmpty(), ok);
    if (!ok) {
        QVERIFY2(error.contains(QLatin1String("V(shown)")), qPrintable(error));
        QCOMPARE(picked.size(), 1); // nothing given out
        return;
    }
    QCOMPARE(picked.size(), 3);
    QCOMPARE(picked.at(1).name, QStringLiteral("V(shown)"));
    QCOMPARE(picked.at(1).real, QList<double>{value});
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
// seconds): the deck asks for one only where a vector is an expression of
// others, and reads the rest as ngspice names them.
void tst_HostVectors::letsOnlyForExpressions()
{
    QFETCH(QString, form);
    source(circuit, QStringLiteral("1"));
    QVERIFY(instance(circuit, QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X1"), QStringLiteral("out")));
    ICircuitElement *r1 = resistor(circuit, QStringLiteral("R1"), QStringLiteral("1k"), QStringLiteral("out"), QStringLiteral("b"));
    ICircuitElement *r2 = resistor(circuit, QStringLiteral("R2"), QStringLiteral("1k"), QStringLiteral("b"), QStringLiteral("gnd"));
    circuit->addOutputVariable(QStringLiteral("across"), r1, QStringLiteral("v"), false); // v(out)-v(b)
    circuit->addOutputVariable(QStringLiteral("below"), r2, QStringLiteral("v"), false);  // v(b)-0: b's own
    HostDeckWriter::Form deckForm = HostDeckWriter::Form::Flat;
    QVERIFY(HostDeckWriter::formFromName(form, &deckForm));
    HostDeckWriter writer(circuit);
    writer.setForm(deckForm);
    writer.setNetVoltages(true);
    QString deck;
    QTextStream stream(&deck);
    QVERIFY(writer.write(stream, HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("10u")), QStringLiteral("r.raw")));
    QVERIFY2(writer.problems().isEmpty(), qPrintable(writer.problems().join(QLatin1Char('\n'))));
    QStringList lets;
    for (const HostDeckVector &v : writer.vectors()) {
        if (!v.deckName.isEmpty())
            lets << v.name;
    }
    QCOMPARE(lets, QStringList{QStringLiteral("across")});
    QCOMPARE(deck.count(QLatin1String("\nlet ")), 1);
    // And the numbers: R1 and R2 halve whatever X1 gives out, at every
    // point of the step's rise: across == below == V(b), V(out) == 2 V(b).
    HostSimulation simulation(circuit);
    simulation.setDeckForm(deckForm);
    simulation.setNetVoltages(true);
    QVERIFY2(simulation.start(HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("10u"))) && simulation.waitForFinished(),
             qPrintable(simulation.errorString()));
    const HostSimulationResult result = simulation.result();
    const auto find = [&result](const QString &name) {
        const auto it = std::find_if(result.vectors.cbegin(), result.vectors.cend(),
                                     [&name](const HostSimulationVector &v) { return v.name == name; });
        return it == result.vectors.cend() ? HostSimulationVector() : *it;
    };
    const HostSimulationVector across = find(QStringLiteral("across")), below = find(QStringLiteral("below")),
                               b = find(QStringLiteral("V(b)")), out = find(QStringLiteral("V(out)")),
                               vout = find(QStringLiteral("X1.Vout"));
    QVERIFY(across.size() > 2 && across.size() == result.scale.size());
    for (qsizetype i = 0; i < across.size(); ++i) {
        QVERIFY(std::fabs(across.value(i) - below.value(i)) < 1e-9);
        QVERIFY(std::fabs(below.value(i) - b.value(i)) < 1e-12);
        QVERIFY(std::fabs(vout.value(i) - out.value(i)) < 1e-12);
        QVERIFY(std::fabs(out.value(i) - 2 * b.value(i)) < 1e-9);
    }
    QVERIFY(out.real.constLast() > 0.01);
}

QTEST_MAIN(tst_HostVectors)
#include "tst_hostvectors.moc"
