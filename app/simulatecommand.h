#pragma once

#include "appcommand.h"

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
};
