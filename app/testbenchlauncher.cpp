#include "testbenchlauncher.h"

#include "testbench.h"
#include "testbenchdialog.h"

#include <hostproject.h>
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>


#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>

class TestBenchLauncherPrivate
{
public:
    IElementDescDict *dict = nullptr;
    QPointer<HostProject> project;
    QPointer<HostSimulationController> simulation;
    QPointer<QWidget> window;
};

TestBenchLauncher::TestBenchLauncher(IElementDescDict *dict, HostProject *project, HostSimulationController *simulation,
                                     QWidget *window, QObject *parent)
    : QObject(parent)
    , d(new TestBenchLauncherPrivate)
{
    d->dict = dict;
    d->project = project;
    d->simulation = simulation;
    d->window = window;
}

TestBenchLauncher::~TestBenchLauncher()
{
    delete d;
}

bool TestBenchLauncher::simulateAlone(const QString &typeName)
{
    if (!d->project || !d->simulation)
        return false;
    // The bench would replace the circuit under a run that is going on.
    if (d->simulation->simulation()->isRunning()) {
        QMessageBox::information(d->window, tr("Simulate Alone"), tr("A simulation is running; try again when it is over."));
        return false;
    }
    TestBenchDialog dialog(d->dict, typeName, d->window);
    if (!dialog.bench().error().isEmpty()) {
        QMessageBox::warning(d->window, tr("Simulate Alone"),
                             tr("%1 cannot be simulated alone: %2").arg(typeName, dialog.bench().error()));
        return false;
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TestBench &bench = dialog.bench();

    // Handed over in a file that is gone once read, so that Save asks for a
    // name instead of writing into a temporary folder.
    QTemporaryDir folder;
    const QString file = folder.filePath(QFileInfo(typeName).completeBaseName() + QStringLiteral(" bench.vmproj"));
    QFile out(file);
    const QByteArray bytes = bench.project().toByteArray(1);
    if (!folder.isValid() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        QMessageBox::warning(d->window, tr("Simulate Alone"), tr("The bench could not be written in a temporary folder."));
        return false;
    }
    out.close();
    if (!d->project->loadProject(file))
        return false;
    out.remove();

    // The project set aside gave its names up: the bench has the captions it
    // was built with, its sources' among them.
    d->simulation->start(bench.projectAnalysis());
    return true;
}
