#pragma once

#include "subckthost_export.h"

#include <hostsimulationresult.h>

#include <QWidget>

class QChartView;
class HostResultsWindowPrivate;

// The results of one simulation: a table of the output variables (name,
// value, unit; the value at the end of a sweep), a plot of a transient, AC
// or DC sweep run with units on its axes (AC as magnitude in dB over a
// logarithmic frequency axis), ngspice's warnings, and export to CSV.
class SUBCKTHOST_EXPORT HostResultsWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit HostResultsWindow(QWidget *parent = nullptr);
    ~HostResultsWindow() override;

    void setResult(const HostSimulationResult &result);
    HostSimulationResult result() const;

    // False, with error set, when the file cannot be written.
    bool exportCsv(const QString &fileName, QString *error = nullptr) const;
    // Where the Export CSV dialog starts (the project's folder); empty: the
    // working folder.
    void setExportFolder(const QString &folder);
    QString exportFolder() const;
    // The file a name typed in the export dialog stands for: ".csv" added
    // unless it ends so ("run.1" is "run.1.csv").
    static QString csvFileName(const QString &typed);
    QChartView *chartView() const;
    // Whether the plot draws the voltages and currents inside placed
    // sub-circuits ("V(X1.mid)", "I(X1.R1)") too; the table always lists
    // them. Off unless set: a circuit of many instances would bury its own
    // nets under theirs.
    void setPlotsInside(bool on);
    // Whether a vector's name is one of those inside ("V(X1.mid)"): the
    // circuit's own nets never hold a ".".
    static bool isInside(const QString &vectorName);

private:
    HostResultsWindowPrivate *const d;
};
