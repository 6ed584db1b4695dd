// Draws an RC low-pass with a load in the application's window as a user
// does: wires clicked from terminal to terminal with corners on the way,
// the ground and the load joined onto wires already drawn, the input and
// output nets labelled; saves a screenshot and the project.
//   xvfb-run -a -s "-screen 0 1200x760x24" <build>/bin/wireshot wires.png [project.vmproj]
#include "canvasscript.h"
#include "hostmainwindow.h"
#include "pluginhost.h"

#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>

#include <icircuitelement.h>
#include <icircuitelementnode.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

namespace {

// Clicks through the points: the first on a terminal, the last on a
// terminal or a wire.
void clickThrough(const CanvasScript &script, const QList<QPointF> &points)
{
    for (const QPointF &p : points) {
        QTest::mouseMove(script.port(), script.at(p));
        QTest::mouseClick(script.port(), Qt::LeftButton, {}, script.at(p));
    }
    QTest::qWait(20);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: wireshot wires.png [project.vmproj]\n");
        return 2;
    }
    const QString project = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::temp().filePath(QStringLiteral("wires.vmproj"));
    QString error;
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "wireshot: %s\n", qPrintable(error));
        return 1;
    }
    int code = 1;
    {
        HostMainWindow window;
        if (!CanvasScript::show(window))
            return 1;
        CanvasScript script(&window, QPointF(170, 70));
        HostCircuitScene *scene = script.editor()->circuitScene();

        ICircuitElement *source = script.place(QStringLiteral("voltage_source"), QPointF(0, 60));
        ICircuitElement *resistor = script.place(QStringLiteral("resistor"), QPointF(120, 0));
        ICircuitElement *capacitor = script.place(QStringLiteral("capacitor"), QPointF(240, 60));
        ICircuitElement *load = script.place(QStringLiteral("resistor"), QPointF(340, 60));
        ICircuitElement *ground = script.place(QStringLiteral("ground"), QPointF(120, 190));
        if (!source || !resistor || !capacitor || !load || !ground) {
            std::fprintf(stderr, "wireshot: a type could not be placed\n");
            return 1;
        }
        script.rotate(capacitor);
        script.rotate(load);
        const auto t = [&](ICircuitElement *e, const char *name) { return script.terminal(e, QLatin1String(name)); };
        const QPointF vp = t(source, "p");
        const QPointF vn = t(source, "n");
        const QPointF rp = t(resistor, "p");
        const QPointF rn = t(resistor, "n");
        const QPointF cp = t(capacitor, "p").y() < t(capacitor, "n").y() ? t(capacitor, "p") : t(capacitor, "n");
        const QPointF cn = cp == t(capacitor, "p") ? t(capacitor, "n") : t(capacitor, "p");
        const QPointF lp = t(load, "p").y() < t(load, "n").y() ? t(load, "p") : t(load, "n");
        const QPointF ln = lp == t(load, "p") ? t(load, "n") : t(load, "p");
        const qreal bottom = cn.y() + 40;
        // The source up and across to the resistor, a corner at the top left.
        clickThrough(script, {vp, QPointF(vp.x(), rp.y()), rp});
        // The resistor across and down to the capacitor.
        clickThrough(script, {rn, QPointF(cp.x(), rn.y()), cp});
        // The capacitor down, back along the bottom and up to the source.
        clickThrough(script, {cn, QPointF(cn.x(), bottom), QPointF(vn.x(), bottom), vn});
        // The ground and the load onto the wires drawn.
        clickThrough(script, {t(ground, "gnd"), QPointF(t(ground, "gnd").x(), bottom)});
        clickThrough(script, {lp, QPointF(lp.x(), rn.y()), QPointF(cp.x(), rn.y())});
        clickThrough(script, {ln, QPointF(ln.x(), bottom), QPointF(cn.x(), bottom)});
        HostCircuit *circuit = scene->circuit();
        const bool labelled = scene->placeLabel(circuit->nodeOf(resistor->elementNode(QStringLiteral("p"))),
                                                QPointF((vp.x() + rp.x()) / 2, rp.y()), QStringLiteral("vin"))
            && scene->placeLabel(circuit->nodeOf(resistor->elementNode(QStringLiteral("n"))),
                                 QPointF((rn.x() + cp.x()) / 2, rn.y()), QStringLiteral("vout"));
        scene->clearSelection();
        const bool saved = window.saveAs(project);
        const bool shot = script.shoot(QString::fromLocal8Bit(argv[1]));
        std::printf("nets: %d; labelled: %s; saved %s: %s; screenshot: %s\n", circuit->nodeCount(),
                    labelled ? "yes" : "no", qPrintable(project), saved ? "yes" : "no", shot ? "yes" : "no");
        code = labelled && saved && shot && circuit->nodeCount() == 3 ? 0 : 1;
        window.newProject();
    }
    PluginHost::stop();
    return code;
}
