#pragma once

#include "appcommand.h"

// --library: every sub-circuit library entry of the host's dictionary with its
// terminals and their types, its exposed parameters by parameter group (with
// the user's group number) and its output variables; an entry that cannot be
// placed whole says why, on stdout under the entry and on stderr with its file.
class LibraryCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString option() const override;
    bool isRequested(const QCommandLineParser &parser) const override;
    bool needsLibrary(const QCommandLineParser &parser) const override;
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;
};
