#include "hostcircuitdocument.h"

#include "hostcircuit.h"
#include "hostproject.h"
#include "hostprojectfile.h"

#include <domaccess.h>
#include <icircuitelement.h>
#include <icircuitnode.h>
#include <icircuitoutputvariable.h>

#include <QPointer>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoGroup>
#include <QUndoStack>

namespace {

// One step: the circuit's project form before and after it.
class SnapshotCommand final : public QUndoCommand
{
public:
    SnapshotCommand(HostCircuitDocumentPrivate *document, QString before, QString after, const QString &text)
        : QUndoCommand(text)
        , m_document(document)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    void undo() override;
    void redo() override;

private:
    HostCircuitDocumentPrivate *m_document;
    QString m_before;
    QString m_after;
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
    QString baseline;            // the circuit's form after the last step
    QTimer pending;
    int restoring = 0;
    bool modified = false;

    QString snapshot() const { return HostProjectFile::toDocument(circuit, loadSave).toString(1); }
    QUndoStack *current() const { return stacks.isEmpty() ? nullptr : stacks.constLast(); }

    void restore(const QString &form)
    {
        QDomDocument doc;
        if (!Dorn::DomAccess::parse(form.toUtf8(), &doc))
            return;
        ++restoring;
        circuit->clear();
        HostProjectFile::apply(doc, circuit, loadSave);
        --restoring;
        baseline = snapshot();
        pending.stop();
        emit q->contentsChanged();
    }

    // A change that is not the project form's: the form after it is the
    // new starting point of the next step.
    void run(const std::function<void()> &change)
    {
        ++restoring;
        if (change)
            change();
        --restoring;
        baseline = snapshot();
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
        baseline = snapshot();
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

    void watchElement(ICircuitElement *element)
    {
        QObject *object = element ? element->containerObject() : nullptr;
        if (!object)
            return;
        const QMetaObject *meta = object->metaObject();
        if (meta->indexOfSignal("elementChanged()") >= 0)
            QObject::connect(object, SIGNAL(elementChanged()), q, SLOT(scheduleCommit()), Qt::UniqueConnection);
        if (meta->indexOfSignal("propertyChanged(QString)") >= 0)
            QObject::connect(object, SIGNAL(propertyChanged(QString)), q, SLOT(scheduleCommit()), Qt::UniqueConnection);
    }

    void watchNode(ICircuitNode *node)
    {
        QObject *object = node ? node->containerObject() : nullptr;
        if (object && object->metaObject()->indexOfSignal("nodeChanged()") >= 0)
            QObject::connect(object, SIGNAL(nodeChanged()), q, SLOT(scheduleCommit()), Qt::UniqueConnection);
    }
};

void SnapshotCommand::undo()
{
    m_document->restore(m_before);
}

void SnapshotCommand::redo()
{
    if (m_done) {
        m_done = false;
        return;
    }
    m_document->restore(m_after);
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

    for (int i = 0; i < circuit->elementCount(); ++i)
        d->watchElement(circuit->element(i));
    for (int i = 0; i < circuit->nodeCount(); ++i)
        d->watchNode(circuit->node(i));
    connect(circuit, &HostCircuit::elementAdded, this, [this](ICircuitElement *element) {
        d->watchElement(element);
        scheduleCommit();
    });
    connect(circuit, &HostCircuit::nodeAdded, this, [this](ICircuitNode *node) {
        d->watchNode(node);
        scheduleCommit();
    });
    connect(circuit, &HostCircuit::elementRemoved, this, &HostCircuitDocument::scheduleCommit);
    connect(circuit, &HostCircuit::nodeRemoved, this, &HostCircuitDocument::scheduleCommit);
    connect(circuit, &HostCircuit::elementCaptionChanged, this, &HostCircuitDocument::scheduleCommit);
    connect(circuit, &HostCircuit::globalVariableAdded, this, &HostCircuitDocument::scheduleCommit);
    connect(circuit, &HostCircuit::globalVariableRemoved, this, &HostCircuitDocument::scheduleCommit);
    connect(circuit, &HostCircuit::outputVariableAdded, this, &HostCircuitDocument::scheduleCommit);
    connect(circuit, &HostCircuit::outputVariableRemoved, this, &HostCircuitDocument::scheduleCommit);
    connect(circuit, &HostCircuit::outputVariableEdited, this, &HostCircuitDocument::scheduleCommit);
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
    QString now = d->snapshot();
    if (now == d->baseline)
        return;
    QString before = std::move(d->baseline);
    d->baseline = now;
    d->current()->push(new SnapshotCommand(d, std::move(before), std::move(now), text));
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
    d->circuit = nullptr;
    d->baseline.clear();
}

void HostCircuitDocument::scheduleCommit()
{
    if (!d->restoring)
        d->pending.start();
}
