// Builds the RC low-pass in the application's window with mouse events, as a
// user does: each element double-clicked in the explorer (it lands in the
// middle of the view), dragged to its place, wired terminal to terminal, then
// saved; then a new circuit with two instances of the library's RC low-pass,
// chained. Saves a screenshot of each.
//   xvfb-run -a -s "-screen 0 1200x760x24" <build>/bin/editorshot rc.png two.png [project.vmproj]
#include "canvasscript.h"
#include "hostmainwindow.h"
#include "pluginhost.h"

#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementexplorer.h>
#include <hostelementitem.h>
#include <hostelementplacement.h>
#include <hostterminalitem.h>

#include <icircuitelement.h>
#include <icircuitelementnode.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QTest>

#include <cstdio>


int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: editorshot rc.png two.png [project.vmproj]\n");
        return 2;
    }
    const QString project = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::temp().filePath(QStringLiteral("rc_lowpass.vmproj"));
    QString error;
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "editorshot: %s\n", qPrintable(error));
        return 1;
    }
    int code = 1;
    {
        HostMainWindow window;
        if (!CanvasScript::show(window))
            return 1;
        CanvasScript script(&window, QPointF(140, 60));
        HostCircuitEditor *editor = script.editor();

        ICircuitElement *source = script.place(QStringLiteral("voltage_source"), QPointF(0, 60));
        ICircuitElement *resistor = script.place(QStringLiteral("resistor"), QPointF(120, 0));
        ICircuitElement *capacitor = script.place(QStringLiteral("capacitor"), QPointF(240, 60));
        ICircuitElement *ground = script.place(QStringLiteral("ground"), QPointF(120, 170));
        if (!source || !resistor || !capacitor || !ground) {
            std::fprintf(stderr, "editorshot: a type could not be placed\n");
            return 1;
        }
        script.rotate(capacitor);
        script.wire(source, QStringLiteral("p"), resistor, QStringLiteral("p"));
        script.wire(resistor, QStringLiteral("n"), capacitor, QStringLiteral("p"));
        script.wire(capacitor, QStringLiteral("n"), source, QStringLiteral("n"));
        script.wire(ground, QStringLiteral("gnd"), source, QStringLiteral("n"));
        editor->circuitScene()->clearSelection();
        const bool saved = window.saveAs(project);
        const bool first = script.shoot(QString::fromLocal8Bit(argv[1]));

        window.newProject();
        const bool second = script.placeChainOfTwo(QStringLiteral("rc_lowpass.subckt")).first
            && script.shoot(QString::fromLocal8Bit(argv[2]));
        std::printf("saved %s: %s; screenshots: %s, %s\n", qPrintable(project), saved ? "yes" : "no",
                    first ? "yes" : "no", second ? "yes" : "no");
        code = saved && first && second ? 0 : 1;
        // Nothing to ask about when leaving.
        window.newProject();
    }
    PluginHost::stop();
    return code;
}
