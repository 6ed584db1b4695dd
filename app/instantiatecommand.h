#pragma once

#include "appcommand.h"

// --instantiate TYPE [--count N]: places N elements of a library type in the
// host's circuit, connects each terminal to a node of its own and prints what
// each element became: caption, terminals and their nodes, editable
// properties, internal elements (all levels) with their nodes, and the solver
// lines of its output variables. An entry that cannot be placed whole
// (damaged, recursive, an inner type missing) is refused with the reason.
class InstantiateCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString option() const override;
    bool isRequested(const QCommandLineParser &parser) const override;
    QStringList companionOptions() const override;
    bool needsLibrary(const QCommandLineParser &parser) const override;
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;
};
