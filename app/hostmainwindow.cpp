/*
 * Builds the main window from the components the factory has loaded. The circuit editor's canvas
 * becomes the central widget; the element explorer, the property editor and a read-only
 * solver-input deck become docks; File, Edit, Simulate, Sub-circuit, View and Help menus follow.
 * Each part is added only when the component it needs is found, so a missing component removes its
 * menu or dock instead of failing. The private class holds the shared state: project, document,
 * solver, editor, and the deck refresh timer driven by circuit and document signals. File actions
 * pass through maybeSave(), and entry updates from the sub-circuit plugin become undoable steps of
 * the document history.
 */
#include "hostmainwindow.h"

#include "aboutdialog.h"
#include "entryupdatereporter.h"
#include "libraryentrycheck.h"
#include "selectiontosubcircuit.h"
#include "shortcutsdialog.h"
#include "simulationcheckprompt.h"
#include "testbenchlauncher.h"

#include <ccircuiteditorcomponent.h>
#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcanvasview.h>
#include <hostcircuit.h>
#include <hostcircuitdocument.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementdescdict.h>
#include <hostelementexplorer.h>
#include <hostelementfactory.h>
#include <hostinstanceview.h>
#include <hostobjectloadsave.h>
#include <hostproject.h>
#include <hostsimulation.h>
#include <hostresultswindow.h>
#include <hostsimulationcontroller.h>
#include <hostpropertyeditor.h>
#include <hostsolver.h>
#include <icircuitelement.h>
#include <icircuitnode.h>
#include <icircuitoutputvariable.h>
#include <icircuitview.h>
#include <ipropertyeditor.h>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QUndoGroup>

namespace {

// QSettings key under which the recent project paths are stored, newest first.
const char recentFilesKey[] = "recentFiles";
// Upper bound on recent entries; addRecent drops the oldest beyond it.
const int maxRecentFiles = 8;
const QString projectFilter = QStringLiteral("Projects (*.vmproj)");

} // namespace

class HostMainWindowPrivate
{
public:
    explicit HostMainWindowPrivate(HostMainWindow *q) : q(q) {}

    HostMainWindow *q;
    QPlainTextEdit *deck = nullptr;
    QDockWidget *deckDock = nullptr;
    // The deck is the whole circuit written out: after each change it is
    // written again only while it can be seen, once the change has settled
    // (an edit of a large project costs milliseconds; its deck, tens of
    // them); a deck not seen is written when it comes into view.
    QTimer deckRefresh;
    // Set when a change came while the deck was hidden, so the next showing of the dock rewrites
    // it.
    bool deckStale = false;
    static constexpr int deckSettleMs = 150;
    // A deck written in a few milliseconds is written at once, so a small
    // circuit's panel never shows the circuit before the edit.
    static constexpr qint64 quickDeckMs = 8;
    qint64 lastDeckMs = 0;
    // Because the timer is single-shot, restarting it on each change in a burst postpones the
    // write until changes stop. After a write that took 5 ms the delay is 0; after one that took
    // 40 ms it is 150 ms. While hidden, a pending write is dropped and only the stale mark is
    // kept.
    void deckChanged()
    {
        if (deck->isVisible()) {
            deckRefresh.start(lastDeckMs < quickDeckMs ? 0 : deckSettleMs);
        } else {
            deckRefresh.stop();
            deckStale = true;
        }
    }
    // QPointer fields read null once the component that owns the object is deleted, and each use
    // checks them.
    QPointer<HostSolver> solver; // the model component may go first
    QPointer<HostProject> project;
    QPointer<HostCircuitDocument> document;
    EntryUpdateReporter *updates = nullptr;
    HostCircuitEditor *editor = nullptr;
    IPropertyEditor *propertyEditor = nullptr; // owned by its dock
    QMenu *viewMenu = nullptr;
    // A part of the circuit open in the wizard over the user's: the window's
    // own doing, brought back when the wizard closes, so nothing to ask.
    bool partOpen = false;
    QMenu *recentMenu = nullptr;
    // Null when no solver component was found; the element explorer's "Simulate Alone" item
    // depends on it.
    TestBenchLauncher *benches = nullptr; // child of the window; null without a model

    // The property editor shows the element or node selected on the canvas.
    void showSelected()
    {
        if (!propertyEditor || !editor)
            return;
        QObject *object = nullptr;
        const QList<QGraphicsItem *> selected = editor->circuitScene()->selectedItems();
        if (!selected.isEmpty()) {
            // With several items selected, only the first one is shown.
            QGraphicsItem *item = selected.first();
            if (ICircuitElement *element = editor->itemElement(item))
                object = element->containerObject();
            else if (ICircuitNode *node = editor->itemNode(item))
                object = node->containerObject();
        }
        // A null object clears the editor when nothing is selected or the item is neither element
        // nor node.
        propertyEditor->setObject(object, 0);
    }

    void refreshDeck()
    {
        // The stale mark is cleared even when there is no solver, so a hidden dock does not retry
        // on every showing.
        deckStale = false;
        if (!solver)
            return;
        QElapsedTimer clock;
        clock.start();
        QString text;
        QTextStream stream(&text);
        solver->writeSolverInput(stream);
        // The text is replaced only when it differs, so an unchanged deck is not laid out again.
        if (deck->toPlainText() != text)
            deck->setPlainText(text);
        // This duration picks the delay that deckChanged uses for the next change.
        lastDeckMs = clock.elapsed();
    }

