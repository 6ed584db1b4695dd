/*
 * Carries out the --simulate command line. addOptions registers it with its companion options, and
 * run turns them into an analysis and passes on to simulateProject, which other commands share
 * with their own label and finding filter. simulateProject checks the numeric options and the
 * expect file first, then loads the project into the circuit of the solver component the factory
 * finds. It checks and runs the circuit in ngspice, clears it, and prints either a name/value/unit
 * table or a comparison with the expected values. Exit code 0 means the run went through and every
 * expectation matched, 2 means two analyses were asked for, and 1 covers everything else.
 */
#include "simulatecommand.h"

#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcircuit.h>
#include <hostcircuitcheck.h>
#include <hostelementdescdict.h>
#include <hostobjectloadsave.h>
#include <hostprojectfile.h>
#include <hostsimulation.h>
#include <hostspicevalue.h>

#include "commandproject.h"

#include <ielementdescdict.h>

#include <QCommandLineParser>
#include <QDomElement>
#include <QFile>
#include <QTextStream>

#include <cmath>

namespace {

const QString simulateOption = QStringLiteral("simulate");
const QString csvOption = QStringLiteral("csv");
const QString expectOption = QStringLiteral("expect");
const QString toleranceOption = QStringLiteral("tolerance");
const QString timeLimitOption = QStringLiteral("time-limit");
const QString deckOption = QStringLiteral("deck");
const QString deckFormOption = QStringLiteral("deck-form");
const QStringList analysisOptions = {QStringLiteral("op"), QStringLiteral("tran"), QStringLiteral("ac"), QStringLiteral("dc")};

// One row of an --expect file. value is parsed as a SPICE number, while unit and how are only
// echoed in the comparison table.
struct Expected
{
    QString name;
    double value = 0;
    QString unit;
    QString how;
};

// "name<TAB>value<TAB>unit<TAB>how it is found" per line; "#" starts a comment.
bool readExpected(const QString &fileName, QList<Expected> *expected, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1: %2").arg(fileName, file.errorString());
        return false;
    }
    QTextStream in(&file);
    QString line;
    // number counts every line read, blank and comment lines included, so an error names the line
    // as it stands in the file.
    for (int number = 1; in.readLineInto(&line); ++number) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        Expected e;
        // Only name and value are required, so "R1<TAB>1000" is accepted with an empty unit and
        // how, while a line with no tab, or a value that does not parse, stops the whole read.
        if (fields.size() < 2 || !HostSpiceValue::parse(fields.at(1), &e.value)) {
            *error = QStringLiteral("%1:%2: expected \"name<TAB>value<TAB>unit<TAB>how\"").arg(fileName).arg(number);
            return false;
        }
        e.name = fields.at(0).trimmed();
        e.unit = fields.value(2).trimmed();
        e.how = fields.value(3).trimmed();
        expected->append(e);
    }
    return true;
}

QString pad(const QString &text, int width)
{
    return text.leftJustified(width);
}

// Seven significant digits, e.g. 0.1234567891 prints as 0.1234568.
QString number(double value)
{
    return QString::number(value, 'g', 7);
}

} // namespace

void SimulateCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        simulateOption,
        QStringLiteral("Simulate the project with ngspice and print its output variables. The analysis "
                       "(default --op) takes its values as the next arguments; put \"--\" before a negative one."),
        QStringLiteral("PROJECT")));
    parser.addOption(QCommandLineOption(QStringLiteral("op"), QStringLiteral("With --simulate: operating point.")));
    parser.addOption(QCommandLineOption(QStringLiteral("tran"), QStringLiteral("With --simulate: transient, STEP STOP.")));
    parser.addOption(QCommandLineOption(QStringLiteral("ac"),
                                        QStringLiteral("With --simulate: AC, dec|oct|lin POINTS FSTART FSTOP.")));
    parser.addOption(QCommandLineOption(QStringLiteral("dc"),
                                        QStringLiteral("With --simulate: DC sweep, SOURCE START STOP STEP.")));
    parser.addOption(QCommandLineOption(csvOption, QStringLiteral("With --simulate: write every point to FILE as CSV."),
                                        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        expectOption, QStringLiteral("With --simulate: compare with the values FILE gives (name, value, unit, how)."),
        QStringLiteral("FILE")));
    // The default 0.001 allows a difference of 0.1 %, and because the option has a default its
    // value always parses when it is not given.
    parser.addOption(QCommandLineOption(toleranceOption,
                                        QStringLiteral("With --expect: the relative difference allowed (default 0.001)."),
                                        QStringLiteral("REL"), QStringLiteral("0.001")));
    parser.addOption(QCommandLineOption(deckOption, QStringLiteral("With --simulate: also write the ngspice deck to FILE."),
                                        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(
        deckFormOption,
        QStringLiteral("With --simulate: the deck ngspice gets, flat (every sub-circuit written out, the default) or "
                       "hierarchical (one .subckt definition per library entry)."),
        QStringLiteral("FORM"), QStringLiteral("flat")));
    parser.addOption(QCommandLineOption(timeLimitOption,
                                        QStringLiteral("With --simulate: stop ngspice after SECONDS (default 60)."),
                                        QStringLiteral("SECONDS"), QStringLiteral("60")));
}

QString SimulateCommand::option() const
{
    return simulateOption;
}

QStringList SimulateCommand::companionOptions() const
{
    return runOptions();
}

bool SimulateCommand::isRequested(const QCommandLineParser &parser) const
{
    return parser.isSet(simulateOption);
}

int SimulateCommand::run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    // Every refusal names the project it is about.
    const QString projectFile = parser.value(simulateOption);
    HostAnalysis analysis;
    QString error;
    int code = 1;
    // analysisFromOptions sets code itself, 2 for conflicting analysis options and 1 otherwise, so
    // the exit code comes from there.
    if (!analysisFromOptions(parser, HostAnalysis::operatingPoint(), &analysis, &error, &code)) {
        // out is flushed before err so that anything already printed shows before the refusal when
        // both go to one terminal.
        out.flush();
        err << "subckt-host: " << projectFile << ": " << error << '\n';
        err.flush();
        return code;
    }
    return simulateProject(parser, projectFile, analysis, projectFile, out, err);
}

bool SimulateCommand::analysisFromOptions(const QCommandLineParser &parser, const HostAnalysis &fallback,
                                          HostAnalysis *analysis, QString *error, int *code)
{
    // Collects every analysis option that is set, so two of them can be named together in the
    // refusal.
    QStringList kinds;
    for (const QString &kind : analysisOptions) {
        if (parser.isSet(kind))
            kinds << kind;
    }
    // Options that do not fit together, as elsewhere: exit code 2.
    *code = 1;
    if (kinds.size() > 1) {
        *error = QStringLiteral("choose one analysis, not %1").arg(kinds.join(QStringLiteral(" and ")));
        *code = 2;
        return false;
    }
    // Only with no analysis option and no positional arguments is fallback taken. Arguments given
    // without an option are read as "op", and "--tran 1u 1m" gives kind "tran" with the arguments
    // 1u and 1m.
    if (kinds.isEmpty() && parser.positionalArguments().isEmpty()) {
        *analysis = fallback;
    } else if (!HostAnalysis::fromArguments(kinds.value(0, QStringLiteral("op")), parser.positionalArguments(), analysis,
                                            error)) {
        return false;
    }
    *error = analysis->check();
    return error->isEmpty();
}

QStringList SimulateCommand::runOptions()
{
    // Also the list run() gives as its companion options, so the standalone command and the
    // commands that reuse simulateProject accept the same run options.
    return analysisOptions + QStringList{csvOption, expectOption, toleranceOption, deckOption, deckFormOption, timeLimitOption};
}

