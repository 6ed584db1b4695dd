#include "hostmainwindow.h"
#include "instantiatecommand.h"
#include "librarycommand.h"
#include "listtypescommand.h"
#include "simulatecommand.h"

#include <abstractcomponent.h>
#include <componentfactory.h>
#include <referencehost.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("subckt-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Circuit editor host with the sub-circuit plugin."));
    parser.addHelpOption();
    const QCommandLineOption pluginsOption(QStringLiteral("plugins"),
                                           QStringLiteral("Load the plugin libraries of DIR."), QStringLiteral("DIR"));
    parser.addOption(pluginsOption);

    std::vector<std::unique_ptr<AppCommand>> commands;
    commands.push_back(std::make_unique<ListTypesCommand>());
    commands.push_back(std::make_unique<LibraryCommand>());
    commands.push_back(std::make_unique<InstantiateCommand>());
    commands.push_back(std::make_unique<SimulateCommand>());
    for (const auto &command : commands)
        command->addOptions(parser);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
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
    const int code = app.exec();
    // The window goes before the components: it watches their circuit.
    Dorn::AbstractComponent::setMainWindow(nullptr);
    window.reset();
    factory.stopComponents();
    return code;
}