    void updateTitle()
    {
        QString name = QObject::tr("Untitled");
        if (project && !project->fileName().isEmpty())
            name = QFileInfo(project->fileName()).fileName();
        // "[*]" is where Qt shows the modified marker that setWindowModified switches on.
        q->setWindowTitle(name + QStringLiteral("[*] - subckt-host"));
        q->setWindowModified(document && document->isModified());
    }

    QDockWidget *addDock(const QString &title, const QString &objectName, QWidget *widget, Qt::DockWidgetArea area)
    {
        auto *dock = new QDockWidget(title, q);
        dock->setObjectName(objectName);
        dock->setWidget(widget);
        q->addDockWidget(area, dock);
        return dock;
    }

    QAction *addAction(QMenu *menu, const QString &objectName, const QString &text,
                       const QKeySequence &shortcut = {})
    {
        auto *action = menu->addAction(text);
        action->setObjectName(objectName);
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        return action;
    }

    // Returns an empty string on cancel. When saving, a name typed without a suffix gets
    // ".vmproj"; when opening, only an existing file can be chosen.
    QString askFileName(bool saving)
    {
        QFileDialog dialog(q, saving ? QObject::tr("Save Project") : QObject::tr("Open Project"));
        dialog.setNameFilter(projectFilter);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (saving) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("vmproj"));
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    // The path is made absolute so one file reached by different relative paths gives one entry;
    // removeAll then prepend moves a reopened file to the top.
    void addRecent(const QString &fileName)
    {
        QSettings settings;
        QStringList files = settings.value(QLatin1String(recentFilesKey)).toStringList();
        const QString path = QFileInfo(fileName).absoluteFilePath();
        files.removeAll(path);
        files.prepend(path);
        while (files.size() > maxRecentFiles)
            files.removeLast();
        settings.setValue(QLatin1String(recentFilesKey), files);
    }

    // Rebuilt from the settings each time the menu is about to show, so files opened or saved
    // since then are listed; the menu is disabled when the list is empty.
    void fillRecentMenu()
    {
        recentMenu->clear();
        const QStringList files = QSettings().value(QLatin1String(recentFilesKey)).toStringList();
        for (const QString &file : files) {
            QAction *open = recentMenu->addAction(QFileInfo(file).fileName());
            open->setToolTip(file);
            // The path is captured by value, since the loop variable is gone when the action
            // fires.
            QObject::connect(open, &QAction::triggered, q, [this, file] {
                if (maybeSave())
                    q->openProject(file);
            });
        }
        recentMenu->setEnabled(!files.isEmpty());
    }

    void failed(const QString &title, const QString &text)
    {
        QMessageBox::warning(q, title, text);
    }

