// Takes the README's pictures of the schematic: the example project opened
// in the window (symbols, names and values, sub-circuit blocks with their
// terminal names), and every host type placed once beside the explorer
// that lists them with the same symbols.
//   xvfb-run -a -s "-screen 0 1200x760x24" build/bin/canvasshot docs/canvas-example.png docs/canvas-symbols.png
#include "canvasscript.h"
#include "hostmainwindow.h"
#include "pluginhost.h"

#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: canvasshot example.png symbols.png\n");
        return 2;
    }
    PluginHost::cleanLibrary();
    for (const char *entry : {"voltage_divider.subckt", "rc_lowpass.subckt", "nested_rc_filter.subckt"})
        QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + QLatin1String(entry),
                    PluginHost::libraryDirectory() + QLatin1Char('/') + QLatin1String(entry));
    QString error;
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "canvasshot: %s\n", qPrintable(error));
        return 1;
    }
    int code = 1;
    {
        HostMainWindow window;
        if (!CanvasScript::show(window))
            return 1;
        CanvasScript script(&window, QPointF(0, 0));
        HostCircuitEditor *editor = script.editor();
        // A copy: the window may write what it opens.
        const QString project = QDir::temp().filePath(QStringLiteral("subcircuit_demo.vmproj"));
        QFile::remove(project);
        QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj"), project);
        QFile::setPermissions(project, QFile::ReadOwner | QFile::WriteOwner);
        bool ok = window.openProject(project);
        // The drawing as large as the window allows: the canvas alone.
        for (const char *dock : {"propertyEditorDock", "solverInputDock"}) {
            if (auto *widget = window.findChild<QDockWidget *>(QLatin1String(dock)))
                widget->hide();
        }
        QTest::qWait(50);
        HostCanvasView *view = editor->canvasView();
        view->fitInView(editor->circuitScene()->itemsBoundingRect().adjusted(-15, -15, 15, 15), Qt::KeepAspectRatio);
        ok = ok && script.shoot(QString::fromLocal8Bit(argv[1]));
        for (const char *dock : {"propertyEditorDock", "solverInputDock"}) {
            if (auto *widget = window.findChild<QDockWidget *>(QLatin1String(dock)))
                widget->show();
        }

        ok = ok && window.newProject();
        const QStringList types{QStringLiteral("resistor"),       QStringLiteral("capacitor"),
                                QStringLiteral("inductor"),       QStringLiteral("voltage_source"),
                                QStringLiteral("current_source"), QStringLiteral("ground"),
                                QStringLiteral("voltage_probe"),  QStringLiteral("and_gate"),
                                QStringLiteral("thermal_resistor"), QStringLiteral("power_supply"),
                                QStringLiteral("assign_power"),   QStringLiteral("rc_lowpass.subckt")};
        HostCircuit *circuit = editor->circuitScene()->circuit();
        for (int i = 0; ok && i < types.size(); ++i) {
            const QPointF at((i % 4) * 120, (i / 4) * 110);
            ok = circuit->placeElement(types.at(i), at) != nullptr;
        }
        QTest::qWait(50); // the scene takes in the new parts' bounds
        view->resetTransform();
        view->scale(1.3, 1.3);
        view->centerOn(170, 115);
        ok = ok && script.shoot(QString::fromLocal8Bit(argv[2]));
        code = ok ? 0 : 1;
        circuit->clear();
    }
    PluginHost::stop();
    return code;
}
