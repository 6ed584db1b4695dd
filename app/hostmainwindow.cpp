#include "hostmainwindow.h"

#include <ccircuiteditorcomponent.h>
#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcircuit.h>
#include <hostelementexplorer.h>
#include <hostsolver.h>
#include <icircuitelement.h>
#include <icircuitnode.h>

#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextStream>

class HostMainWindowPrivate
{
public:
    QPlainTextEdit *deck = nullptr;
    QPointer<HostSolver> solver; // the model component may go first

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

    d->deck = new QPlainTextEdit(this);
    d->deck->setReadOnly(true);
    setCentralWidget(d->deck);

    auto &factory = Dorn::ComponentFactory::instance();
    if (auto *editor = qobject_cast<CCircuitEditorComponent *>(
            factory.findComponent(QStringLiteral("CCircuitEditorComponent")))) {
        if (HostElementExplorer *explorer = editor->elementExplorer()) {
            auto *dock = new QDockWidget(explorer->windowTitle(), this);
            dock->setObjectName(QStringLiteral("elementExplorerDock"));
            dock->setWidget(explorer);
            addDockWidget(Qt::LeftDockWidgetArea, dock);
        }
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
}

HostMainWindow::~HostMainWindow()
{
    delete d;
}
