// The README's pictures of working across the hierarchy, taken in the real
// window: Make Sub-circuit from Selection with the wizard up (two sections
// of an RC ladder selected; the wizard is cancelled, nothing is written),
// and a placed nested filter opened one level down with the voltages of the
// window's operating point on its nets.
//   xvfb-run -a -s "-screen 0 1200x760x24" <build>/bin/hierarchyshot make.png inside.png
#include "hostmainwindow.h"
#include "modalanswer.h"
#include "pluginhost.h"

#include <ccircuiteditorcomponent.h>
#include <componentfactory.h>
#include <hostcanvasview.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementitem.h>
#include <hostinstanceview.h>
#include <hostresultswindow.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace {

// Places an element and captions it. It then ties the first terminal that elementNodeNames() lists
// to net p and the second to net n, and sets a value if one is given. Returns null when the type
// could not be placed.
ICircuitElement *place(HostCircuit *circuit, const QString &type, const QString &caption, const QPointF &at,
                       const QString &p, const QString &n, const QString &value = {})
{
    ICircuitElement *element = circuit->placeElement(type, at);
    if (!element)
        return nullptr;
    circuit->setElementCaption(element, caption);
    const QStringList terminals = element->elementNodeNames();
    if (!terminals.isEmpty())
        circuit->connectTerminal(element->elementNode(terminals.value(0)), p);
    // Terminals past the second are left unconnected, and with one terminal n is not read.
    if (terminals.size() > 1)
        circuit->connectTerminal(element->elementNode(terminals.value(1)), n);
    if (!value.isEmpty()) {
        // The parameter name is chosen by type: DC for a voltage source, C for a capacitor, and R
        // for any other type.
        const QString name = type == QLatin1String("voltage_source") ? QStringLiteral("DC")
                           : type == QLatin1String("capacitor")      ? QStringLiteral("C")
                                                                     : QStringLiteral("R");
        PluginHost::setParameter(element, QStringLiteral("rparams"), name, value);
    }
    return element;
}

