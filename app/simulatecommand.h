#pragma once

#include "appcommand.h"

#include <hostanalysis.h>
#include <hostcircuitcheck.h>

#include <functional>

// --simulate PROJECT [--op | --tran STEP STOP | --ac dec|oct|lin POINTS FSTART FSTOP
//                     | --dc SOURCE START STOP STEP] [--csv FILE] [--expect FILE]
// Loads the project, runs ngspice on it and prints each output variable
// (name, value, unit; the value at the last point of a sweep) or writes
// every point to a CSV file. --expect compares with the values a file gives
// and fails when one is off by more than --tolerance.
class SimulateCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString option() const override;
    bool isRequested(const QCommandLineParser &parser) const override;
    QStringList companionOptions() const override;
    bool takesArguments() const override { return true; }
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;

    // Shared with the commands that simulate a project of their own making.
    // The options that shape a run (the analysis, --csv, --expect,
    // --tolerance, --deck, --deck-form, --time-limit).
    static QStringList runOptions();
    // The analysis the options ask for, fallback when none; false with the
    // reason and the exit code (2 for two analyses) when they do not make one.
    static bool analysisFromOptions(const QCommandLineParser &parser, const HostAnalysis &fallback,
                                    HostAnalysis *analysis, QString *error, int *code);
    // Loads projectFile, runs the analysis with the run options and prints
    // the results; every refusal starts with label. What the check before
    // simulating finds is told unless meant says the project has it by design.
    static int simulateProject(const QCommandLineParser &parser, const QString &projectFile, const HostAnalysis &analysis,
                               const QString &label, QTextStream &out, QTextStream &err,
                               const std::function<bool(const HostCheckFinding &)> &meant = {});
};