int SimulateCommand::simulateProject(const QCommandLineParser &parser, const QString &projectFile,
                                     const HostAnalysis &analysis, const QString &label, QTextStream &out,
                                     QTextStream &err, const std::function<bool(const HostCheckFinding &)> &meant)
{
    // Flushes out before writing to err, prefixes the message with label and returns 1, so each
    // refusal can be written as "return fail(...)".
    const auto fail = [&err, &out, &label](const QString &message) {
        out.flush();
        err << "subckt-host: " << label << ": " << message << '\n';
        err.flush();
        return 1;
    };
    QString error;
    bool ok = false;
    const double tolerance = parser.value(toleranceOption).toDouble(&ok);
    if (!ok || tolerance < 0)
        return fail(QStringLiteral("--tolerance takes a number of at least 0"));
    const double seconds = parser.value(timeLimitOption).toDouble(&ok);
    // Any positive time up to one day is accepted; it is passed on in milliseconds, e.g. 60
    // becomes 60000, and a full day (86 400 000) still fits an int.
    if (!ok || seconds <= 0 || seconds > 24 * 3600)
        return fail(QStringLiteral("--time-limit takes a number of seconds above 0"));
    HostDeckWriter::Form deckForm = HostDeckWriter::Form::Flat;
    if (!HostDeckWriter::formFromName(parser.value(deckFormOption), &deckForm))
        return fail(QStringLiteral("--deck-form takes flat or hierarchical"));
    QList<Expected> expected;
    // The expect file is read before the project is loaded, so a bad file is refused before any
    // simulation.
    if (parser.isSet(expectOption) && !readExpected(parser.value(expectOption), &expected, &error))
        return fail(error);

    // Null when the factory has no component of that name or it is not a CCircuitSolverComponent;
    // both end in the "no circuit" refusal.
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    HostCircuit *circuit = model ? model->circuit() : nullptr;
    if (!circuit)
        return fail(QStringLiteral("the host has no circuit"));
    QString reason;
    if (!CommandProject::load(model, projectFile, err, &reason))
        return fail(reason);

    HostSimulation simulation(circuit);
    simulation.setTimeLimit(int(seconds * 1000));
    simulation.setDeckForm(deckForm);
    // The check reads the flat deck the run gets. For a hierarchical run it
    // writes its own first, so the two decks are not held at once.
    const bool shared = deckForm == HostDeckWriter::Form::Flat;
    // For a flat deck, prepare runs before the check so the check reads the very deck ngspice
    // gets. For a hierarchical one the check gets no deck and prepare waits until after it.
    bool prepared = shared && simulation.prepare(analysis);
    // What the check before simulating finds is told; the run goes on.
    for (const HostCheckFinding &finding : HostCircuitCheck(circuit, shared ? simulation.preparedDeck() : nullptr).findings()) {
        // Findings are only written to err; none of them stops the run. A finding for which meant
        // returns true is left out.
        if (!meant || !meant(finding))
            err << "subckt-host: " << label << ": " << finding.toString() << '\n';
    }
    err.flush();
    if (!shared)
        prepared = simulation.prepare(analysis);

    // Short-circuiting: a failed prepare or start skips the steps after it, and errorString then
    // gives the reason in fail.
    const bool started = prepared && simulation.start();
    const bool succeeded = started && simulation.waitForFinished();
    // The deck is written whether or not the run succeeded, so a failing deck can still be looked
    // at; a write error is told but does not change the exit code.
    if (parser.isSet(deckOption)) {
        QFile deck(parser.value(deckOption));
        if (!deck.open(QIODevice::WriteOnly | QIODevice::Text) || deck.write(simulation.deck().toUtf8()) < 0)
            err << "subckt-host: cannot write " << deck.fileName() << '\n';
    }
    for (const QString &note : simulation.notes())
        err << "subckt-host: left out " << note << '\n';
    // Every path after a successful load passes here before returning, so the shared circuit does
    // not keep the project once the command ends.
    circuit->clear();
    if (!succeeded)
        return fail(simulation.errorString());
    const HostSimulationResult result = simulation.result();
    for (const QString &warning : result.warnings)
        err << "ngspice: " << warning << '\n';
    err.flush();

    if (parser.isSet(csvOption)) {
        if (!result.writeCsv(parser.value(csvOption), &error))
            return fail(QStringLiteral("cannot write %1: %2").arg(parser.value(csvOption), error));
        out << "wrote " << result.vectors.size() << " vectors";
        if (!result.scale.name.isEmpty())
            out << " at " << result.scale.size() << " points";
        out << " to " << parser.value(csvOption) << '\n';
    }

    out << analysis.title();
    // last is the index of the sweep's final point. An unnamed scale, as an operating point has,
    // or an empty one leaves out the "values at" part.
    const qsizetype last = result.scale.size() - 1;
    if (!result.scale.name.isEmpty() && last >= 0)
        out << ": values at " << result.scale.name << " = " << number(result.scale.value(last)) << ' ' << result.scale.unit;
    out << '\n';

    // Name columns are at least 8 wide and two wider than the longest name among the simulated
    // vectors and the expected rows.
    int width = 8;
    for (const HostSimulationVector &v : result.vectors)
        width = qMax(width, int(v.name.size()) + 2);
    for (const Expected &e : expected)
        width = qMax(width, int(e.name.size()) + 2);
    // The value at the last point, e.g. the end time of a transient; a vector with no points is
    // asked for index 0.
    const auto valueOf = [](const HostSimulationVector &v) { return v.value(qMax<qsizetype>(0, v.size() - 1)); };

    if (expected.isEmpty()) {
        out << pad(QStringLiteral("name"), width) << pad(QStringLiteral("value"), 16) << "unit\n";
        for (const HostSimulationVector &v : result.vectors)
            out << pad(v.name, width) << pad(number(valueOf(v)), 16) << v.unit << '\n';
        out.flush();
        return 0;
    }

    int mismatches = 0;
    out << pad(QStringLiteral("name"), width) << pad(QStringLiteral("simulated"), 14) << pad(QStringLiteral("expected"), 14)
        << pad(QStringLiteral("unit"), 6) << pad(QStringLiteral("difference"), 12) << "how the expected value is found\n";
    for (const Expected &e : expected) {
        const HostSimulationVector *found = nullptr;
        // When names repeat, the last vector with that name is the one compared.
        for (const HostSimulationVector &v : result.vectors) {
            if (v.name == e.name)
                found = &v;
        }
        if (!found) {
            ++mismatches;
            out << pad(e.name, width) << pad(QStringLiteral("(none)"), 14) << pad(number(e.value), 14) << pad(e.unit, 6)
                << pad(QStringLiteral("MISSING"), 12) << e.how << '\n';
            continue;
        }
        const double simulated = valueOf(*found);
        // The relative difference to the expected value, with a floor of 1e-12 in the denominator
        // so an expected 0 does not divide by zero; simulated 1.001 against 1 gives 0.001, printed
        // as 0.1%.
        const double difference = std::fabs(simulated - e.value) / qMax(std::fabs(e.value), 1e-12);
        // With tolerance 0.001 and an expected 5, gaps up to 0.005 plus 1e-12 match, so 5.004
        // passes and 5.006 does not. For an expected 0, only gaps of at most 1e-12 match.
        const bool matches = std::fabs(simulated - e.value) <= tolerance * std::fabs(e.value) + 1e-12;
        if (!matches)
            ++mismatches;
        out << pad(e.name, width) << pad(number(simulated), 14) << pad(number(e.value), 14) << pad(found->unit, 6)
            << pad(QString::number(difference * 100, 'g', 2) + QLatin1Char('%') + (matches ? QString() : QStringLiteral(" !")), 12)
            << e.how << '\n';
    }
    out << (mismatches == 0 ? QStringLiteral("all %1 output variables match their expected values within %2 %\n")
                                  .arg(expected.size()).arg(tolerance * 100)
                            : QStringLiteral("%1 of %2 output variables do not match within %3 %\n")
                                  .arg(mismatches).arg(expected.size()).arg(tolerance * 100));
    out.flush();
    // A missing variable counts as a mismatch too, so any MISSING row also makes the exit code 1.
    return mismatches == 0 ? 0 : 1;
}