    // True when nothing is modified, the save succeeded, or the user chose Discard; false on
    // Cancel or a failed save. Callers go on with their action only on true.
    bool maybeSave()
    {
        if (!document || !document->isModified())
            return true;
        const QString name = project && !project->fileName().isEmpty() ? QFileInfo(project->fileName()).fileName()
                                                                          : QObject::tr("Untitled");
        const QMessageBox::StandardButton answer = QMessageBox::question(
            q, QObject::tr("Unsaved Changes"),
            QObject::tr("The circuit \"%1\" has unsaved changes. Save them?").arg(name),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        if (answer == QMessageBox::Save)
            return q->save();
        return answer == QMessageBox::Discard;
    }

    void createFileMenu();
    void createEditMenu();
    void createViewMenu();
    void createHelpMenu();
};

void HostMainWindowPrivate::createFileMenu()
{
    QMenu *file = q->menuBar()->addMenu(QObject::tr("&File"));
    // New and Open ask about unsaved changes first; Save As does not, since it keeps the circuit.
    QObject::connect(addAction(file, QStringLiteral("actionNew"), QObject::tr("&New"), QKeySequence::New),
                     &QAction::triggered, q, [this] {
                         if (maybeSave())
                             q->newProject();
                     });
    QObject::connect(addAction(file, QStringLiteral("actionOpen"), QObject::tr("&Open..."), QKeySequence::Open),
                     &QAction::triggered, q, [this] {
                         if (!maybeSave())
                             return;
                         const QString fileName = askFileName(false);
                         if (!fileName.isEmpty())
                             q->openProject(fileName);
                     });
    recentMenu = file->addMenu(QObject::tr("Open &Recent"));
    recentMenu->setObjectName(QStringLiteral("menuRecent"));
    // Refilled on each showing, in addition to the fill below, which sets the enabled state at
    // startup.
    QObject::connect(recentMenu, &QMenu::aboutToShow, q, [this] { fillRecentMenu(); });
    fillRecentMenu();
    file->addSeparator();
    QObject::connect(addAction(file, QStringLiteral("actionSave"), QObject::tr("&Save"), QKeySequence::Save),
                     &QAction::triggered, q, [this] { q->save(); });
    QObject::connect(addAction(file, QStringLiteral("actionSaveAs"), QObject::tr("Save &As..."), QKeySequence::SaveAs),
                     &QAction::triggered, q, [this] {
                         const QString fileName = askFileName(true);
                         if (!fileName.isEmpty())
                             q->saveAs(fileName);
                     });
    QObject::connect(addAction(file, QStringLiteral("actionClose"), QObject::tr("&Close"), QKeySequence::Close),
                     &QAction::triggered, q, [this] { q->closeProject(); });
    file->addSeparator();
    QObject::connect(addAction(file, QStringLiteral("actionQuit"), QObject::tr("&Quit"), QKeySequence::Quit),
                     &QAction::triggered, q, [this] { q->close(); });
}

void HostMainWindowPrivate::createEditMenu()
{
    QMenu *edit = q->menuBar()->addMenu(QObject::tr("&Edit"));
    // Undo and Redo exist only with a document, and their enabled state and text follow its undo
    // group.
    if (document) {
        QUndoGroup *group = document->undoGroup();
        QAction *undo = addAction(edit, QStringLiteral("actionUndo"), QObject::tr("&Undo"), QKeySequence::Undo);
        QObject::connect(undo, &QAction::triggered, document, &HostCircuitDocument::undo);
        QObject::connect(group, &QUndoGroup::canUndoChanged, undo, &QAction::setEnabled);
        QObject::connect(group, &QUndoGroup::undoTextChanged, undo, [undo](const QString &text) {
            undo->setText(text.isEmpty() ? QObject::tr("&Undo") : QObject::tr("&Undo %1").arg(text));
        });
        undo->setEnabled(group->canUndo());
        QAction *redo = addAction(edit, QStringLiteral("actionRedo"), QObject::tr("&Redo"));
        // Redo gets the platform bindings plus Ctrl+Shift+Z and Ctrl+Y, each added only when the
        // platform list lacks it, so no key is bound twice.
        QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
        for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
            if (!redoKeys.contains(key))
                redoKeys.append(key);
        }
        redo->setShortcuts(redoKeys);
        QObject::connect(redo, &QAction::triggered, document, &HostCircuitDocument::redo);
        QObject::connect(group, &QUndoGroup::canRedoChanged, redo, &QAction::setEnabled);
        QObject::connect(group, &QUndoGroup::redoTextChanged, redo, [redo](const QString &text) {
            redo->setText(text.isEmpty() ? QObject::tr("&Redo") : QObject::tr("&Redo %1").arg(text));
        });
        redo->setEnabled(group->canRedo());
        edit->addSeparator();
    }
    // The clipboard and transform actions act on the scene's selection, so they need an editor.
    if (!editor)
        return;
    HostCircuitScene *scene = editor->circuitScene();
    QObject::connect(addAction(edit, QStringLiteral("actionCut"), QObject::tr("Cu&t"), QKeySequence::Cut),
                     &QAction::triggered, scene, &HostCircuitScene::cutSelection);
    QObject::connect(addAction(edit, QStringLiteral("actionCopy"), QObject::tr("&Copy"), QKeySequence::Copy),
                     &QAction::triggered, scene, &HostCircuitScene::copySelection);
    QObject::connect(addAction(edit, QStringLiteral("actionPaste"), QObject::tr("&Paste"), QKeySequence::Paste),
                     &QAction::triggered, scene, &HostCircuitScene::paste);
    QObject::connect(addAction(edit, QStringLiteral("actionDuplicate"), QObject::tr("D&uplicate"),
                               QKeySequence(Qt::CTRL | Qt::Key_D)),
                     &QAction::triggered, scene, &HostCircuitScene::duplicateSelection);
    QObject::connect(addAction(edit, QStringLiteral("actionLabel"), QObject::tr("&Label Net..."), QKeySequence(Qt::Key_L)),
                     &QAction::triggered, scene, &HostCircuitScene::labelSelection);
    QObject::connect(addAction(edit, QStringLiteral("actionDelete"), QObject::tr("&Delete"), QKeySequence::Delete),
                     &QAction::triggered, scene, &HostCircuitScene::deleteSelection);
    QObject::connect(addAction(edit, QStringLiteral("actionRotate"), QObject::tr("&Rotate"), QKeySequence(Qt::CTRL | Qt::Key_R)),
                     &QAction::triggered, scene, &HostCircuitScene::rotateSelection);
    QObject::connect(addAction(edit, QStringLiteral("actionFlipHorizontally"), QObject::tr("Flip &Horizontally"),
                               QKeySequence(Qt::CTRL | Qt::Key_H)),
                     &QAction::triggered, scene, [scene] { scene->flipSelection(true); });
    QObject::connect(addAction(edit, QStringLiteral("actionFlipVertically"), QObject::tr("Flip &Vertically"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)),
                     &QAction::triggered, scene, [scene] { scene->flipSelection(false); });
    edit->addSeparator();
    // Only items flagged ItemIsSelectable are selected; the other items in the scene are left
    // alone.
    QObject::connect(addAction(edit, QStringLiteral("actionSelectAll"), QObject::tr("Select &All"), QKeySequence::SelectAll),
                     &QAction::triggered, scene, [scene] {
                         const QList<QGraphicsItem *> all = scene->items();
                         for (QGraphicsItem *item : all) {
                             if (item->flags() & QGraphicsItem::ItemIsSelectable)
                                 item->setSelected(true);
                         }
                     });
}

