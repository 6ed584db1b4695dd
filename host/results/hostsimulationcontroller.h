#pragma once

#include "subckthost_export.h"

#include <hostanalysis.h>

#include <QObject>

class QProgressDialog;
class QWidget;
class HostCircuit;
class HostResultsWindow;
class HostSimulation;
class HostSimulationControllerPrivate;

// The window's Simulate command: asks for the analysis, runs ngspice while a
// progress dialog offers Cancel, then shows the results window, or ngspice's
// own error text in a message box. The window stays usable: nothing waits.
class SUBCKTHOST_EXPORT HostSimulationController final : public QObject
{
    Q_OBJECT

public:
    // window: parent of the dialogs; may be null.
    HostSimulationController(HostCircuit *circuit, QWidget *window, QObject *parent = nullptr);
    ~HostSimulationController() override;

    // The analysis dialog, then start() with what it gives.
    void run();
    // Runs the analysis without asking; false when it could not start (the
    // reason is shown).
    bool start(const HostAnalysis &analysis);

    HostSimulation *simulation() const;
    QProgressDialog *progressDialog() const;
    HostResultsWindow *resultsWindow() const; // null until a run succeeded
    // Captions of the circuit's voltage and current sources.
    QStringList sources() const;

signals:
    void finished(bool succeeded);

private:
    HostSimulationControllerPrivate *const d;
};
