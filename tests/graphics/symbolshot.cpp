// Shows the circuit preview beside the symbol editor with a small circuit of
// the reference host, drops two terminals onto the symbol, shows a node
// item's tool tip and saves a screenshot of the whole screen.
//   xvfb-run -a -s "-screen 0 1000x520x24" <build>/bin/symbolshot shot.png
#include "ccircuitpreview.h"
#include "csubcircuiteditor.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "pluginhost.h"
#include "noderef.h"

#include <icircuiteditor.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitview.h>

#include <QApplication>
#include <QGraphicsSceneDragDropEvent>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <cstdio>

namespace {

// What a drag from the preview delivers to the symbol item.
void dropTerminal(CSubCircuitEditor *editor, QWidget *source, ICircuitElementNode *terminal,
                  const QPointF &pos)
{
    // Builds the reference a preview drag carries for one terminal, so the symbol item decodes it
    // through the same NodeRef payload as a real drag.
    NodeRef ref;
    ref.kind = NodeRef::ElementNodeKind;
    ref.elementNode = terminal;
    QMimeData mime;
    mime.setData(QLatin1String(NodeRef::mimeType()), ref.toPayload());
    // Both positions get the same point, so the drop point is given in scene coordinates and the
    // symbol item's coordinates are taken to match them.
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setPos(pos);
    drop.setScenePos(pos);
    drop.setMimeData(&mime);
    drop.setPossibleActions(Qt::MoveAction);
    drop.setProposedAction(Qt::MoveAction);
    // A non-null source marks the drag as coming from this process; tst_symboldrop shows that a
    // drop without a source is refused, so no terminal would be added without it.
    drop.setSource(source);
    // The event goes straight to the symbol item through the scene's sendEvent, skipping the
    // scene's own hit test and drag-enter steps.
    editor->scene()->sendEvent(editor->symbolItem(), &drop);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Takes zero or one argument; more ends with exit code 2, which keeps it apart from the start
    // failure's code 1.
    if (argc > 2) {
        std::fprintf(stderr, "symbolshot: one argument at most, the picture file to write\n");
        return 2;
    }
    // The path is decoded in the locale's 8-bit encoding; with no argument the picture is written
    // as symbolshot.png in the working directory.
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QStringLiteral("symbolshot.png");
    QString error;
    // A false return with an empty error still prints a reason, so the message never ends blank.
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "symbolshot: the sub-circuit plugin did not start: %s\n",
                     qPrintable(error.isEmpty() ? QStringLiteral("it made no component") : error));
        return 1;
    }
    HostCircuit *circuit = PluginHost::circuit();
    // R1 and C1 come from the helper; a ground element is then placed and its gnd terminal joined
    // to the node named "0".
    const PluginHost::RcLowPass rc = PluginHost::placeRcLowPass(circuit);
    ICircuitElement *r1 = rc.r;
    ICircuitElement *c1 = rc.c;
    ICircuitElement *gnd = circuit->placeElement(QStringLiteral("ground"));
    circuit->connectTerminal(gnd->elementNode(QStringLiteral("gnd")), QStringLiteral("0"));

    // The window on the stack owns the layout, preview and editor through Qt parenting, so all
    // three go when main returns.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Circuit preview and symbol editor"));
    auto *layout = new QHBoxLayout(&window);
    auto *preview = new CCircuitPreview;
    // As the save wizard sets them on its preview.
    preview->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                            | QPainter::SmoothPixmapTransform);
    auto *editor = new CSubCircuitEditor;
    layout->addWidget(preview);
    layout->addWidget(editor);
    // qOverload picks one of the two nodePressed overloads, so pressing either a terminal or a
    // circuit node in the preview highlights the matching item on the symbol.
    QObject::connect(preview, qOverload<ICircuitElementNode *>(&CCircuitPreview::nodePressed),
                     editor, qOverload<ICircuitElementNode *>(&CSubCircuitEditor::highlight));
    QObject::connect(preview, qOverload<ICircuitNode *>(&CCircuitPreview::nodePressed),
                     editor, qOverload<ICircuitNode *>(&CSubCircuitEditor::highlight));

    auto *hostEditor = Dorn::findInterface<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0");
    // Without a host editor the preview keeps no scene, but the symbol part is still built and the
    // screenshot still taken.
    if (hostEditor && hostEditor->circuitView()) {
        preview->setScene(hostEditor->circuitView()->scene());
        preview->setCircuitEditor(hostEditor);
        editor->setCircuitEditor(hostEditor);
    } else {
        std::fprintf(stderr, "symbolshot: the host offers no circuit editor canvas; "
                             "the preview stays empty\n");
    }

    // 960 by 480 fits inside the 1000 by 520 virtual screen given in the usage line.
    window.resize(960, 480);
    window.show();
    // The size is set before the drops, since tst_symboldrop shows a drop is taken only on the
    // symbol's edge band and refused inside the body or beyond it.
    editor->setSymbolSize(QSize(6, 4));
    dropTerminal(editor, preview, r1->elementNode(QStringLiteral("p")), QPointF(-33, 2));
    dropTerminal(editor, preview, c1->elementNode(QStringLiteral("n")), QPointF(31, -8));
    // Fitting after the drops frames the node items just added.
    editor->zoomFit();
    preview->zoomFit();

    int status = 0;
    // The 300 ms delay lets the window show and lay out before the first node item is selected and
    // its tool tip placed 8 pixels right of and below it.
    QTimer::singleShot(300, [&] {
        const QList<CSubCircuitNodeItem *> items = editor->symbolItem()->nodeItems();
        if (!items.isEmpty()) {
            CSubCircuitNodeItem *item = items.first();
            item->setSelected(true);
            const QPoint at = editor->mapFromScene(item->scenePos()) + QPoint(8, 8);
            QToolTip::showText(editor->viewport()->mapToGlobal(at), item->toolTip(),
                               editor->viewport());
        }
    });
    // Runs 900 ms after the tool tip; grabWindow(0) takes the whole screen, so the tool tip's own
    // top-level window is in the picture too.
    QTimer::singleShot(1200, [&] {
        QPixmap shot = window.screen()->grabWindow(0);
        if (shot.isNull()) // platforms without a screen grab: the window alone
            shot = window.grab();
        QImageWriter writer(output);
        if (writer.write(shot.toImage())) {
            // The count is 2 when both drops were taken.
            std::printf("symbolshot: %s, %d node items\n", qPrintable(output),
                        int(editor->symbolItem()->nodeItems().size()));
        } else {
            std::fprintf(stderr, "symbolshot: cannot write %s: %s\n", qPrintable(output),
                         qPrintable(writer.errorString()));
            status = 1;
        }
        app.quit();
    });
    // exec returns once a timer calls quit; status was set inside the lambda, which captured it by
    // reference.
    app.exec();
    // The circuit is cleared before the components stop.
    circuit->clear();
    PluginHost::stop();
    return status;
}
