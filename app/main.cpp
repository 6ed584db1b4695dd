#include "checkcommand.h"
#include "hostmainwindow.h"
#include "instantiatecommand.h"
#include "libraryentrycheck.h"
#include "librarycommand.h"
#include "listtypescommand.h"
#include "replaceentrycommand.h"
#include "simulatecommand.h"
#include "testbenchcommand.h"

#include <abstractcomponent.h>
#include <ccircuiteditorcomponent.h>
#include <hostcircuitdocument.h>
#include <hostcircuiteditor.h>
#include <componentfactory.h>
#include <referencehost.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

using Commands = std::vector<std::unique_ptr<AppCommand>>;

// Why the options do not make one request; empty when they do.
QString usageError(const QCommandLineParser &parser, const Commands &commands)
{
    QStringList requested;
    QStringList accepted; // companions of the commands asked for; some are shared
    bool takesArguments = false;
    for (const auto &command : commands) {
        if (command->isRequested(parser)) {
            requested.append(QStringLiteral("--") + command->option());
            takesArguments = takesArguments || command->takesArguments();
            accepted += command->companionOptions();
        }
    }
    for (const auto &command : commands) {
        if (command->isRequested(parser))
            continue;
        for (const QString &companion : command->companionOptions()) {
            if (parser.isSet(companion) && !accepted.contains(companion))
                return QStringLiteral("--%1 needs --%2").arg(companion, command->option());
        }
    }
    if (requested.size() > 1)
        return QStringLiteral("%1 and %2 cannot be used together: choose one")
            .arg(requested.mid(0, requested.size() - 1).join(QStringLiteral(", ")), requested.constLast());
    // Without a command, one argument is the project the window opens.
    const qsizetype allowed = requested.isEmpty() ? 1 : 0;
    if (!takesArguments && parser.positionalArguments().size() > allowed)
        return QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().at(allowed));
    return QString();
}

// A command prints and ends: it needs no screen, so a machine without one
// (a server, a script over ssh) runs it too. Only the window needs a display.
void withoutScreenForCommands(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    bool projectSeen = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--plugins" || argument == "-plugins") {
            ++i; // its folder
            continue;
        }
        if (argument.startsWith("--plugins="))
            continue;
        // One project to open in the window; a second is refused as a
        // command's arguments are.
        if (!argument.startsWith('-') && !projectSeen) {
            projectSeen = true;
            continue;
        }
        // Anything else asks for a command, or is refused as one would be.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    withoutScreenForCommands(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("subckt-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Circuit editor host with the sub-circuit plugin.\n"
        "Without a command it opens the window, with the project PROJECT.vmproj when\n"
        "given. A command prints its result on stdout and what went wrong on stderr.\n"
        "Exit code: 0 done; 1 not done, or the library listed holds entries that\n"
        "cannot be placed; 2 options that do not fit together."));
    parser.addPositionalArgument(QStringLiteral("PROJECT.vmproj"), QStringLiteral("Without a command: the project to open."),
                                 QStringLiteral("[PROJECT.vmproj]"));
    parser.addHelpOption();
    const QCommandLineOption pluginsOption(QStringLiteral("plugins"),
                                           QStringLiteral("Load the plugin libraries of DIR."), QStringLiteral("DIR"));
    parser.addOption(pluginsOption);

    Commands commands;
    commands.push_back(std::make_unique<ListTypesCommand>());
    commands.push_back(std::make_unique<LibraryCommand>());
    commands.push_back(std::make_unique<InstantiateCommand>());
    commands.push_back(std::make_unique<ReplaceEntryCommand>());
    commands.push_back(std::make_unique<SimulateCommand>());
    commands.push_back(std::make_unique<CheckCommand>());
    commands.push_back(std::make_unique<TestBenchCommand>());
    for (const auto &command : commands)
        command->addOptions(parser);
    // Wrong options are told apart from a command that failed.
    if (!parser.parse(QCoreApplication::arguments())) {
        QTextStream(stderr) << "subckt-host: " << parser.errorText() << '\n';
        return 2;
    }
    parser.process(app); // --help

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QString wrong = usageError(parser, commands);
    if (!wrong.isEmpty()) {
        err << "subckt-host: " << wrong << "\n";
        return 2;
    }
    // Started, the plugin would make the folder, and an empty library would
    // look like a missing one.
    const QString library = LibraryEntryCheck::libraryFolder();
    for (const auto &command : commands) {
        if (command->isRequested(parser) && command->needsLibrary(parser) && !QDir(library).exists()) {
            err << "subckt-host: the library folder " << QDir::toNativeSeparators(library) << " does not exist\n";
            return 1;
        }
    }
    auto &factory = Dorn::ComponentFactory::instance();
    ReferenceHost::registerComponents();
    const QString pluginDir = parser.isSet(pluginsOption)
        ? parser.value(pluginsOption)
        : QCoreApplication::applicationDirPath() + QStringLiteral("/plugins");
    for (const QString &refusal : factory.loadPlugins(pluginDir))
        err << "subckt-host: " << refusal << '\n';
    err.flush();
    factory.startComponents();

    for (const auto &command : commands) {
        if (command->isRequested(parser)) {
            // No window: nobody sees the canvas or undoes, and both would
            // follow every element a command places.
            if (auto *editor = qobject_cast<CCircuitEditorComponent *>(
                    factory.findComponent(QStringLiteral("CCircuitEditorComponent")))) {
                editor->circuitEditor()->setCircuit(nullptr);
                if (editor->document())
                    editor->document()->stopFollowing();
            }
            const int code = command->run(parser, out, err);
            factory.stopComponents();
            return code;
        }
    }

    auto window = std::make_unique<HostMainWindow>();
    // Whatever else is open, granting the window's close request ends the program.
    QObject::connect(window.get(), &HostMainWindow::closing, &app, &QApplication::quit, Qt::QueuedConnection);
    Dorn::AbstractComponent::setMainWindow(window.get());
    window->show();
    // As desktop programs do: subckt-host PROJECT.vmproj opens it; one that
    // cannot be read is said so in the window, which stays open and empty.
    if (!parser.positionalArguments().isEmpty())
        window->openProject(QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath());
    const int code = app.exec();
    // The window goes before the components: it watches their circuit.
    Dorn::AbstractComponent::setMainWindow(nullptr);
    window.reset();
    factory.stopComponents();
    return code;
}
