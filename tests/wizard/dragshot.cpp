// The save wizard over a voltage divider with its source and ground, the
// ground terminal already on the symbol and the divider's wired midpoint
// being dragged from the preview onto the symbol, for a screenshot:
//   timeout 60 xvfb-run -a -s "-screen 0 1000x720x24" <build>/bin/dragshot shot.png
// The drag is a real one: the press and the first move go to the preview's
// view, then the pointer itself is moved over the symbol, the screen taken
// while the drag is on, and the button let go there. Exits with 1 and says
// why when the drag or the drop did not happen.
#include "pluginhost.h"
#include "wizarddriver.h"

#include <icircuiteditor.h>

#include <QCursor>
#include <QScreen>

#include <cstdio>

using namespace WizardDriver;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dragshot.png");
    QString error;
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "dragshot: %s\n", qPrintable(error));
        return 1;
    }
    HostCircuit *c = PluginHost::circuit();
    ICircuitElement *source = c->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *top = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *bottom = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *ground = c->placeElement(QStringLiteral("ground"));
    c->connectTerminal(source->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    c->connectTerminal(source->elementNode(QStringLiteral("n")), QStringLiteral("GND"));
    c->connectTerminal(top->elementNode(QStringLiteral("p")), QStringLiteral("IN"));
    c->connectTerminal(top->elementNode(QStringLiteral("n")), QStringLiteral("MID"));
    c->connectTerminal(bottom->elementNode(QStringLiteral("p")), QStringLiteral("MID"));
    c->connectTerminal(bottom->elementNode(QStringLiteral("n")), QStringLiteral("GND"));
    c->connectTerminal(ground->elementNode(QStringLiteral("gnd")), QStringLiteral("GND"));
    ICircuitElementNode *midpoint = bottom->elementNode(QStringLiteral("p"));

    int status = 1;
    {
        CSubCircuitSaveDialog wizard;
        wizard.setCircuitEditor(Dorn::findInterface<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0"));
        wizard.setCircuit(c);
        wizard.show();
        CSubCircuitEditor *editor = symbolEditor(&wizard);
        editor->setSymbolSize(QSize(6, 4));
        dropTerminal(&wizard, ground->elementNode(QStringLiteral("gnd")), QPointF(0, 20))->setName(QStringLiteral("gnd"));
        typeName(&wizard, QStringLiteral("divref"));
        auto *preview = wizard.findChild<CCircuitPreview *>(QStringLiteral("circuitView"));
        preview->zoomFit();
        editor->zoomFit();

        bool shot = false;
        // Waits out a drag that never ends rather than hanging.
        QTimer::singleShot(30000, &app, [] {
            std::fprintf(stderr, "dragshot: the drag did not end\n");
            QCoreApplication::exit(1);
        });
        QTimer::singleShot(800, &app, [&] {
            const QPoint at = previewPosition(preview, midpoint);
            if (at.x() < 0) {
                std::fprintf(stderr, "dragshot: the midpoint is not in the preview\n");
                app.exit(1);
                return;
            }
            QWidget *viewport = preview->viewport();
            const QPointF symbolPoint = editor->symbolItem()->mapToScene(QPointF(30, 0));
            const QPoint target = editor->viewport()->mapToGlobal(editor->mapFromScene(symbolPoint));
            QCursor::setPos(viewport->mapToGlobal(at));
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
            // Runs inside the drag's own event loop: the pointer goes over the
            // symbol in steps, the screen is taken, the button let go.
            QTimer::singleShot(300, &app, [&, target, at, viewport] {
                const QPoint from = viewport->mapToGlobal(at);
                for (int i = 1; i <= 10; ++i) {
                    QCursor::setPos(from + (target - from) * i / 10);
                    QTest::qWait(40);
                }
                QTest::qWait(400);
                QPixmap picture = wizard.screen()->grabWindow(0);
                shot = !picture.isNull() && picture.save(output);
                QWidget *under = editor->viewport();
                const QPoint local = under->mapFromGlobal(target);
                QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(target), Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(under, &release);
            });
            // Past the drag distance: the preview starts the drag, which
            // returns when it is dropped.
            QTest::mouseMove(viewport, at + QPoint(QApplication::startDragDistance() + 2, 0));
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
            const QList<CSubCircuitNodeItem *> items = editor->symbolItem()->nodeItems();
            const bool dropped = items.size() == 2 && items.last()->boundTerminal() == midpoint;
            if (!shot)
                std::fprintf(stderr, "dragshot: the picture could not be taken or written\n");
            if (!dropped)
                std::fprintf(stderr, "dragshot: the drag dropped nothing on the symbol\n");
            status = shot && dropped ? 0 : 1;
            if (status == 0)
                std::printf("dragshot: %s\n", qPrintable(output));
            app.quit();
        });
        app.exec();
    }
    c->clear();
    PluginHost::stop();
    return status;
}
