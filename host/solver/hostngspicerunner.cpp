#include "hostngspicerunner.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

class HostNgspiceRunnerPrivate
{
public:
    QString program = QStringLiteral("ngspice");
    int timeLimit = 60000;
    QProcess *process = nullptr; // owned by the runner, one per run
    QTimer timer;
    HostNgspiceRunner::Outcome stopReason = HostNgspiceRunner::Outcome::Finished;
    QByteArray output, errorOutput;
};

HostNgspiceRunner::HostNgspiceRunner(QObject *parent)
    : QObject(parent)
    , d(new HostNgspiceRunnerPrivate)
{
    d->timer.setSingleShot(true);
    connect(&d->timer, &QTimer::timeout, this, [this] {
        if (!d->process)
            return;
        d->stopReason = Outcome::TimedOut;
        d->process->kill();
    });
}

HostNgspiceRunner::~HostNgspiceRunner()
{
    if (d->process) {
        d->process->disconnect(this);
        d->process->kill();
        d->process->waitForFinished(1000);
        delete d->process;
    }
    delete d;
}

void HostNgspiceRunner::setProgram(const QString &program)
{
    d->program = program;
}

QString HostNgspiceRunner::program() const
{
    return d->program;
}

void HostNgspiceRunner::setTimeLimit(int milliseconds)
{
    d->timeLimit = qMax(0, milliseconds);
}

int HostNgspiceRunner::timeLimit() const
{
    return d->timeLimit;
}

bool HostNgspiceRunner::isRunning() const
{
    return d->process != nullptr;
}

void HostNgspiceRunner::start(const QString &deckFile, const QString &workingDirectory)
{
    if (d->process)
        return;
    d->stopReason = Outcome::Finished;
    d->output.clear();
    d->errorOutput.clear();
    auto *process = new QProcess;
    d->process = process;
    process->setWorkingDirectory(workingDirectory);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { d->output += process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, this, [this, process] { d->errorOutput += process->readAllStandardError(); });

    const auto done = [this, process](Outcome outcome) {
        if (d->process != process)
            return;
        d->timer.stop();
        d->output += process->readAllStandardOutput();
        d->errorOutput += process->readAllStandardError();
        d->process = nullptr;
        process->deleteLater();
        emit finished(outcome, QString::fromLocal8Bit(d->output), QString::fromLocal8Bit(d->errorOutput));
    };
    connect(process, &QProcess::finished, this, [this, done](int, QProcess::ExitStatus status) {
        if (d->stopReason != Outcome::Finished)
            done(d->stopReason);
        else
            done(status == QProcess::CrashExit ? Outcome::Crashed : Outcome::Finished);
    });
    // Queued: a program that is not there fails inside start(), and callers
    // expect to hear of the outcome after start() returned.
    connect(
        process, &QProcess::errorOccurred, this,
        [this, done](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                done(d->stopReason == Outcome::Cancelled ? Outcome::Cancelled : Outcome::NotFound);
        },
        Qt::QueuedConnection);

    if (d->timeLimit > 0)
        d->timer.start(d->timeLimit);
    // -n: no .spiceinit of the user's, so a run depends on the deck alone.
    process->start(d->program, {QStringLiteral("-b"), QStringLiteral("-n"), deckFile});
}

void HostNgspiceRunner::cancel()
{
    if (!d->process)
        return;
    d->stopReason = Outcome::Cancelled;
    d->process->kill();
}

QStringList HostNgspiceRunner::failureReasons(const QString &output, const QString &errorOutput)
{
    // A floating node (singular matrix), no convergence, a time step too
    // small, an error message, a vector it could not make. Notes such as a
    // failed gmin step that a later method made good are no failure.
    static const QRegularExpression failed(
        QStringLiteral("singular matrix|timestep too small|simulation\\(s\\) aborted|iteration limit reached"
                       "|no convergence|non-convergence|without convergence|(dc|transient) solution failed"
                       "|operating point failed|transient op failed|interrupted due to error|lu decomposition failed"
                       "|is not available or has zero length|can't find model|^\\s*error\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList reasons;
    for (const QString &text : {errorOutput, output}) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Progress of "Trying gmin" runs into the warning on one line.
            QString reason = lines.at(i).simplified();
            const qsizetype at = reason.indexOf(QLatin1String("Warning:"));
            if (at > 0)
                reason = reason.mid(at);
            if (reason.isEmpty() || !failed.match(reason).hasMatch() || reasons.contains(reason))
                continue;
            // "Error on line 4 or its substitute:" names the line next.
            if (reason.endsWith(QLatin1Char(':')) && i + 1 < lines.size() && !lines.at(i + 1).trimmed().isEmpty())
                reason += QLatin1Char(' ') + lines.at(++i).simplified();
            reasons << reason;
        }
    }
    return reasons;
}
