#pragma once

#include "appcommand.h"

// --test-bench ENTRY --in TERMINAL=SOURCE ... [--ground TERMINAL ...]
//              [--load TERMINAL=OHMS ...] [--save-bench FILE] [analysis and
//              run options as --simulate takes them]
// Simulates one library entry alone (TestBench): sources on its inputs,
// ground, every other terminal an output whose voltage is printed beside
// the entry's own output variables. Without an analysis option, AC for an
// entry holding capacitors or inductors, else the operating point; a DC
// sweep names the input terminal whose source it sweeps. --save-bench
// keeps the bench as a project that --simulate and the window open.
class TestBenchCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString option() const override;
    bool isRequested(const QCommandLineParser &parser) const override;
    QStringList companionOptions() const override;
    bool takesArguments() const override { return true; }
    bool needsLibrary(const QCommandLineParser &) const override { return true; }
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;
};
