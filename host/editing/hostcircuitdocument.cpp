#include "hostcircuitdocument.h"

#include "hostcircuit.h"
#include "hostcircuitjournal.h"
#include "hostproject.h"

#include <QPointer>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoGroup>
#include <QUndoStack>

namespace {

// One step: what it changed, each side as the circuit held it.
class ChangeCommand final : public QUndoCommand
{
public:
    ChangeCommand(HostCircuitDocumentPrivate *document, HostCircuitChange change, const QString &text)
        : QUndoCommand(text)
        , m_document(document)
        , m_change(std::move(change))
    {
    }

    void undo() override;
    void redo() override;

private:
    HostCircuitDocumentPrivate *m_document;
    HostCircuitChange m_change;
    bool m_done = true; // pushed after the change was made
};

// A step that makes and takes back its own change.
class OwnStepCommand final : public QUndoCommand
{
public:
    OwnStepCommand(HostCircuitDocumentPrivate *document, const QString &text, std::function<void()> undo,
                   std::function<void()> redo)
        : QUndoCommand(text)
        , m_document(document)
        , m_undo(std::move(undo))
        , m_redo(std::move(redo))
    {
    }

    void undo() override;
    void redo() override;

private:
    HostCircuitDocumentPrivate *m_document;
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    bool m_done = true; // pushed after the change was made
};

} // namespace

class HostCircuitDocumentPrivate
{
public:
    explicit HostCircuitDocumentPrivate(HostCircuitDocument *q) : q(q) {}

    HostCircuitDocument *q;
    // The model component may go first when the program stops.
    QPointer<HostCircuit> circuit;
    QPointer<HostProject> project;
    IQObjectLoadSave *loadSave = nullptr;
    QUndoGroup *group = nullptr;
    QList<QUndoStack *> stacks; // one per project: set aside first, in view last
    HostCircuitJournal *journal = nullptr; // what changed since the last step
    QTimer pending;
    int restoring = 0;
    bool modified = false;

    QUndoStack *current() const { return stacks.isEmpty() ? nullptr : stacks.constLast(); }

    void restore(const HostCircuitChange &change, bool undo)
    {
        if (!circuit)
            return;
        ++restoring;
        journal->apply(change, undo);
        --restoring;
        pending.stop();
        emit q->contentsChanged();
    }

    // A change that is not the project form's: the circuit after it is the
    // new starting point of the next step, taken whole (what the change
    // touched is its own affair).
    void run(const std::function<void()> &change)
    {
        ++restoring;
        if (change)
            change();
        --restoring;
        if (circuit)
            journal->reset();
        pending.stop();
        emit q->contentsChanged();
    }

    void projectChanged()
    {
        const int depth = project->openedProjectDepth() + 1;
        // Same depth: another project replaced the one in view.
        if (stacks.size() == depth)
            current()->clear();
        while (stacks.size() > depth)
            delete stacks.takeLast();
        while (stacks.size() < depth) {
            auto *stack = new QUndoStack(group);
            QObject::connect(stack, &QUndoStack::cleanChanged, q, [this] { updateModified(); });
            stacks.append(stack);
        }
        group->setActiveStack(current());
        journal->reset();
        pending.stop();
        // A fresh project is clean; a project brought back keeps its state.
        if (!project->isModified())
            current()->setClean();
        updateModified();
        emit q->contentsChanged();
    }

    void updateModified()
    {
        const bool now = current() && !current()->isClean();
        if (project)
            project->setModified(now);
        if (now == modified)
            return;
        modified = now;
        emit q->modifiedChanged(now);
    }
};

void ChangeCommand::undo()
{
    m_document->restore(m_change, true);
}

void ChangeCommand::redo()
{
    if (m_done) {
        m_done = false;
        return;
    }
    m_document->restore(m_change, false);
}

void OwnStepCommand::undo()
{
    m_document->run(m_undo);
}

void OwnStepCommand::redo()
{
    if (m_done) {
        m_done = false;
        return;
    }
    m_document->run(m_redo);
}

HostCircuitDocument::HostCircuitDocument(HostCircuit *circuit, HostProject *project, IQObjectLoadSave *loadSave,
                                         QObject *parent)
    : QObject(parent)
    , d(new HostCircuitDocumentPrivate(this))
{
    d->circuit = circuit;
    d->project = project;
    d->loadSave = loadSave;
    d->group = new QUndoGroup(this);
    d->pending.setSingleShot(true);
    d->pending.setInterval(0);
    connect(&d->pending, &QTimer::timeout, this, [this] { commit(tr("Edit Properties")); });

    d->journal = new HostCircuitJournal(circuit, loadSave, this);
    connect(d->journal, &HostCircuitJournal::edited, this, &HostCircuitDocument::scheduleCommit);
    connect(project, &HostProject::projectChanged, this, [this] { d->projectChanged(); });
    d->projectChanged();
}

HostCircuitDocument::~HostCircuitDocument()
{
    delete d;
}

HostProject *HostCircuitDocument::project() const
{
    return d->project;
}

QUndoGroup *HostCircuitDocument::undoGroup() const
{
    return d->group;
}

QUndoStack *HostCircuitDocument::undoStack() const
{
    return d->current();
}

void HostCircuitDocument::commit(const QString &text)
{
    d->pending.stop();
    if (d->restoring || !d->circuit)
        return;
    HostCircuitChange change = d->journal->take();
    if (change.isEmpty())
        return;
    d->current()->push(new ChangeCommand(d, std::move(change), text));
    emit contentsChanged();
}

void HostCircuitDocument::recordStep(const QString &text, std::function<void()> undo, std::function<void()> redo)
{
    if (!d->circuit || !d->current())
        return;
    d->current()->push(new OwnStepCommand(d, text, std::move(undo), std::move(redo)));
    d->run({});
}

void HostCircuitDocument::undo()
{
    if (d->pending.isActive())
        commit(tr("Edit Properties"));
    d->current()->undo();
}

void HostCircuitDocument::redo()
{
    // A change pending makes the step to redo obsolete: recording it drops it.
    if (d->pending.isActive())
        commit(tr("Edit Properties"));
    d->current()->redo();
}

bool HostCircuitDocument::isModified() const
{
    return d->modified;
}

bool HostCircuitDocument::hasUnsavedWork() const
{
    for (QUndoStack *stack : std::as_const(d->stacks)) {
        if (!stack->isClean())
            return true;
    }
    return false;
}

void HostCircuitDocument::markSaved()
{
    commit(tr("Edit Properties"));
    d->current()->setClean();
    d->updateModified();
}

void HostCircuitDocument::stopFollowing()
{
    d->pending.stop();
    if (d->circuit)
        d->circuit->disconnect(this);
    if (d->project)
        d->project->disconnect(this);
    for (QUndoStack *stack : std::as_const(d->stacks))
        stack->clear();
    d->journal->stop();
    d->circuit = nullptr;
}

void HostCircuitDocument::scheduleCommit()
{
    // Armed once: started again for every change, a project being read
    // registered its timer anew for each property and terminal.
    if (!d->restoring && !d->pending.isActive())
        d->pending.start();
}