// Non-modal: the shortcuts may stay open beside the canvas.
void HostMainWindowPrivate::createHelpMenu()
{
    QMenu *help = q->menuBar()->addMenu(QObject::tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QObject::connect(addAction(help, QStringLiteral("actionShortcuts"), QObject::tr("&Keyboard Shortcuts"),
                               QKeySequence::HelpContents),
                     &QAction::triggered, q, [this] {
                         auto *dialog = new ShortcutsDialog(q, q);
                         dialog->setAttribute(Qt::WA_DeleteOnClose);
                         dialog->show();
                     });
    QObject::connect(addAction(help, QStringLiteral("actionAbout"), QObject::tr("&About"), QKeySequence()),
                     &QAction::triggered, q, [this] {
                         auto *dialog = new AboutDialog(q);
                         dialog->setAttribute(Qt::WA_DeleteOnClose);
                         dialog->show();
                     });
}

// Lists the toggle actions of the docks and tool bars that are direct children at this point, so
// it must run after all of them have been added.
void HostMainWindowPrivate::createViewMenu()
{
    viewMenu = q->menuBar()->addMenu(QObject::tr("&View"));
    if (editor) {
        HostCanvasView *view = editor->canvasView();
        QObject::connect(addAction(viewMenu, QStringLiteral("actionZoomIn"), QObject::tr("Zoom &In"), QKeySequence::ZoomIn),
                         &QAction::triggered, view, &HostCanvasView::zoomIn);
        QObject::connect(addAction(viewMenu, QStringLiteral("actionZoomOut"), QObject::tr("Zoom &Out"), QKeySequence::ZoomOut),
                         &QAction::triggered, view, &HostCanvasView::zoomOut);
        QObject::connect(addAction(viewMenu, QStringLiteral("actionZoomFit"), QObject::tr("Zoom to &Fit"),
                                   QKeySequence(Qt::CTRL | Qt::Key_0)),
                         &QAction::triggered, view, &HostCanvasView::zoomToFit);
        QObject::connect(addAction(viewMenu, QStringLiteral("actionZoomOne"), QObject::tr("&Actual Size"),
                                   QKeySequence(Qt::CTRL | Qt::Key_1)),
                         &QAction::triggered, view, &HostCanvasView::zoomOne);
        viewMenu->addSeparator();
    }
    // Direct children only, so docks nested in other widgets are not listed.
    const QList<QDockWidget *> docks = q->findChildren<QDockWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QDockWidget *dock : docks) {
        QAction *toggle = dock->toggleViewAction();
        toggle->setObjectName(QStringLiteral("actionShow_") + dock->objectName());
        viewMenu->addAction(toggle);
    }
    const QList<QToolBar *> bars = q->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolBar *bar : bars) {
        QAction *toggle = bar->toggleViewAction();
        toggle->setObjectName(QStringLiteral("actionShow_") + bar->objectName());
        viewMenu->addAction(toggle);
    }
}

