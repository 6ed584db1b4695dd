/*
 * Runs the circuit check and, only when it finds something, shows a modal box listing each finding
 * as a bullet, with Simulate Anyway and Cancel. The box's answer decides whether the caller's run
 * goes on.
 */
#include "simulationcheckprompt.h"

#include <hostcircuitcheck.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

bool SimulationCheckPrompt::confirm(HostCircuit *circuit, QWidget *parent)
{
    const QList<HostCheckFinding> findings = HostCircuitCheck(circuit).findings();
    if (findings.isEmpty())
        return true;
    const bool errors = HostCircuitCheck::hasErrors(findings);
    QStringList lines;
    for (const HostCheckFinding &finding : findings)
        lines << QStringLiteral("• ") + finding.toString();
    const auto tr = [](const char *text) { return QCoreApplication::translate("SimulationCheckPrompt", text); };
    QMessageBox box(errors ? QMessageBox::Critical : QMessageBox::Warning, tr("Check Before Simulating"),
                    errors ? tr("The circuit has errors: ngspice would fail on it or simulate another circuit.")
                           : tr("The check before simulating found something to look at."),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("simulationCheckBox"));
    box.setInformativeText(lines.join(QLatin1Char('\n')));
    QPushButton *goOn = box.addButton(tr("Simulate Anyway"), QMessageBox::AcceptRole);
    QPushButton *stop = box.addButton(QMessageBox::Cancel);
    // When there are errors, Cancel is the default so Enter stops the run; for warnings alone,
    // Enter goes on.
    box.setDefaultButton(errors ? stop : goOn);
    box.exec();
    // Anything other than a click on Simulate Anyway, Cancel and Escape included, returns false.
    return box.clickedButton() == goOn;
}
