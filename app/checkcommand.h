#pragma once

#include "appcommand.h"

// --check PROJECT: loads the project and runs only the check before
// simulating (HostCircuitCheck): one "error: ..." or "warning: ..." line per
// finding on stdout. Exit code 1 when it finds an error (or the project
// cannot be read), 0 otherwise.
class CheckCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString option() const override;
    bool isRequested(const QCommandLineParser &parser) const override;
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;
};
