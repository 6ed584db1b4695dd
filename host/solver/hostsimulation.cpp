/*
 * Drives one ngspice run per prepared deck. prepare() has a HostDeckWriter write the deck text and
 * records the vectors, notes and scale unit it asks for. start() takes up that writer, writes the
 * deck into a fresh temporary folder and hands it to HostNgspiceRunner. The runner's finished
 * signal, connected in the constructor, turns the outcome into an error text or, after a clean
 * finish, into a result read through HostRawFile; it then drops the folder and emits finished. All
 * run state lives in HostSimulationPrivate and is reset by prepare(), so start() with no prepared
 * deck fails.
 */
#include "hostsimulation.h"

#include "hostcircuit.h"
#include "hostdeckwriter.h"
#include "hostngspicerunner.h"
#include "hostrawfile.h"

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {

// The runner gets this name relative to the temporary folder, which is its working directory.
const QString deckFileName = QStringLiteral("deck.cir");
// prepare() hands this name to the deck writer, and readResults() opens the same name in the run's
// folder.
const QString rawFileName = QStringLiteral("results.raw");

// ngspice's own words about what went wrong: its error output without the
// notes and progress it also writes there, else the error lines of stdout.
QString solverErrorText(const QString &output, const QString &errorOutput)
{
    QStringList lines;
    for (const QString &line : errorOutput.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("Note:")) || trimmed.startsWith(QLatin1String("Trying gmin"))
            || trimmed.startsWith(QLatin1String("Supplies reduced")))
            continue;
        lines << line.trimmed();
    }
    // Stdout is searched, for "error" in any case, only when stderr held nothing but blank lines,
    // notes and lines starting "Trying gmin" or "Supplies reduced".
    if (lines.isEmpty()) {
        for (const QString &line : output.split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("error"), Qt::CaseInsensitive))
                lines << line.trimmed();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Each stderr line that starts with "Warning" in any case, trimmed and kept once. A warning
// written twice keeps its first place.
QStringList warningsOf(const QString &errorOutput)
{
    QStringList warnings;
    for (const QString &line : errorOutput.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("Warning"), Qt::CaseInsensitive) && !warnings.contains(trimmed))
            warnings << trimmed;
    }
    return warnings;
}

} // namespace

class HostSimulationPrivate
{
public:
    HostCircuit *circuit = nullptr;
    HostNgspiceRunner runner;
    // Exists from start() until the finished handler resets it, and readResults() relies on it.
    // Its destruction removes the deck and the raw file.
    std::unique_ptr<QTemporaryDir> folder; // of the run going on
    HostAnalysis analysis;
    QList<HostDeckVector> vectors;
    QString scaleUnit;
    HostSimulationResult result;
    QString error;
    QString deck;
    // Cleared by prepare() and moved out by start(), so a deck is run at most once.
    std::unique_ptr<HostDeckWriter> writer; // of the deck prepared and not run yet
    QStringList notes;
    HostDeckWriter::Form deckForm = HostDeckWriter::Form::Flat;
    bool terminalVoltages = false;
    bool netVoltages = false;
    // Set only by the Cancelled outcome and cleared by prepare().
    bool cancelled = false;
    bool succeeded = false;

    bool readResults(const QString &errorOutput);
};

