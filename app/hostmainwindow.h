#pragma once

#include <QMainWindow>

class QAction;
class EntryUpdateReporter;
class HostCircuit;
class HostMainWindowPrivate;

// The application's window: the circuit editor's canvas in the centre, the
// element explorer and the property editor of the selected element or node
// docked beside it, the solver input of the edited circuit below. Its File
// menu opens and saves projects and asks before unsaved work is replaced;
// its Edit menu undoes and redoes every change.
class HostMainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit HostMainWindow(QWidget *parent = nullptr);
    ~HostMainWindow() override;

    // The File menu's commands; false when cancelled or refused.
    bool newProject();
    bool openProject(const QString &fileName);
    bool save();
    bool saveAs(const QString &fileName);
    bool closeProject();
    // Asks Save / Discard / Cancel when the project in view has unsaved
    // work; true when the caller may go on.
    bool maybeSave();
    // The window's actions by object name ("actionSave", "actionUndo", ...).
    QAction *action(const QString &objectName) const;
    // Tells of entry updates and of what an opened project names that its
    // entries no longer have.
    EntryUpdateReporter *entryUpdateReporter() const;

signals:
    // The user's close request was granted: the program ends.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addSimulateMenu(HostCircuit *circuit);
    // Commands of plugins whose component answers to "controller" (the
    // sub-circuit component does), reached by their slot names.
    void addSubCircuitMenu();
    // Open Instance: a placed sub-circuit's inside, read-only, in place of
    // the canvas (double-click, or the canvas's context menu).
    void addInstanceView();
    // Elements rebuilt from an edited library entry: told of in a dialog,
    // one step of the history, removed terminals marked on the canvas.
    void followEntryUpdates();

    HostMainWindowPrivate *const d;
};
