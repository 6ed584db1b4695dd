#include "hostmainwindow.h"

#include <ccircuiteditorcomponent.h>
#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementexplorer.h>
#include <hostsimulation.h>
#include <hostsimulationcontroller.h>
#include <hostsolver.h>
#include <icircuitelement.h>
#include <icircuitnode.h>
#include <icircuitview.h>
#include <ipropertyeditor.h>

#include <QApplication>
#include <QDockWidget>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextStream>
#include <QToolBar>

class HostMainWindowPrivate
{
public:
    QPlainTextEdit *deck = nullptr;
    QPointer<HostSolver> solver; // the model component may go first
    IPropertyEditor *propertyEditor = nullptr; // owned by its dock

    // The property editor shows the element or node selected on the canvas.
    void showSelected(HostCircuitEditor *editor)
    {
        if (!propertyEditor)
            return;
        QObject *object = nullptr;
        const QList<QGraphicsItem *> selected = editor->circuitScene()->selectedItems();
        if (!selected.isEmpty()) {
            QGraphicsItem *item = selected.first();
            if (ICircuitElement *element = editor->itemElement(item))
                object = element->containerObject();
            else if (ICircuitNode *node = editor->itemNode(item))
                object = node->containerObject();
        }
        propertyEditor->setObject(object, 0);
    }

    void refreshDeck()
    {
        if (!solver)
            return;
        QString text;
        QTextStream stream(&text);
        solver->writeSolverInput(stream);
        deck->setPlainText(text);
    }
};

HostMainWindow::HostMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , d(new HostMainWindowPrivate)
{
    setWindowTitle(QStringLiteral("subckt-host"));
    resize(900, 600);

    d->deck = new QPlainTextEdit;
    d->deck->setReadOnly(true);
    auto *deckDock = new QDockWidget(tr("Solver Input"), this);
    deckDock->setObjectName(QStringLiteral("solverInputDock"));
    deckDock->setWidget(d->deck);
    addDockWidget(Qt::BottomDockWidgetArea, deckDock);

    auto &factory = Dorn::ComponentFactory::instance();
    if (Dorn::AbstractComponent *properties = factory.findComponent(QStringLiteral("PropertyEditorComponent"))) {
        QWidget *widget = properties->createWidget(QStringLiteral("PropertyEditorComponent.propertyEditor"));
        d->propertyEditor = qobject_cast<IPropertyEditor *>(widget);
        if (widget) {
            auto *dock = new QDockWidget(tr("Properties"), this);
            dock->setObjectName(QStringLiteral("propertyEditorDock"));
            dock->setWidget(widget);
            addDockWidget(Qt::RightDockWidgetArea, dock);
        }
    }
    if (auto *editor = qobject_cast<CCircuitEditorComponent *>(
            factory.findComponent(QStringLiteral("CCircuitEditorComponent")))) {
        if (HostElementExplorer *explorer = editor->elementExplorer()) {
            auto *dock = new QDockWidget(explorer->windowTitle(), this);
            dock->setObjectName(QStringLiteral("elementExplorerDock"));
            dock->setWidget(explorer);
            addDockWidget(Qt::LeftDockWidgetArea, dock);
        }
        HostCircuitEditor *circuitEditor = editor->circuitEditor();
        setCentralWidget(circuitEditor->circuitView()->graphicsView());
        connect(circuitEditor->circuitScene(), &QGraphicsScene::selectionChanged, this,
                [this, circuitEditor] { d->showSelected(circuitEditor); });
    }
    if (auto *model = qobject_cast<CCircuitSolverComponent *>(
            factory.findComponent(QStringLiteral("CCircuitSolverComponent")))) {
        d->solver = model->solver();
        HostCircuit *circuit = model->circuit();
        const auto refresh = [this] { d->refreshDeck(); };
        connect(circuit, &HostCircuit::elementAdded, this, refresh);
        connect(circuit, &HostCircuit::elementRemoved, this, refresh);
        connect(circuit, &HostCircuit::nodeAdded, this, refresh);
        connect(circuit, &HostCircuit::nodeRemoved, this, refresh);
        d->refreshDeck();
    }

    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Quit"), QKeySequence::Quit, qApp, &QApplication::quit);
    if (auto *model = qobject_cast<CCircuitSolverComponent *>(
            factory.findComponent(QStringLiteral("CCircuitSolverComponent"))))
        addSimulateMenu(model->circuit());
    addSubCircuitMenu();
}

// Simulate menu and tool bar: the analysis dialog, ngspice in the
// background with a progress dialog, then the results window.
void HostMainWindow::addSimulateMenu(HostCircuit *circuit)
{
    auto *controller = new HostSimulationController(circuit, this, this);
    auto *action = new QAction(tr("&Run Simulation…"), this);
    action->setObjectName(QStringLiteral("simulateAction"));
    action->setShortcut(Qt::Key_F5);
    action->setToolTip(tr("Simulate the circuit with ngspice (F5)"));
    connect(action, &QAction::triggered, controller, &HostSimulationController::run);
    connect(controller->simulation(), &HostSimulation::started, action, [action] { action->setEnabled(false); });
    connect(controller, &HostSimulationController::finished, action, [action] { action->setEnabled(true); });
    menuBar()->addMenu(tr("&Simulate"))->addAction(action);
    QToolBar *bar = addToolBar(tr("Simulate"));
    bar->setObjectName(QStringLiteral("simulateToolBar"));
    bar->addAction(action);
}

void HostMainWindow::addSubCircuitMenu()
{
    QObject *controller = nullptr;
    for (Dorn::AbstractComponent *component : Dorn::ComponentFactory::instance().components()) {
        QObject *candidate = component->fetchObject(component->componentName() + QStringLiteral(".controller"));
        if (candidate && candidate->metaObject()->indexOfMethod("saveAsSubCircuit()") >= 0) {
            controller = candidate;
            break;
        }
    }
    if (!controller)
        return;
    QMenu *menu = menuBar()->addMenu(tr("&Sub-circuit"));
    menu->setObjectName(QStringLiteral("subCircuitMenu"));
    const QPointer<QObject> target(controller);
    const auto addCommand = [menu, target](const QString &text, const char *slot, const QString &name) {
        QAction *action = menu->addAction(text);
        action->setObjectName(name);
        // The controller is known only by the slots the GUI description names.
        QObject::connect(action, &QAction::triggered, menu, [target, slot] {
            if (target)
                QMetaObject::invokeMethod(target, slot);
        });
    };
    addCommand(tr("&Save as Sub-circuit..."), "saveAsSubCircuit", QStringLiteral("saveAsSubCircuitAction"));
    addCommand(tr("&Edit Sub-circuit..."), "loadSubCircuit", QStringLiteral("loadSubCircuitAction"));
}

HostMainWindow::~HostMainWindow()
{
    delete d;
}
