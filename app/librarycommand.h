#pragma once

#include "appcommand.h"

// --library: every sub-circuit library entry of the host's dictionary with its
// terminals and their types, its exposed parameters by parameter group (with
// the user's group number) and its output variables.
class LibraryCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    bool isRequested(const QCommandLineParser &parser) const override;
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;
};
