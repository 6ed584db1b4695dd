#pragma once

#include "appcommand.h"

// --replace-entry TYPE --with FILE [--in-project P.vmproj] [--save-as OUT.vmproj]:
// opens the project (printing what it names that its entries no longer
// have), replaces the library entry TYPE with FILE, prints how the elements
// placed from it were rebuilt, and saves the project if asked.
class ReplaceEntryCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString option() const override;
    bool isRequested(const QCommandLineParser &parser) const override;
    QStringList companionOptions() const override;
    bool needsLibrary(const QCommandLineParser &) const override { return true; }
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;
};