// The order of the calls below matters: the menus read the editor, document and project found
// here; addInstanceView looks for the controller made by addSimulateMenu; createViewMenu needs
// every dock and tool bar to exist already.
HostMainWindow::HostMainWindow(QWidget *parent)
    : QMainWindow(parent)
    , d(new HostMainWindowPrivate(this))
{
    resize(1000, 650);

    d->deck = new QPlainTextEdit;
    d->deck->setReadOnly(true);
    d->deck->setObjectName(QStringLiteral("solverInput"));
    d->deckDock = d->addDock(tr("Solver Input"), QStringLiteral("solverInputDock"), d->deck, Qt::BottomDockWidgetArea);
    // Single-shot with restarts, so only the last change of a burst leads to a write.
    d->deckRefresh.setSingleShot(true);
    d->deckRefresh.setInterval(HostMainWindowPrivate::deckSettleMs);
    connect(&d->deckRefresh, &QTimer::timeout, this, [this] { d->refreshDeck(); });
    // A dock shown while stale is written at once rather than after a delay.
    connect(d->deckDock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && d->deckStale)
            d->refreshDeck();
    });

    auto &factory = Dorn::ComponentFactory::instance();
    if (Dorn::AbstractComponent *properties = factory.findComponent(QStringLiteral("PropertyEditorComponent"))) {
        QWidget *widget = properties->createWidget(QStringLiteral("PropertyEditorComponent.propertyEditor"));
        d->propertyEditor = qobject_cast<IPropertyEditor *>(widget);
        if (widget)
            d->addDock(tr("Properties"), QStringLiteral("propertyEditorDock"), widget, Qt::RightDockWidgetArea);
        // Each value the user enters is one step of the history.
        if (auto *editor = qobject_cast<HostPropertyEditor *>(widget)) {
            connect(editor, &HostPropertyEditor::valueCommitted, this, [this](const QString &name) {
                if (d->document)
                    d->document->commit(tr("Set %1").arg(name));
            });
        }
    }
    if (auto *component = qobject_cast<CCircuitEditorComponent *>(
            factory.findComponent(QStringLiteral("CCircuitEditorComponent")))) {
        if (HostElementExplorer *explorer = component->elementExplorer()) {
            d->addDock(explorer->windowTitle(), QStringLiteral("elementExplorerDock"), explorer, Qt::LeftDockWidgetArea);
            // The explorer's context menu gains "Simulate Alone…" only for library entry types,
            // and only when a test-bench launcher exists.
            connect(explorer, &HostElementExplorer::elementRightClicked, this, [this](const QString &type, QMenu *menu) {
                if (!d->benches || !LibraryEntryCheck::isLibraryTypeName(type))
                    return;
                QAction *alone = menu->addAction(tr("Simulate Alone…"));
                alone->setObjectName(QStringLiteral("simulateAloneAction"));
                connect(alone, &QAction::triggered, this, [this, type] {
                    if (d->benches && d->benches->simulateAlone(type) && d->editor)
                        d->editor->canvasView()->zoomToFit();
                });
            });
        }
        d->editor = component->circuitEditor();
        d->document = component->document();
        // The canvas is the central widget for now; addInstanceView replaces it with a stack
        // holding the canvas.
        setCentralWidget(d->editor->canvasView());
        connect(d->editor->circuitScene(), &QGraphicsScene::selectionChanged, this, [this] { d->showSelected(); });
    }
    if (auto *model = qobject_cast<CCircuitSolverComponent *>(
            factory.findComponent(QStringLiteral("CCircuitSolverComponent")))) {
        d->solver = model->solver();
        d->project = model->project();
        HostCircuit *circuit = model->circuit();
        // Each structural change of the circuit schedules a deck rewrite through deckChanged.
        const auto refresh = [this] { d->deckChanged(); };
        connect(circuit, &HostCircuit::elementAdded, this, refresh);
        connect(circuit, &HostCircuit::elementRemoved, this, refresh);
        connect(circuit, &HostCircuit::nodeAdded, this, refresh);
        connect(circuit, &HostCircuit::nodeRemoved, this, refresh);
        connect(circuit, &HostCircuit::elementCaptionChanged, this, refresh);
        connect(circuit, &HostCircuit::outputVariableAdded, this, refresh);
        connect(circuit, &HostCircuit::outputVariableRemoved, this, refresh);
        connect(circuit, &HostCircuit::globalVariableAdded, this, refresh);
        connect(circuit, &HostCircuit::globalVariableRemoved, this, refresh);
        connect(d->project, &HostProject::projectChanged, this, [this] {
            d->deckChanged();
            d->updateTitle();
        });
        // Opening an internal circuit over the user's asks first.
        d->project->setLoadGuard([this] { return d->partOpen || d->maybeSave(); });
        // Writes or marks the deck for the circuit present at startup.
        d->deckChanged();
    }
    if (d->document) {
        // Every recorded change, property edits included, shows in the deck.
        connect(d->document, &HostCircuitDocument::contentsChanged, this, [this] { d->deckChanged(); });
        connect(d->document, &HostCircuitDocument::modifiedChanged, this, [this] { d->updateTitle(); });
    }

    d->createFileMenu();
    d->createEditMenu();
    if (auto *model = qobject_cast<CCircuitSolverComponent *>(
            factory.findComponent(QStringLiteral("CCircuitSolverComponent"))))
        addSimulateMenu(model->circuit());
    addSubCircuitMenu();
    addInstanceView();
    followEntryUpdates();
    d->createViewMenu();
    d->createHelpMenu();
    d->updateTitle();
}

