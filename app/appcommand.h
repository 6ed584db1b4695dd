#pragma once

#include <QStringList>

class QCommandLineParser;
class QTextStream;

// A headless command of the application: it declares its options, and runs
// instead of the window when asked for, once the components have started.
// Exit codes: 0 done, 1 not done (the reason on stderr), 2 wrong options.
class AppCommand
{
public:
    virtual ~AppCommand() = default;
    virtual void addOptions(QCommandLineParser &parser) = 0;
    // The option that asks for the command, without dashes.
    virtual QString option() const = 0;
    virtual bool isRequested(const QCommandLineParser &parser) const = 0;
    // Options that mean something only together with option().
    virtual QStringList companionOptions() const { return {}; }
    // Whether arguments that are no options are the command's values.
    virtual bool takesArguments() const { return false; }
    // Whether the command can only work with the sub-circuit library folder.
    virtual bool needsLibrary(const QCommandLineParser &) const { return false; }
    // The process exit code.
    virtual int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) = 0;
};
