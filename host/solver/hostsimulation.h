#pragma once

#include "subckthost_export.h"

#include "hostanalysis.h"
#include "hostdeckwriter.h"
#include "hostsimulationresult.h"

#include <QObject>

class HostCircuit;
class HostSimulationPrivate;

// One simulation of the host's circuit: writes the deck for an analysis,
// runs ngspice on it (HostNgspiceRunner) in a temporary folder and reads the
// vectors it wrote. Everything happens through signals; the command line
// may wait with waitForFinished().
class SUBCKTHOST_EXPORT HostSimulation final : public QObject
{
    Q_OBJECT

public:
    explicit HostSimulation(HostCircuit *circuit, QObject *parent = nullptr);
    ~HostSimulation() override;

    void setProgram(const QString &program);
    QString program() const;
    void setTimeLimit(int milliseconds);
    int timeLimit() const;
    // Flat unless set: see HostDeckWriter.
    void setDeckForm(HostDeckWriter::Form form);
    HostDeckWriter::Form deckForm() const;
    // Also every terminal's voltage (HostDeckWriter::setTerminalVoltages),
    // for looking inside placed sub-circuits. Off unless set.
    void setTerminalVoltages(bool on);
    // Off unless set: see HostDeckWriter::setNetVoltages.
    void setNetVoltages(bool on);

    // False, with errorString() set and no signal, when the circuit cannot
    // be simulated as it is or a run is going on.
    bool start(const HostAnalysis &analysis);
    // The same in two steps, so that the check before simulating reads the
    // deck the run gets instead of writing its own: prepare() writes the
    // deck (false only when there is no circuit or a run is going on),
    // preparedDeck() is its writer until the run starts, and start() runs
    // it. Nothing may change the circuit between the two.
    bool prepare(const HostAnalysis &analysis);
    const HostDeckWriter *preparedDeck() const;
    bool start();
    void cancel();
    bool isRunning() const;
    // Spins an event loop until the run is over; the run's outcome.
    bool waitForFinished();

    // The last run's vectors, when it succeeded.
    HostSimulationResult result() const;
    // Why the last run failed: ngspice's own words when it said any.
    QString errorString() const;
    bool wasCancelled() const;
    // The deck of the last run, and the output variables it left out.
    QString deck() const;
    QStringList notes() const;

signals:
    void started();
    void finished(bool succeeded);

private:
    HostSimulationPrivate *const d;
};
