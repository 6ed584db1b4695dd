#pragma once

#include "appcommand.h"

// --instantiate TYPE [--count N]: places N elements of a library type in the
// host's circuit, connects each terminal to a node of its own and prints what
// each element became: caption, terminals and their nodes, editable
// properties, internal elements (all levels) with their nodes, and the solver
// lines of its output variables.
class InstantiateCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    bool isRequested(const QCommandLineParser &parser) const override;
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;
};
