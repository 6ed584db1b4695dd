#pragma once

class QCommandLineParser;
class QTextStream;

// A headless command of the application: it declares its options, and runs
// instead of the window when asked for, once the components have started.
class AppCommand
{
public:
    virtual ~AppCommand() = default;
    virtual void addOptions(QCommandLineParser &parser) = 0;
    virtual bool isRequested(const QCommandLineParser &parser) const = 0;
    // The process exit code.
    virtual int run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err) = 0;
};
