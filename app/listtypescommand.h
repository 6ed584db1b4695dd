#pragma once

#include "appcommand.h"

// --list-types: one line per element type of the host's dictionary:
// "<type> <kind> <terminal>:<type letter> ...". A library entry that cannot
// be placed whole is still listed; stderr says why.
class ListTypesCommand final : public AppCommand
{
public:
    void addOptions(QCommandLineParser &parser) override;
    QString option() const override;
    bool isRequested(const QCommandLineParser &parser) const override;
    int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) override;
};
