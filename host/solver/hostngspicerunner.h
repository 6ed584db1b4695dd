#pragma once

#include "subckthost_export.h"

#include <QObject>

class HostNgspiceRunnerPrivate;

// Runs ngspice on a deck as a separate batch process, so that a crash or a
// hang of the solver never takes the host down. A time limit and cancel()
// stop it; the GUI thread never waits for it.
class SUBCKTHOST_EXPORT HostNgspiceRunner final : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Finished, Crashed, NotFound, TimedOut, Cancelled };
    Q_ENUM(Outcome)

    explicit HostNgspiceRunner(QObject *parent = nullptr);
    ~HostNgspiceRunner() override;

    // The ngspice program, "ngspice" from PATH unless set.
    void setProgram(const QString &program);
    QString program() const;
    // Milliseconds; 0 means no limit.
    void setTimeLimit(int milliseconds);
    int timeLimit() const;

    // Runs "ngspice -b -n deckFile" in workingDirectory. Ignored while running.
    void start(const QString &deckFile, const QString &workingDirectory);
    void cancel();
    bool isRunning() const;

    // What in ngspice's output says the run did not finish cleanly: one line
    // per reason, empty for a clean run. Its exit code cannot tell: in batch
    // mode with a .control block it exits 1 after a clean run too.
    static QStringList failureReasons(const QString &output, const QString &errorOutput);

signals:
    // Once per start(); output and errorOutput are ngspice's stdout and stderr.
    void finished(HostNgspiceRunner::Outcome outcome, const QString &output, const QString &errorOutput);

private:
    HostNgspiceRunnerPrivate *const d;
};
