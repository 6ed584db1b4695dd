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
// by a component, becomes one undo step: the document keeps the circuit's
// project form after the last step and compares the circuit with it, so no
// change needs an inverse of its own (recordStep takes one that does). A
// project set aside by opening another
// keeps its history and comes back with it.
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
