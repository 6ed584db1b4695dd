// The save wizard over a small circuit of the reference host, with three
// terminals dropped on the symbol, for a screenshot:
//   xvfb-run -a -s "-screen 0 1000x720x24" <build>/bin/wizardshot shot.png [lists]
// With "lists" the wizard shows its exposure lists, some entries checked,
// renamed and grouped.
#include "pluginhost.h"
#include "wizarddriver.h"

#include <icircuiteditor.h>

#include <QScreen>

#include <cstdio>

using namespace WizardDriver;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The output path defaults to wizardshot.png when no argument is given, and only a second
    // argument spelled exactly "lists" switches to the exposure-lists view.
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("wizardshot.png");
    const bool lists = argc > 2 && QByteArray(argv[2]) == "lists";
    QString error;
    // Without a running host there is no circuit or editor interface to show, so the error is
    // printed and the program exits with 1 before any window opens.
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "wizardshot: %s\n", qPrintable(error));
        return 1;
    }
    HostCircuit *circuit = PluginHost::circuit();
    const PluginHost::RcLowPass rc = PluginHost::placeRcLowPass(circuit);
    ICircuitElement *r1 = rc.r;
    ICircuitElement *c1 = rc.c;

    // Stays 1 unless the timer below saves the picture.
    int status = 1;
    {
        // The wizard lives in its own block so it is destroyed before the circuit is cleared and
        // the host is stopped.
        CSubCircuitSaveDialog wizard;
        wizard.setCircuitEditor(Dorn::findInterface<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0"));
        wizard.setCircuit(circuit);
        wizard.show();
        // The symbol is sized before any terminal is dropped, so the drop positions are taken
        // against a symbol of this size.
        symbolEditor(&wizard)->setSymbolSize(QSize(6, 4));
        // Each drop hands back the newest node item on the symbol, which is named at once.
        dropTerminal(&wizard, r1->elementNode(QStringLiteral("p")), QPointF(-30, 0))->setName(QStringLiteral("in"));
        dropTerminal(&wizard, c1->elementNode(QStringLiteral("p")), QPointF(30, 0))->setName(QStringLiteral("out"));
        dropTerminal(&wizard, c1->elementNode(QStringLiteral("n")), QPointF(0, 20))->setName(QStringLiteral("gnd"));
        typeName(&wizard, QStringLiteral("rc_filter"));
        if (lists) {
            showLists(&wizard);
            QTreeWidget *tree = parameterTree(&wizard);
            QTreeWidgetItem *r = entry(wizard.parameterItems(), r1, QStringLiteral("R"));
            QTreeWidgetItem *c = entry(wizard.parameterItems(), c1, QStringLiteral("C"));
            // Renaming the leaf that owns parameter "R" replaces its default "<caption>_R" text
            // with just "R".
            rename(tree, r, QStringLiteral("R"));
            rename(tree, c, QStringLiteral("C"));
            // Choosing Group checks both leaves and gives them one shared group number.
            contextMenu(tree, {r, c}, QStringLiteral("Group"));
            tree->setCurrentItem(r);
            rename(outputTree(&wizard), entry(wizard.outputVariableItems(), c1, QStringLiteral("v")),
                   QStringLiteral("Vout"));
        }
        // Both views are fitted after every item is in place, so the picture frames all of it.
        wizard.findChild<CCircuitPreview *>()->zoomFit();
        symbolEditor(&wizard)->zoomFit();
        // The one-second delay gives the window time to paint. Grabbing window 0 captures the
        // whole screen; when that returns nothing, the wizard widget grabs itself instead.
        QTimer::singleShot(1000, [&] {
            QPixmap shot = wizard.screen()->grabWindow(0);
            if (shot.isNull())
                shot = wizard.grab();
            // The exit status becomes 0 only when the file was written, and quitting ends the
            // event loop below.
            status = shot.save(output) ? 0 : 1;
            std::printf("wizardshot: %s\n", qPrintable(output));
            app.quit();
        });
        app.exec();
    }
    // The circuit is emptied only after the wizard is gone, and the host is stopped last.
    circuit->clear();
    PluginHost::stop();
    return status;
}