// Simulate menu and tool bar: the analysis dialog, ngspice in the
// background with a progress dialog, then the results window.
void HostMainWindow::addSimulateMenu(HostCircuit *circuit)
{
    // The controller is a child of the window; the test-bench launcher is created only when the
    // solver component is found.
    auto *controller = new HostSimulationController(circuit, this, this);
    if (auto *model = qobject_cast<CCircuitSolverComponent *>(
            Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent"))))
        d->benches = new TestBenchLauncher(model->elementDescDict(), d->project, controller, this, this);
    auto *action = new QAction(tr("&Run Simulation…"), this);
    action->setObjectName(QStringLiteral("simulateAction"));
    action->setShortcut(Qt::Key_F5);
    action->setToolTip(tr("Simulate the circuit with ngspice (F5)"));
    auto *check = new QAction(tr("&Check Before Simulating"), this);
    check->setObjectName(QStringLiteral("checkBeforeSimulatingAction"));
    check->setCheckable(true);
    check->setChecked(true);
    check->setToolTip(tr("List what the check before simulating finds and ask before each run"));
    // With the check toggled on, the run starts only when the prompt confirms; with it off, the
    // run starts at once.
    connect(action, &QAction::triggered, controller, [this, circuit, check, controller] {
        if (!check->isChecked() || SimulationCheckPrompt::confirm(circuit, this))
            controller->run();
    });
    // Disabled from start to finish, so F5 cannot start a second run while one is going.
    connect(controller->simulation(), &HostSimulation::started, action, [action] { action->setEnabled(false); });
    connect(controller, &HostSimulationController::finished, action, [action] { action->setEnabled(true); });
    // Results are exported beside the project they came from.
    connect(controller, &HostSimulationController::finished, this, [this, controller] {
        HostResultsWindow *results = controller->resultsWindow();
        if (results && d->project && !d->project->fileName().isEmpty())
            results->setExportFolder(QFileInfo(d->project->fileName()).absolutePath());
    });
    QMenu *menu = menuBar()->addMenu(tr("&Simulate"));
    menu->addAction(action);
    menu->addAction(check);
    // Flat: the deck every result so far was checked with, and one that
    // ngspice takes without its warning about nested definitions with
    // parameters. Hierarchical: the form other circuit GUIs write.
    QMenu *forms = menu->addMenu(tr("&Deck Form"));
    // The group makes the two form choices exclusive; the checked one starts at the simulation's
    // current form.
    auto *group = new QActionGroup(this);
    for (HostDeckWriter::Form form : {HostDeckWriter::Form::Flat, HostDeckWriter::Form::Hierarchical}) {
        auto *choice = new QAction(form == HostDeckWriter::Form::Flat ? tr("&Flat (every sub-circuit written out)")
                                                                      : tr("&Hierarchical (one .subckt definition per entry)"),
                                   group);
        choice->setObjectName(QStringLiteral("deckForm_") + HostDeckWriter::formName(form));
        choice->setCheckable(true);
        choice->setChecked(form == controller->simulation()->deckForm());
        connect(choice, &QAction::triggered, controller, [controller, form] { controller->simulation()->setDeckForm(form); });
        forms->addAction(choice);
    }
    QToolBar *bar = addToolBar(tr("Simulate"));
    bar->setObjectName(QStringLiteral("simulateToolBar"));
    bar->addAction(action);
}

namespace {

// An update's former contents, held by its step of the history; the
// plugin's component deletes it first when it stops first.
struct KeptUpdate
{
    // Owned through a shared pointer held by both the undo and the redo closure, so the update is
    // deleted when the history step goes. The QPointer reads null if the plugin deleted it first,
    // and deleting null does nothing.
    QPointer<QObject> update;
    ~KeptUpdate() { delete update.data(); }
};

} // namespace

// Creates the reporter in every case, with the window as its dialog parent; the history and canvas
// marks are wired only when attach() finds the plugin.
void HostMainWindow::followEntryUpdates()
{
    d->updates = new EntryUpdateReporter(this);
    d->updates->setWindow(this);
    if (!d->updates->attach())
        return;
    // What the user did before the entry changed is a step of its own.
    connect(d->updates, &EntryUpdateReporter::aboutToUpdate, this, [this] {
        if (d->document)
            d->document->commit(tr("Edit Properties"));
    });
    connect(d->updates, &EntryUpdateReporter::reported, this, [this](QObject *update) {
        if (!update)
            return;
        HostCircuitScene *scene = d->editor ? d->editor->circuitScene() : nullptr;
        const QPointer<HostCircuitScene> canvas(scene);
        // Each "removedConnections" entry is a map holding an element object, a position, a
        // terminal and a node. The element is matched against the circuit shown on the canvas by
        // containerObject, and only a match gets a removed-terminal mark tagged with the update.
        const auto mark = [canvas](QObject *update) {
            if (!canvas)
                return;
            HostCircuit *circuit = canvas->circuit();
            const QVariantList removed = update->property("removedConnections").toList();
            for (const QVariant &entry : removed) {
                const QVariantMap place = entry.toMap();
                const QObject *object = place.value(QStringLiteral("element")).value<QObject *>();
                // Only elements of the circuit in view are on the canvas.
                ICircuitElement *element = nullptr;
                // A linear search over the circuit's elements that stops at the first match.
                for (int i = 0; circuit && object && i < circuit->elementCount() && !element; ++i) {
                    if (circuit->element(i)->containerObject() == object)
                        element = circuit->element(i);
                }
                if (element)
                    canvas->markRemovedTerminal(element, place.value(QStringLiteral("position")).toPointF(),
                                                place.value(QStringLiteral("terminal")).toString(),
                                                place.value(QStringLiteral("node")).toString(), update);
            }
        };
        mark(update);
        // Without a document there is no history: the marks are shown, but the update is not kept
        // for undo.
        if (!d->document)
            return;
        // The update is flagged "kept" and handed to a shared holder, so it lives exactly as long
        // as the history step whose closures hold it.
        update->setProperty("kept", true);
        auto kept = std::make_shared<KeptUpdate>();
        kept->update = update;
        const QString text = tr("Update %1").arg(update->property("typeName").toString());
        d->document->recordStep(
            text,
            [this, kept, canvas] {
                // The plugin may have deleted the update since; the step then does nothing.
                if (!kept->update)
                    return;
                if (canvas)
                    canvas->clearRemovedTerminalMarks(kept->update);
                // A direct call, so the undo has finished before lostElements is read below.
                QMetaObject::invokeMethod(kept->update, "undo", Qt::DirectConnection);
                // Undoing a later step makes the circuit anew from its project
                // form, from the entry as it is now: those elements cannot get
                // their former contents back, and the user is told so.
                const QStringList lost = kept->update->property("lostElements").toStringList();
                const QString type = kept->update->property("typeName").toString();
                // When some elements could not be restored they are listed by name; otherwise the
                // user is told the file stays as edited.
                if (!lost.isEmpty() && d->updates)
                    d->updates->tell(QStringList{tr("Undo could not take back the update of %1 for:").arg(type)}
                                     + lost
                                     + QStringList{tr("They were made anew since, from the entry as it is now.")});
                // Only the elements went back: the library file is the user's.
                else if (d->updates)
                    d->updates->tell({tr("Undo took back the update of %1 in this circuit; its file stays as "
                                         "edited, so new elements and projects opened take the entry as it is "
                                         "now (names it changed are found under their former ones).")
                                          .arg(type)});
            },
            [kept, mark] {
                if (!kept->update)
                    return;
                // Redo repeats the update and sets the canvas marks again, which undo had cleared.
                QMetaObject::invokeMethod(kept->update, "redo", Qt::DirectConnection);
                mark(kept->update);
            });
    });
}

EntryUpdateReporter *HostMainWindow::entryUpdateReporter() const
{
    return d->updates;
}

// Uses the first component whose "<name>.controller" object has a saveAsSubCircuit() slot; without
// one, no Sub-circuit menu is made.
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
    // Slots are invoked by name through a QPointer, so an action whose controller is gone does
    // nothing.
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
    // "Make Sub-circuit from Selection" needs both the controller's makeSubCircuitFromPart slot
    // and a canvas to take the selection from.
    if (controller->metaObject()->indexOfMethod("makeSubCircuitFromPart(QByteArray,QVariantList)") < 0 || !d->editor)
        return;
    menu->addSeparator();
    QAction *make = menu->addAction(tr("&Make Sub-circuit from Selection..."));
    make->setObjectName(QStringLiteral("makeSubCircuitAction"));
    connect(make, &QAction::triggered, this, [this, target] {
        auto *model = qobject_cast<CCircuitSolverComponent *>(
            Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
        if (!target || !model)
            return;
        // The flag covers only the time run() executes, so loads made by the wizard skip the
        // unsaved-changes question and later loads ask again.
        d->partOpen = true;
        SelectionToSubCircuit::run(this, target, d->editor, model->circuit(), model->objectLoadSave());
        d->partOpen = false;
    });
}

// Puts the canvas and the instance view into a stack that becomes the central widget. Activating
// an element, or Open Instance on the canvas's context menu, switches to the view only when it can
// open that element; closing the view returns to the canvas.
void HostMainWindow::addInstanceView()
{
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    if (!d->editor || !model)
        return;
    HostCanvasView *canvas = d->editor->canvasView();
    auto *inside = new HostInstanceView(model->elementFactory());
    inside->setObjectName(QStringLiteral("instanceView"));
    inside->setSimulatedCircuit(model->circuit());
    auto *stack = new QStackedWidget;
    stack->setObjectName(QStringLiteral("centralStack"));
    stack->addWidget(canvas);
    stack->addWidget(inside);
    setCentralWidget(stack);
    const auto open = [inside, stack](ICircuitElement *element) {
        if (inside->open(element))
            stack->setCurrentWidget(inside);
    };
    connect(d->editor->circuitScene(), &HostCircuitScene::elementActivated, this, open);
    connect(inside, &HostInstanceView::closed, stack, [stack, canvas] { stack->setCurrentWidget(canvas); });
    // The canvas's edits act on its selection, which is out of sight while
    // the inside of an element is shown: Delete would remove the element
    // being looked into.
    connect(stack, &QStackedWidget::currentChanged, this, [this, stack, canvas] {
        const bool editing = stack->currentWidget() == canvas;
        for (const char *name : {"actionDelete", "actionRotate", "actionFlipHorizontally", "actionFlipVertically",
                                 "actionSelectAll", "makeSubCircuitAction"}) {
            if (QAction *edit = action(QLatin1String(name)))
                edit->setEnabled(editing);
        }
    });
    // What the view stands on may have gone (another project, an undo): it
    // shows the level again, or closes.
    const auto refresh = [inside] {
        // Only a view that is looking inside an element (depth above 0) reacts to a document
        // change.
        if (inside->depth() > 0)
            inside->goUp(inside->depth());
    };
    // A new or opened project always sends the view back to level 0.
    connect(d->project, &HostProject::projectChanged, inside, [inside] { inside->goUp(0); });
    if (d->document)
        connect(d->document, &HostCircuitDocument::contentsChanged, inside, refresh);
    // The controller exists only when addSimulateMenu ran before this, which the constructor's
    // order ensures when a solver is present.
    if (auto *simulation = findChild<HostSimulationController *>()) {
        // The voltages inside are those of the window's own run.
        inside->setSimulation(simulation->simulation());
        connect(inside, &HostInstanceView::operatingPointRequested, simulation, [simulation] {
            // An operating-point request is ignored while a simulation is already running.
            if (!simulation->simulation()->isRunning())
                simulation->start(HostAnalysis::operatingPoint());
        });
    }
    // Leaves the instance view, then asks the first controller that has an editEntry(QString) slot
    // to open the entry.
    connect(inside, &HostInstanceView::editEntryRequested, this, [this, inside](const QString &typeName) {
        inside->goUp(0);
        for (Dorn::AbstractComponent *component : Dorn::ComponentFactory::instance().components()) {
            QObject *controller = component->fetchObject(component->componentName() + QStringLiteral(".controller"));
            if (controller && controller->metaObject()->indexOfMethod("editEntry(QString)") >= 0) {
                QMetaObject::invokeMethod(controller, "editEntry", Q_ARG(QString, typeName));
                return;
            }
        }
    });

    // The canvas's context menu: the element under the pointer opened, the
    // selection made a sub-circuit.
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas, &QWidget::customContextMenuRequested, this, [this, canvas, open](const QPoint &pos) {
        ICircuitElement *element = nullptr;
        // Climbs from the item under the pointer through its parents, so a click on a child item
        // of an element still finds that element.
        for (QGraphicsItem *item = canvas->itemAt(pos); item && !element; item = item->parentItem())
            element = d->editor->itemElement(item);
        QMenu context(canvas);
        context.setObjectName(QStringLiteral("canvasContextMenu"));
        QAction *openInstance = context.addAction(tr("&Open Instance"));
        openInstance->setObjectName(QStringLiteral("openInstanceAction"));
        openInstance->setEnabled(HostInstanceView::canOpen(element));
        connect(openInstance, &QAction::triggered, this, [open, element] { open(element); });
        // Reuses the Sub-circuit menu's action, which is absent when that menu was not made.
        if (QAction *make = action(QStringLiteral("makeSubCircuitAction")))
            context.addAction(make);
        // The menu is local and exec() blocks until it closes, so it is destroyed when the lambda
        // returns.
        context.exec(canvas->viewport()->mapToGlobal(pos));
    });
}

HostMainWindow::~HostMainWindow()
{
    // The guard's lambda captures this window, and the project may outlive it, so the guard is
    // removed first.
    if (d->project)
        d->project->setLoadGuard(nullptr);
    delete d;
}

bool HostMainWindow::newProject()
{
    if (!d->project)
        return false;
    // Like Open, replaces the project in view; one set aside under it stays
    // and comes back on Close.
    d->project->newProject();
    d->updateTitle();
    return true;
}

bool HostMainWindow::openProject(const QString &fileName)
{
    if (!d->project)
        return false;
    // A failed open shows a warning and leaves the recent list unchanged.
    if (!d->project->openProject(fileName)) {
        d->failed(tr("Open Failed"), tr("\"%1\" could not be read as a project.").arg(QDir::toNativeSeparators(fileName)));
        return false;
    }
    d->addRecent(fileName);
    // Names the project uses that its entries no longer have are shown through the reporter's
    // dialog, not in the warning box.
    const QStringList missing = d->project->loadReport();
    if (d->updates && !missing.isEmpty())
        d->updates->tell(QStringList{tr("The project names what its entries no longer have:")} + missing);
    if (d->editor)
        d->editor->canvasView()->zoomToFit();
    d->updateTitle();
    return true;
}

bool HostMainWindow::save()
{
    if (!d->project)
        return false;
    // A circuit opened from a copy that is gone (the internal circuit of a
    // library entry is handed over in a temporary file) has nowhere to go:
    // writing the old path would lose the edits with the copy.
    if (d->project->fileName().isEmpty() || !QFileInfo::exists(d->project->fileName())) {
        // Returns false when the dialog is cancelled, so callers such as maybeSave treat it as not
        // saved.
        const QString fileName = d->askFileName(true);
        return !fileName.isEmpty() && saveAs(fileName);
    }
    return saveAs(d->project->fileName());
}

bool HostMainWindow::saveAs(const QString &fileName)
{
    if (!d->project)
        return false;
    // Pending edits are committed before writing, so the saved file matches a step of the history,
    // and markSaved then clears the modified state at that step.
    if (d->document)
        d->document->commit(tr("Edit Properties"));
    if (!d->project->saveProjectAs(fileName)) {
        d->failed(tr("Save Failed"), tr("\"%1\" could not be written.").arg(QDir::toNativeSeparators(fileName)));
        return false;
    }
    if (d->document)
        d->document->markSaved();
    d->addRecent(fileName);
    d->updateTitle();
    return true;
}

bool HostMainWindow::closeProject()
{
    // Nothing is closed when the user cancels the unsaved-changes question.
    if (!d->project || !maybeSave())
        return false;
    // An internal circuit opened over the user's gives it back.
    if (!d->project->closeProject())
        d->project->newProject();
    d->updateTitle();
    return true;
}

bool HostMainWindow::maybeSave()
{
    return d->maybeSave();
}

QAction *HostMainWindow::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

// Each project opened over another is asked about, then closed, until none is left above the
// first. Any Cancel ignores the event and leaves the remaining projects open. The user's own
// project is asked about last, and closing() is emitted only when the window really closes.
void HostMainWindow::closeEvent(QCloseEvent *event)
{
    // Projects opened over others are asked about one by one, the last first.
    while (d->project && d->project->openedProjectDepth() > 0) {
        if (!d->maybeSave()) {
            event->ignore();
            return;
        }
        d->project->closeProject();
    }
    if (!d->maybeSave()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closing();
}