// When the raw file cannot be opened, this returns false with error left as the Finished handler
// cleared it. The handler then fills in ngspice's words, or "wrote no results".
bool HostSimulationPrivate::readResults(const QString &errorOutput)
{
    QFile file(folder->filePath(rawFileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<HostSimulationVector> found;
    if (!HostRawFile::read(&file, &found, &error))
        return false;
    HostSimulationResult r;
    r.analysis = analysis;
    // The plot's scale comes first (an operating point has none, but
    // ngspice still writes a vector there).
    if (analysis.kind != HostAnalysis::OperatingPoint) {
        // read() succeeds only with at least one vector, so first() has an element. Clearing imag
        // below keeps value() on the scale's real part, not a magnitude.
        r.scale = found.first();
        r.scale.name = analysis.scaleName();
        r.scale.unit = scaleUnit;
        r.scale.imag.clear();
    }
    if (!HostRawFile::pick(found, vectors, &r.vectors, &error))
        return false;
    // Magnitudes and phases come complex with no imaginary part.
    for (HostSimulationVector &v : r.vectors) {
        // Returns true for an empty imag, where clearing changes nothing. A complex vector whose
        // every imaginary part is zero becomes real: one CSV column, and value() then gives the
        // signed real part rather than its magnitude.
        if (std::all_of(v.imag.cbegin(), v.imag.cend(), [](double x) { return x == 0; }))
            v.imag.clear();
    }
    // Without output variables, everything ngspice computed.
    if (vectors.isEmpty()) {
        // Index 0 is skipped as the scale, except for an operating point, where it is listed too.
        // For example, "v(out)" gets V, while "i(r1)" and "vin#branch" get A.
        for (qsizetype i = analysis.kind == HostAnalysis::OperatingPoint ? 0 : 1; i < found.size(); ++i) {
            HostSimulationVector v = found.at(i);
            static const QRegularExpression voltage(QStringLiteral("^v\\(.*\\)$"));
            static const QRegularExpression current(QStringLiteral("^i\\(.*\\)$|#branch$"));
            v.unit = voltage.match(v.name).hasMatch() ? QStringLiteral("V")
                     : current.match(v.name).hasMatch() ? QStringLiteral("A") : QString();
            r.vectors.append(v);
        }
    }
    r.warnings = warningsOf(errorOutput);
    r.notes = notes;
    result = r;
    return true;
}

HostSimulation::HostSimulation(HostCircuit *circuit, QObject *parent)
    : QObject(parent)
    , d(new HostSimulationPrivate)
{
    d->circuit = circuit;
    connect(&d->runner, &HostNgspiceRunner::finished, this,
            [this](HostNgspiceRunner::Outcome outcome, const QString &output, const QString &errorOutput) {
                // Cleared first, so every path except a successful readResults() leaves the run
                // failed.
                d->succeeded = false;
                switch (outcome) {
                case HostNgspiceRunner::Outcome::NotFound:
                    d->error = QStringLiteral("The solver program \"%1\" could not be started. Install ngspice "
                                              "(Debian package \"ngspice\") and make sure it is on the PATH.")
                                   .arg(d->runner.program());
                    break;
                case HostNgspiceRunner::Outcome::TimedOut:
                    // For example, a limit of 2500 ms reads "2.5 s".
                    d->error = QStringLiteral("ngspice took longer than %1 s and was stopped.")
                                   .arg(d->runner.timeLimit() / 1000.0);
                    break;
                case HostNgspiceRunner::Outcome::Cancelled:
                    d->cancelled = true;
                    d->error = QStringLiteral("The simulation was cancelled.");
                    break;
                case HostNgspiceRunner::Outcome::Crashed:
                    d->error = QStringLiteral("ngspice crashed.\n") + solverErrorText(output, errorOutput);
                    break;
                case HostNgspiceRunner::Outcome::Finished:
                    d->error.clear();
                    // Numbers ngspice's fallbacks left after a failure are
                    // not the circuit's: the run failed, with its reasons.
                    if (const QStringList reasons = HostNgspiceRunner::failureReasons(output, errorOutput);
                        !reasons.isEmpty()) {
                        d->error = QStringLiteral("ngspice did not finish the run cleanly:\n") + reasons.join(QLatin1Char('\n'));
                        break;
                    }
                    d->succeeded = d->readResults(errorOutput);
                    if (!d->succeeded) {
                        // What ngspice said, after what was wrong with its file.
                        const QString said = solverErrorText(output, errorOutput);
                        // An error from HostRawFile stays first, with ngspice's words appended
                        // after it. With no such error, ngspice's words or the fallback text stand
                        // alone.
                        if (d->error.isEmpty())
                            d->error = said.isEmpty() ? QStringLiteral("ngspice wrote no results.") : said;
                        else if (!said.isEmpty())
                            d->error += QLatin1Char('\n') + said;
                    }
                    break;
                }
                // The folder is removed before the signal, so slots see the result, but the run's
                // files no longer exist.
                d->folder.reset();
                emit finished(d->succeeded);
            });
}

HostSimulation::~HostSimulation()
{
    delete d;
}

void HostSimulation::setProgram(const QString &program)
{
    d->runner.setProgram(program);
}

QString HostSimulation::program() const
{
    return d->runner.program();
}

void HostSimulation::setTimeLimit(int milliseconds)
{
    d->runner.setTimeLimit(milliseconds);
}

int HostSimulation::timeLimit() const
{
    return d->runner.timeLimit();
}

void HostSimulation::setDeckForm(HostDeckWriter::Form form)
{
    d->deckForm = form;
}

void HostSimulation::setNetVoltages(bool on)
{
    d->netVoltages = on;
}

HostDeckWriter::Form HostSimulation::deckForm() const
{
    return d->deckForm;
}

void HostSimulation::setTerminalVoltages(bool on)
{
    d->terminalVoltages = on;
}

bool HostSimulation::start(const HostAnalysis &analysis)
{
    // start() runs only after prepare() succeeds, so its failure leaves no signal.
    return prepare(analysis) && start();
}

bool HostSimulation::prepare(const HostAnalysis &analysis)
{
    // Reset before any check, so a refused prepare() leaves preparedDeck() null, and a later
    // start() fails with "No deck was prepared".
    d->writer.reset();
    // Refused before the state is cleared, so the run going on keeps its result, error and folder.
    if (d->runner.isRunning()) {
        d->error = QStringLiteral("A simulation is running already.");
        return false;
    }
    d->cancelled = false;
    d->succeeded = false;
    d->result = {};
    d->analysis = analysis;
    d->deck.clear();
    if (!d->circuit) {
        d->error = QStringLiteral("There is no circuit to simulate.");
        return false;
    }
    d->writer = std::make_unique<HostDeckWriter>(d->circuit);
    d->writer->setForm(d->deckForm);
    d->writer->setTerminalVoltages(d->terminalVoltages);
    d->writer->setNetVoltages(d->netVoltages);
    QTextStream deckStream(&d->deck);
    d->writer->write(deckStream, analysis, rawFileName);
    d->vectors = d->writer->vectors();
    d->notes = d->writer->notes();
    d->scaleUnit = d->writer->scaleUnit();
    return true;
}

const HostDeckWriter *HostSimulation::preparedDeck() const
{
    return d->writer.get();
}

// Every return below, failures included, destroys the taken writer. After any call the caller must
// prepare() again.
bool HostSimulation::start()
{
    // Taken up: a deck runs once, and its writer's record of a large
    // circuit is not kept through the run.
    const std::unique_ptr<HostDeckWriter> writer = std::move(d->writer);
    if (d->runner.isRunning()) {
        d->error = QStringLiteral("A simulation is running already.");
        return false;
    }
    if (!writer) {
        d->error = QStringLiteral("No deck was prepared for the run.");
        return false;
    }
    // prepare() succeeds even when the writer found problems, so that preparedDeck() can show
    // them; they are refused only here.
    if (!writer->problems().isEmpty()) {
        d->error = QStringLiteral("The circuit cannot be simulated:\n") + writer->problems().join(QLatin1Char('\n'));
        return false;
    }

    d->folder = std::make_unique<QTemporaryDir>();
    // An invalid folder gives an empty name, which the check below never reaches.
    QSaveFile file(d->folder->isValid() ? d->folder->filePath(deckFileName) : QString());
    // QSaveFile writes the deck only on commit(). If any step fails, the folder is dropped, so no
    // stale run directory is kept.
    if (!d->folder->isValid() || !file.open(QIODevice::WriteOnly) || file.write(d->deck.toUtf8()) < 0 || !file.commit()) {
        d->error = QStringLiteral("The solver's input could not be written to a temporary folder.");
        d->folder.reset();
        return false;
    }
    d->runner.start(deckFileName, d->folder->path());
    emit started();
    return true;
}

void HostSimulation::cancel()
{
    d->runner.cancel();
}

bool HostSimulation::isRunning() const
{
    return d->runner.isRunning();
}

bool HostSimulation::waitForFinished()
{
    if (d->runner.isRunning()) {
        // finished is emitted from the runner's signal inside this loop, which then quits. Without
        // a running run, the last outcome is returned at once.
        QEventLoop loop;
        connect(this, &HostSimulation::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return d->succeeded;
}

HostSimulationResult HostSimulation::result() const
{
    return d->result;
}

QString HostSimulation::errorString() const
{
    return d->error;
}

bool HostSimulation::wasCancelled() const
{
    return d->cancelled;
}

QString HostSimulation::deck() const
{
    return d->deck;
}

QStringList HostSimulation::notes() const
{
    return d->notes;
}
