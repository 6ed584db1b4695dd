/*
 * Runs the --test-bench command: it checks the entry name, builds a TestBench for it, applies
 * --ground, --in and --load in that order, and picks the analysis. It then writes the bench as a
 * project in a temporary folder and hands that file to SimulateCommand, which runs it and prints
 * the results. Every refusal goes through one helper that prints to the error stream and yields
 * exit code 1; the exception is analysis-option errors, which keep the code SimulateCommand chose.
 * --save-bench loads the written project into the host circuit, saves it from there and clears the
 * circuit again before the run.
 */
#include "testbenchcommand.h"

#include "commandproject.h"
#include "libraryentrycheck.h"
#include "simulatecommand.h"
#include "testbench.h"

#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcircuit.h>
#include <hostelementdescdict.h>
#include <hostobjectloadsave.h>
#include <hostprojectfile.h>

#include <ielementdescdict.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Option names without the leading dashes, as QCommandLineParser takes them; refusals add "--"
// back where they name an option.
const QString testBenchOption = QStringLiteral("test-bench");
const QString inOption = QStringLiteral("in");
const QString groundOption = QStringLiteral("ground");
const QString loadOption = QStringLiteral("load");
const QString saveBenchOption = QStringLiteral("save-bench");

// The phrase a role reads as inside a sentence, used by describe() and when refusing a load on a
// terminal that is not an output. The final return only covers a value outside the enum.
QString roleName(TestBench::Role role)
{
    switch (role) {
    case TestBench::Role::Input: return QStringLiteral("an input");
    case TestBench::Role::Ground: return QStringLiteral("ground");
    case TestBench::Role::Output: return QStringLiteral("an output");
    case TestBench::Role::Open: return QStringLiteral("open");
    }
    return {};
}

// What the bench is, one line per terminal.
void describe(const TestBench &bench, QTextStream &out)
{
    out << bench.typeName() << " alone on a bench:\n";
    for (const TestBench::Terminal &t : bench.terminals()) {
        out << "  " << t.name << ": ";
        // Inputs show their source as TestBenchSource writes it, outputs show their load, and
        // ground and open terminals show only their role.
        if (t.role == TestBench::Role::Input)
            out << "input, " << t.source.text();
        else if (t.role == TestBench::Role::Output)
            out << "output, " << (t.load.isEmpty() ? QStringLiteral("no load") : QStringLiteral("load ") + t.load);
        else
            out << roleName(t.role);
        out << '\n';
    }
}

} // namespace

void TestBenchCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        testBenchOption,
        QStringLiteral("Simulate the library entry ENTRY alone: sources on the terminals --in names, ground on those "
                       "--ground names (else on those that look like ground), every other terminal an output whose "
                       "voltage is printed with the entry's output variables. Analysis options as for --simulate; "
                       "without one, AC for an entry with capacitors or inductors, else the operating point."),
        QStringLiteral("ENTRY")));
    parser.addOption(QCommandLineOption(
        inOption,
        QStringLiteral("With --test-bench: drive TERMINAL with a voltage source: dc:VALUE, ac:MAGNITUDE, "
                       "step:FROM,TO,DELAY[,RISE] or sin:OFFSET,AMPLITUDE,FREQUENCY[,DELAY]. Repeat for more inputs."),
        QStringLiteral("TERMINAL=SOURCE")));
    parser.addOption(QCommandLineOption(groundOption,
                                        QStringLiteral("With --test-bench: TERMINAL is ground. Repeat for more."),
                                        QStringLiteral("TERMINAL")));
    parser.addOption(QCommandLineOption(loadOption,
                                        QStringLiteral("With --test-bench: a resistor of OHMS from the output TERMINAL "
                                                       "to ground. Repeat for more."),
                                        QStringLiteral("TERMINAL=OHMS")));
    parser.addOption(QCommandLineOption(saveBenchOption,
                                        QStringLiteral("With --test-bench: also save the bench as the project FILE."),
                                        QStringLiteral("FILE")));
}

QString TestBenchCommand::option() const
{
    return testBenchOption;
}

bool TestBenchCommand::isRequested(const QCommandLineParser &parser) const
{
    return parser.isSet(testBenchOption);
}

