#pragma once

#include "subckthost_export.h"

#include "hostanalysis.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

// One vector of results: real, or complex for an AC run.
struct SUBCKTHOST_EXPORT HostSimulationVector
{
    QString name;
    QString unit;
    QList<double> real;
    QList<double> imag; // empty for a real vector

    bool isComplex() const { return !imag.isEmpty(); }
    qsizetype size() const { return real.size(); }
    // The value as a table shows it: the magnitude of a complex one.
    double value(qsizetype index) const;
    double phaseDegrees(qsizetype index) const;
};

// What one run of the solver gave: the sweep its vectors run along (empty
// for an operating point), the vectors, and ngspice's warnings.
struct SUBCKTHOST_EXPORT HostSimulationResult
{
    HostAnalysis analysis;
    HostSimulationVector scale;
    QList<HostSimulationVector> vectors;
    QStringList warnings;
    // What the deck writer left out, and why (an output variable whose name
    // differs from another's only in case, one its entry no longer has).
    QStringList notes;

    // One row per point: the sweep, then each vector (magnitude and phase
    // in degrees for a complex one). Headers carry units in brackets.
    bool writeCsv(QTextStream &stream) const;
    bool writeCsv(const QString &fileName, QString *error = nullptr) const;
};
