#pragma once

#include "subckthost_export.h"

#include <QObject>

#include <functional>

class HostCircuit;
class HostProject;
class IQObjectLoadSave;
class QUndoGroup;
class QUndoStack;
class HostCircuitDocumentPrivate;

// The edited circuit as a document: its undo history and whether it holds
// unsaved work. Every change, made on the canvas, in the property editor or
// by a component, becomes one undo step, so no change needs an inverse of
// its own (recordStep takes one that does). A step holds only what it
// changed: the journal (HostCircuitJournal) follows the model's change
// signals into the elements and nets touched and keeps their project form
// after the last step, so a step and its undo cost what was touched, not
// the project. Where the parts cannot hold a change (a net not the host's,
// a name held twice) the step holds the whole project form of each side.
// A new kind of model data joins as the journal's header says: written into
// an element's or net's form, its setter emitting a signal followed there.
// A project set aside by opening another keeps its history and comes back
// with it.
class SUBCKTHOST_EXPORT HostCircuitDocument final : public QObject
{
    Q_OBJECT

public:
    HostCircuitDocument(HostCircuit *circuit, HostProject *project, IQObjectLoadSave *loadSave,
                        QObject *parent = nullptr);
    ~HostCircuitDocument() override;

    HostProject *project() const;
    // The group's active stack is the history of the project in view.
    QUndoGroup *undoGroup() const;
    QUndoStack *undoStack() const;

    // Records what changed since the last step as one step called text;
    // nothing when nothing changed. Changes nobody commits are recorded as
    // "Edit Properties" once control returns to the event loop.
    void commit(const QString &text);
    // Records a change already made that takes itself back and makes
    // itself again, for what the project form cannot bring back (elements
    // rebuilt from an edited library entry hold what its former version
    // had). Commit what came before first: it is not part of the step.
    void recordStep(const QString &text, std::function<void()> undo, std::function<void()> redo);
    // Undo and redo on the project in view, after recording any change
    // still pending, so it is what gets undone.
    void undo();
    void redo();
    // The project in view differs from its file (or was never saved).
    bool isModified() const;
    // Whether any project, in view or set aside, holds unsaved changes.
    bool hasUnsavedWork() const;
    // After the project in view was written to its file.
    void markSaved();
    // For a run without a window (a command line's): changes are no longer
    // followed, and the history is dropped. Nothing brings it back.
    void stopFollowing();

signals:
    void modifiedChanged(bool modified);
    // After any change was recorded, undone or redone, or another project
    // came into view: the circuit may differ from what was shown.
    void contentsChanged();

private slots:
    // Connected by signature: elements and nodes are known by interface.
    void scheduleCommit();

private:
    friend class HostCircuitDocumentPrivate;
    HostCircuitDocumentPrivate *const d;
};