QStringList TestBenchCommand::companionOptions() const
{
    // The bench's own options plus every run option --simulate takes, since the bench is run
    // through SimulateCommand.
    return QStringList{inOption, groundOption, loadOption, saveBenchOption} + SimulateCommand::runOptions();
}

int TestBenchCommand::run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    // Every refusal names the entry as it was given.
    const QString given = parser.value(testBenchOption);
    // Flushes out first so anything already printed comes before the refusal. It always returns 1,
    // so callers can return its result as the exit code.
    const auto fail = [&err, &out, &given](const QString &message) {
        out.flush();
        err << "subckt-host: " << given << ": " << message << '\n';
        err.flush();
        return 1;
    };

    // The plugin places only what its library holds: a path must lead there.
    const QFileInfo file(given);
    // A value holding a separator is taken as a path: it must exist and sit directly in the
    // library folder, compared by canonical paths so links and relative forms still match. Either
    // way only the file-name part names the entry below, so a path into the library and the bare
    // name reach the same entry.
    if (given.contains(QLatin1Char('/')) || given.contains(QDir::separator())) {
        if (!file.exists())
            return fail(QStringLiteral("no such file"));
        if (QFileInfo(file.absolutePath()).canonicalFilePath() != QFileInfo(LibraryEntryCheck::libraryFolder()).canonicalFilePath())
            return fail(QStringLiteral("not in the library folder %1; only its entries can be placed")
                            .arg(QDir::toNativeSeparators(LibraryEntryCheck::libraryFolder())));
    }
    // The solver component supplies both the library dictionary the bench looks entries up in and
    // the circuit that --save-bench loads into; without it nothing can run.
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    HostCircuit *circuit = model ? model->circuit() : nullptr;
    if (!circuit)
        return fail(QStringLiteral("the host has no circuit"));
    TestBench bench(model->elementDescDict(), file.fileName());
    if (!bench.error().isEmpty())
        return fail(bench.error());

    QStringList names;
    for (const TestBench::Terminal &t : bench.terminals())
        names << t.name;
    // Shared by --ground and --in, so a terminal named by both, or named twice by either, is
    // refused.
    QStringList seen;
    // The terminal a value names, once: -1, with the refusal said, otherwise.
    const auto terminalOf = [&](const QString &name, const QString &option) {
        const int index = bench.terminalIndex(name);
        if (index < 0) {
            fail(QStringLiteral("--%1: no terminal \"%2\" (the entry has %3)").arg(option, name, names.join(QStringLiteral(", "))));
            return -1;
        }
        if (seen.contains(name)) {
            fail(QStringLiteral("terminal %1 is given twice").arg(name));
            return -1;
        }
        seen << name;
        return index;
    };
    // Cuts at the first '=' and trims both sides: "in = ac:1" gives "in" and "ac:1", and "a=b=c"
    // gives "a" and "b=c". No '=' (at is -1) or a leading '=' (at is 0) both return false, so a
    // value without a terminal name is refused.
    const auto split = [](const QString &value, QString *left, QString *right) {
        const qsizetype at = value.indexOf(QLatin1Char('='));
        *left = value.left(at).trimmed();
        *right = value.mid(at + 1).trimmed();
        return at > 0;
    };

    // Grounds are applied before inputs and loads. A load checks the role its terminal ends up
    // with, so a load on a guessed ground is refused unless --ground names other terminals and
    // frees it.
    const QStringList grounds = parser.values(groundOption);
    if (!grounds.isEmpty()) {
        // Named grounds stand instead of the guessed ones.
        for (int i = 0; i < bench.terminals().size(); ++i) {
            if (bench.terminals().at(i).role == TestBench::Role::Ground)
                bench.setRole(i, TestBench::Role::Output);
        }
    }
    for (const QString &name : grounds) {
        const int index = terminalOf(name.trimmed(), groundOption);
        if (index < 0)
            return 1;
        bench.setRole(index, TestBench::Role::Ground);
    }
    // An --in terminal becomes an input whatever role it had, including a guessed ground.
    for (const QString &value : parser.values(inOption)) {
        QString name, text, error;
        if (!split(value, &name, &text))
            return fail(QStringLiteral("--in takes TERMINAL=SOURCE, not \"%1\"").arg(value));
        const int index = terminalOf(name, inOption);
        if (index < 0)
            return 1;
        TestBenchSource source;
        if (!TestBenchSource::parse(text, &source, &error))
            return fail(QStringLiteral("--in %1: %2").arg(name, error));
        bench.setRole(index, TestBench::Role::Input);
        bench.setSource(index, source);
    }
    QStringList loaded;
    for (const QString &value : parser.values(loadOption)) {
        QString name, ohms;
        if (!split(value, &name, &ohms))
            return fail(QStringLiteral("--load takes TERMINAL=OHMS, not \"%1\"").arg(value));
        // Loads keep their own list apart from seen and call terminalIndex directly, because they
        // also need the terminal to be an output by this point.
        const int index = bench.terminalIndex(name);
        if (index < 0)
            return fail(QStringLiteral("--load: no terminal \"%1\" (the entry has %2)").arg(name, names.join(QStringLiteral(", "))));
        const TestBench::Role role = bench.terminals().at(index).role;
        if (role != TestBench::Role::Output)
            return fail(QStringLiteral("--load: %1 is %2; a load goes on an output").arg(name, roleName(role)));
        if (loaded.contains(name))
            return fail(QStringLiteral("--load: terminal %1 is given twice").arg(name));
        loaded << name;
        bench.setLoad(index, ohms);
    }

    HostAnalysis analysis;
    QString error;
    int code = 1;
    // The bench's default analysis stands when no analysis option is given. On a refusal the exit
    // code is the one analysisFromOptions sets, or 1 if it sets none.
    if (!SimulateCommand::analysisFromOptions(parser, bench.defaultAnalysis(), &analysis, &error, &code)) {
        fail(error);
        return code;
    }
    bench.setAnalysis(analysis);
    // Asked only once the analysis is set, since a DC sweep names one of the bench's terminals.
    if (const QString problem = bench.problem(); !problem.isEmpty())
        return fail(problem);
    // Warnings carry the same prefix as refusals but do not stop the run.
    for (const QString &warning : bench.warnings())
        err << "subckt-host: " << given << ": " << warning << '\n';
    err.flush();

    // The temporary folder and its bench.vmproj are removed when run returns, so they last through
    // the simulation below. The write is checked in full: an invalid folder, a short write or a
    // failed flush is refused just like a failed open.
    QTemporaryDir folder;
    const QString benchFile = folder.filePath(QStringLiteral("bench.vmproj"));
    QFile project(benchFile);
    const QByteArray bytes = bench.project().toByteArray(1);
    if (!folder.isValid() || !project.open(QIODevice::WriteOnly) || project.write(bytes) != bytes.size() || !project.flush())
        return fail(QStringLiteral("cannot write the bench in a temporary folder"));
    project.close();
    if (parser.isSet(saveBenchOption)) {
        // Saved as the window saves it, every property written out.
        QString reason;
        if (!CommandProject::load(model, benchFile, err, &reason))
            return fail(reason);
        const bool written = HostProjectFile::write(circuit, model->objectLoadSave(), parser.value(saveBenchOption));
        // Cleared whether or not the write succeeded, so the bench loaded here does not stay in
        // the host circuit.
        circuit->clear();
        if (!written)
            return fail(QStringLiteral("cannot write %1").arg(parser.value(saveBenchOption)));
    }
    // The bench is described only after every refusal above has passed.
    describe(bench, out);
    // Runs the written file with the project's form of the analysis, in which a DC sweep names a
    // source caption rather than a terminal. The predicate matches only warning findings that
    // isOwnFinding recognises as the bench's own probes; errors never match. The exit code is
    // simulateProject's.
    return SimulateCommand::simulateProject(parser, benchFile, bench.projectAnalysis(), given, out, err,
                                            [&bench](const HostCheckFinding &finding) {
                                                return finding.severity == HostCheckFinding::Severity::Warning
                                                    && bench.isOwnFinding(finding.text);
                                            });
}
