/*
 * Joins the analysis dialog, HostSimulation and the results window. run asks for an analysis and
 * hands it to start, which launches the simulation and shows a busy progress dialog whose Cancel
 * is wired to the simulation. When HostSimulation emits finished, the dialog is hidden. A success
 * is then shown in a results window that is created once and reused, and a failure shows ngspice's
 * error text unless the run was cancelled. The analysis last accepted is remembered and preset in
 * the dialog on the next run.
 */
#include "hostsimulationcontroller.h"

#include "hostanalysisdialog.h"
#include "hostresultswindow.h"

#include <hostcircuit.h>
#include <hostsimulation.h>

#include <icircuitelement.h>
#include <ielementdesc.h>

#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

namespace {

constexpr int sourceKind = 1;

} // namespace

class HostSimulationControllerPrivate
{
public:
    HostCircuit *circuit = nullptr;
    QPointer<QWidget> window;
    bool ownsWidgets = false; // without a window, the controller deletes its dialogs
    HostSimulation *simulation = nullptr;     // child of the controller
    QProgressDialog *progress = nullptr;      // child of the controller's window, or owned
    // The results window can be deleted along with its parent window, which resets this pointer to
    // null, so the next success creates a new one.
    QPointer<HostResultsWindow> results;
    // Preset for the first analysis dialog: a transient with 1u and 1m, replaced by each analysis
    // the user accepts.
    HostAnalysis last = HostAnalysis::transient(QStringLiteral("1u"), QStringLiteral("1m"));

    void showError(const QString &text)
    {
        QMessageBox box(QMessageBox::Critical, QObject::tr("Simulation Failed"),
                        QObject::tr("The simulation did not succeed."), QMessageBox::Ok, window);
        box.setInformativeText(text);
        box.exec();
    }
};

HostSimulationController::HostSimulationController(HostCircuit *circuit, QWidget *window, QObject *parent)
    : QObject(parent)
    , d(new HostSimulationControllerPrivate)
{
    d->circuit = circuit;
    d->window = window;
    // Without a window, the progress dialog and the results window have no parent, so the
    // destructor has to delete them.
    d->ownsWidgets = window == nullptr;
    d->simulation = new HostSimulation(circuit, this);
    // Every net's voltage, under the name the canvas shows.
    d->simulation->setNetVoltages(true);
    d->progress = new QProgressDialog(tr("ngspice is running…"), tr("Cancel"), 0, 0, window);
    d->progress->setWindowTitle(tr("Simulate"));
    d->progress->setWindowModality(Qt::WindowModal);
    d->progress->setMinimumDuration(0);
    // With auto-reset and auto-close off, the dialog stays up until the finished handler hides it.
    // Its 0 to 0 range shows a busy indicator instead of a percentage.
    d->progress->setAutoReset(false);
    d->progress->setAutoClose(false);
    d->progress->reset();
    d->progress->hide();
    connect(d->progress, &QProgressDialog::canceled, d->simulation, &HostSimulation::cancel);
    connect(d->simulation, &HostSimulation::finished, this, [this](bool succeeded) {
        d->progress->reset();
        d->progress->hide();
        if (succeeded) {
            if (!d->results)
                d->results = new HostResultsWindow(d->window);
            d->results->setResult(d->simulation->result());
            d->results->show();
            d->results->raise();
        } else if (!d->simulation->wasCancelled()) {
            d->showError(d->simulation->errorString());
        }
        emit finished(succeeded);
    });
}

HostSimulationController::~HostSimulationController()
{
    if (d->ownsWidgets) {
        delete d->progress;
        delete d->results;
    }
    delete d;
}

QStringList HostSimulationController::sources() const
{
    QStringList captions;
    // Checking circuit in the loop condition gives an empty list when there is no circuit.
    for (int i = 0; d->circuit && i < d->circuit->elementCount(); ++i) {
        ICircuitElement *element = d->circuit->element(i);
        IElementDesc *desc = element->elementDesc();
        if (desc && desc->elementKind() == sourceKind)
            captions << element->caption();
    }
    return captions;
}

void HostSimulationController::run()
{
    // Simulate while a run is going is ignored instead of opening the dialog again.
    if (d->simulation->isRunning())
        return;
    HostAnalysisDialog dialog(sources(), d->window);
    dialog.setAnalysis(d->last);
    if (dialog.exec() != QDialog::Accepted)
        return;
    d->last = dialog.analysis();
    start(d->last);
}

bool HostSimulationController::start(const HostAnalysis &analysis)
{
    if (!d->simulation->start(analysis)) {
        d->showError(d->simulation->errorString());
        return false;
    }
    // The dialog is shown only after start succeeded, so a run that could not start leaves no
    // progress dialog behind.
    d->progress->setLabelText(tr("ngspice is running: %1").arg(analysis.title()));
    d->progress->setRange(0, 0);
    d->progress->show();
    return true;
}

HostSimulation *HostSimulationController::simulation() const
{
    return d->simulation;
}

QProgressDialog *HostSimulationController::progressDialog() const
{
    return d->progress;
}

HostResultsWindow *HostSimulationController::resultsWindow() const
{
    return d->results;
}