bool screen(const QString &file)
{
    // Pending events are handled first, so the latest moves and repaints reach the screen before
    // it is grabbed. grabWindow(0) takes the whole primary screen, dialogs included.
    QApplication::processEvents();
    return QGuiApplication::primaryScreen()->grabWindow(0).save(file);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: hierarchyshot make.png inside.png\n");
        return 2;
    }
    QString error;
    if (!PluginHost::start({}, &error)) {
        std::fprintf(stderr, "hierarchyshot: %s\n", qPrintable(error));
        return 1;
    }
    HostCircuit *circuit = PluginHost::circuit();
    auto *component = qobject_cast<CCircuitEditorComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")));
    HostCircuitEditor *editor = component ? component->circuitEditor() : nullptr;
    if (!circuit || !editor) {
        std::fprintf(stderr, "hierarchyshot: the host has no circuit editor\n");
        return 1;
    }
    HostMainWindow window;
    window.resize(1200, 740);
    // At the top-left corner and nearly the size of the 1200x760 screen the usage line asks for,
    // so the window lies inside the whole-screen grabs.
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // An RC ladder of three sections driven from "in" and loaded on "out".
    place(circuit, QStringLiteral("voltage_source"), QStringLiteral("V1"), QPointF(0, 120), QStringLiteral("in"), QStringLiteral("0"), QStringLiteral("1"));
    place(circuit, QStringLiteral("ground"), QStringLiteral("G1"), QPointF(0, 260), QStringLiteral("0"), {});
    const QStringList sections = {QStringLiteral("in"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("out")};
    for (int i = 0; i < 3; ++i) {
        // Section i runs from sections[i] to sections[i+1]. For i = 0, R1 joins in to a and C1
        // joins a to 0. For i = 2, R3 joins b to out and C3 joins out to 0.
        place(circuit, QStringLiteral("resistor"), QStringLiteral("R%1").arg(i + 1), QPointF(120 + 150 * i, 60),
              sections.at(i), sections.at(i + 1), QStringLiteral("1k"));
        place(circuit, QStringLiteral("capacitor"), QStringLiteral("C%1").arg(i + 1), QPointF(190 + 150 * i, 180),
              sections.at(i + 1), QStringLiteral("0"), QStringLiteral("100n"));
    }
    place(circuit, QStringLiteral("resistor"), QStringLiteral("Rload"), QPointF(620, 180), QStringLiteral("out"), QStringLiteral("0"), QStringLiteral("10k"));
    editor->canvasView()->zoomToFit();
    // The first two sections are selected for Make Sub-circuit from Selection.
    for (const char *caption : {"R1", "C1", "R2", "C2"})
        editor->circuitScene()->elementItem(circuit->elementByCaption(QLatin1String(caption)))->setSelected(true);

    bool shot = false;
    ModalAnswer wizard;
    // shot is read as soon as trigger() below returns. So the handler must take the picture and
    // reject the wizard while it is up, and rejecting it writes nothing.
    wizard.dialog([&shot, &argv](QDialog *dialog) {
        dialog->move(120, 20);
        QTest::qWait(300);
        shot = screen(QString::fromLocal8Bit(argv[1]));
        dialog->reject();
    });
    window.action(QStringLiteral("makeSubCircuitAction"))->trigger();
    if (!shot) {
        std::fprintf(stderr, "hierarchyshot: the wizard's picture could not be written\n");
        return 1;
    }

    // A nested filter (two RC low-passes of the library) loaded by 1k,
    // opened from the top and then its first section.
    window.newProject();
    place(circuit, QStringLiteral("voltage_source"), QStringLiteral("V1"), QPointF(0, 120), QStringLiteral("in"), QStringLiteral("0"), QStringLiteral("1"));
    place(circuit, QStringLiteral("ground"), QStringLiteral("G1"), QPointF(0, 260), QStringLiteral("0"), {});
    // Placed without place(), because that helper connects terminals by position, while this
    // type's in, out and gnd are connected by name.
    ICircuitElement *x1 = circuit->placeElement(QStringLiteral("nested_rc_filter.subckt"), QPointF(200, 120));
    if (!x1) {
        std::fprintf(stderr, "hierarchyshot: the library has no nested_rc_filter.subckt\n");
        return 1;
    }
    circuit->setElementCaption(x1, QStringLiteral("X1"));
    circuit->connectTerminal(x1->elementNode(QStringLiteral("in")), QStringLiteral("in"));
    circuit->connectTerminal(x1->elementNode(QStringLiteral("out")), QStringLiteral("out"));
    circuit->connectTerminal(x1->elementNode(QStringLiteral("gnd")), QStringLiteral("0"));
    place(circuit, QStringLiteral("resistor"), QStringLiteral("Rload"), QPointF(380, 180), QStringLiteral("out"), QStringLiteral("0"), QStringLiteral("1k"));
    auto *inside = window.findChild<HostInstanceView *>(QStringLiteral("instanceView"));
    // As a double-click on it does.
    emit editor->circuitScene()->elementActivated(x1);
    if (!inside || inside->depth() != 1) {
        std::fprintf(stderr, "hierarchyshot: X1 could not be opened\n");
        return 1;
    }
    // Element 0 of X1's inside is taken as its first RC section, and opening it goes a second
    // level down.
    ICircuitElement *first = inside->shownCircuit()->element(0);
    if (!inside->openShown(first)) {
        std::fprintf(stderr, "hierarchyshot: the first section could not be opened\n");
        return 1;
    }
    QSignalSpy done(inside, &HostInstanceView::voltagesShown);
    inside->findChild<QPushButton *>(QStringLiteral("operatingPointButton"))->click();
    // Waits up to a minute for the run. The first argument of the first emission must be true for
    // the voltages to count as shown.
    if (!done.wait(60000) || !done.constFirst().constFirst().toBool()) {
        std::fprintf(stderr, "hierarchyshot: no operating point\n");
        return 1;
    }
    // The window's run shows its results window too: the picture is of the view.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Found among the top-level widgets by type, since it is a window of its own and not a
        // child of the main window.
        if (qobject_cast<HostResultsWindow *>(top))
            top->hide();
    }
    // Gives the hide and the voltage labels time to be painted before the grab.
    QTest::qWait(300);
    if (!screen(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "hierarchyshot: the picture could not be written\n");
        return 1;
    }
    // A fresh project leaves nothing unsaved to ask about before the host stops.
    window.newProject();
    PluginHost::stop();
    return 0;
}
