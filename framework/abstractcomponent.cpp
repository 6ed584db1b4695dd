/*
 * Base for framework components. Each component keeps an ordered list of named exposed objects
 * that others fetch by name, and records links to the components it depends on and those depending
 * on it. The main window and component host widget are process-wide. These, exposed objects and
 * links are all held through QPointer, so a destroyed object reads as null instead of dangling.
 * The lifecycle hooks defined here are empty, and createObject and createWidget return null.
 */
#include "abstractcomponent.h"

#include <QAction>
#include <QHash>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QWidget>

namespace Dorn {

namespace {
// Application-wide windows; QPointer so a closed window never dangles here.
QPointer<QMainWindow> s_mainWindow;
QPointer<QWidget> s_componentHostWidget;
}

// index must mirror exposed: each name maps to that entry's position in the list.
class AbstractComponentPrivate
{
public:
    struct Exposed
    {
        QString name;
        QPointer<QObject> object; // not owned; may be destroyed behind our back
    };

    int indexOf(const QString &name) const
    {
        const auto it = index.constFind(name);
        return it == index.constEnd() ? -1 : it.value();
    }
    // Needed after removals, which shift every later position.
    void rebuildIndex()
    {
        index.clear();
        for (int i = 0; i < exposed.size(); ++i)
            index.insert(exposed.at(i).name, i);
    }

    QList<Exposed> exposed;
    QHash<QString, int> index; // name -> position in exposed
    QList<QPointer<AbstractComponent>> dependencies; // initialised before us
    QList<QPointer<AbstractComponent>> dependents;   // initialised after us
};

namespace {
// Keeps the order of the list and drops links whose component has been destroyed.
QList<AbstractComponent *> alive(const QList<QPointer<AbstractComponent>> &list)
{
    QList<AbstractComponent *> result;
    result.reserve(list.size());
    for (const auto &p : list) {
        if (p)
            result.append(p.data());
    }
    return result;
}
}

AbstractComponent::AbstractComponent(QObject *parent)
    : QObject(parent)
    , d(new AbstractComponentPrivate)
{
}

// Each surviving partner drops its link back to this component, and any of its links that already
// dangle. The unregister hooks are not called here.
AbstractComponent::~AbstractComponent()
{
    // Others must not keep ordering against a component that is gone.
    const auto isThisOrGone = [this](const QPointer<AbstractComponent> &p) {
        return !p || p.data() == this;
    };
    for (const auto &dep : std::as_const(d->dependencies)) {
        if (dep)
            dep->d->dependents.removeIf(isThisOrGone);
    }
    for (const auto &dep : std::as_const(d->dependents)) {
        if (dep)
            dep->d->dependencies.removeIf(isThisOrGone);
    }
    delete d;
}

QString AbstractComponent::componentName() const
{
    return objectName();
}

QStringList AbstractComponent::exposedObjectNames() const
{
    QStringList names;
    names.reserve(d->exposed.size());
    for (const auto &e : std::as_const(d->exposed)) {
        if (e.object)
            names.append(e.name);
    }
    return names;
}

// A name whose object was destroyed keeps its entry, so this returns null for it, while
// exposedObjectNames leaves such names out.
QObject *AbstractComponent::exposedObject(const QString &objectName) const
{
    const int i = d->indexOf(objectName);
    return i < 0 ? nullptr : d->exposed.at(i).object.data();
}

QMainWindow *AbstractComponent::mainWindow()
{
    return s_mainWindow.data();
}

void AbstractComponent::setMainWindow(QMainWindow *window)
{
    s_mainWindow = window;
}

QWidget *AbstractComponent::componentHostWidget()
{
    return s_componentHostWidget.data();
}

void AbstractComponent::setComponentHostWidget(QWidget *widget)
{
    s_componentHostWidget = widget;
}

// Records that b depends on a: a goes into b's dependencies and b into a's dependents, then each
// side gets its register hook. Null, self and already-recorded pairs are ignored; the duplicate
// check looks only at b's side.
void AbstractComponent::addDependency(AbstractComponent *a, AbstractComponent *b)
{
    if (!a || !b || a == b || b->d->dependencies.contains(a))
        return;
    b->d->dependencies.append(a);
    a->d->dependents.append(b);
    a->registerDependentComponent(b);
    b->registerDependingComponent(a);
}

QList<AbstractComponent *> AbstractComponent::dependencies() const
{
    return alive(d->dependencies);
}

QList<AbstractComponent *> AbstractComponent::dependentComponents() const
{
    return alive(d->dependents);
}

QAction *AbstractComponent::fetchAction(const QString &completeName) const
{
    return qobject_cast<QAction *>(fetchObject(completeName));
}

// Example: in a component named Editor, "Editor.toolbar" first looks up "toolbar"; if that fails,
// or the prefix is absent, the whole text is looked up as a name.
QObject *AbstractComponent::fetchObject(const QString &completeName) const
{
    const QString prefix = componentName() + QLatin1Char('.');
    if (completeName.startsWith(prefix)) {
        if (QObject *object = exposedObject(completeName.mid(prefix.size())))
            return object;
    }
    return exposedObject(completeName);
}

QWidget *AbstractComponent::fetchWidget(const QString &completeName) const
{
    return qobject_cast<QWidget *>(fetchObject(completeName));
}

QMenu *AbstractComponent::fetchMenu(const QString &completeName) const
{
    return qobject_cast<QMenu *>(fetchObject(completeName));
}

QToolBar *AbstractComponent::fetchToolBar(const QString &completeName) const
{
    return qobject_cast<QToolBar *>(fetchObject(completeName));
}

bool AbstractComponent::addChildObject(const QString &parentCompleteName, QObject *child)
{
    if (!child)
        return false;
    // A widget may only live inside a widget, and must be re-parented as one.
    if (child->isWidgetType())
        return addChildWidget(parentCompleteName, static_cast<QWidget *>(child));
    // A child equal to its parent is refused, since it would make the object its own parent.
    QObject *parent = fetchObject(parentCompleteName);
    if (!parent || child == parent)
        return false;
    child->setParent(parent);
    return true;
}

bool AbstractComponent::removeChildObject(const QString &parentCompleteName, QObject *child)
{
    if (!child)
        return false;
    if (child->isWidgetType())
        return removeChildWidget(parentCompleteName, static_cast<QWidget *>(child));
    QObject *parent = fetchObject(parentCompleteName);
    // Only detaches a child whose current parent is the named object.
    if (!parent || child->parent() != parent)
        return false;
    child->setParent(nullptr);
    return true;
}

bool AbstractComponent::addChildWidget(const QString &parentCompleteName, QWidget *child)
{
    QWidget *parent = fetchWidget(parentCompleteName);
    if (!parent || !child || child == parent)
        return false;
    child->setParent(parent);
    return true;
}

bool AbstractComponent::removeChildWidget(const QString &parentCompleteName, QWidget *child)
{
    QWidget *parent = fetchWidget(parentCompleteName);
    if (!parent || !child || child->parentWidget() != parent)
        return false;
    child->setParent(nullptr);
    return true;
}

bool AbstractComponent::showChildWidget(QWidget *child)
{
    if (!child)
        return false;
    child->show();
    return true;
}

bool AbstractComponent::hideChildWidget(QWidget *child)
{
    if (!child)
        return false;
    child->hide();
    return true;
}

// These hooks do nothing in the base class.
void AbstractComponent::componentCreated(AbstractComponent *) { }
void AbstractComponent::componentDestroyed(AbstractComponent *) { }
void AbstractComponent::creationAnnounced() { }
void AbstractComponent::destructionAnnounced() { }
void AbstractComponent::registerDependentComponent(AbstractComponent *) { }
void AbstractComponent::unregisterDependentComponent(AbstractComponent *) { }
void AbstractComponent::registerDependingComponent(AbstractComponent *) { }
void AbstractComponent::unregisterDependingComponent(AbstractComponent *) { }
void AbstractComponent::initializeComponent() { }
void AbstractComponent::finalizeComponent() { }
void AbstractComponent::aboutToActivate() { }
void AbstractComponent::justActivated() { }
void AbstractComponent::aboutToDeactivate() { }
void AbstractComponent::justDeactivated() { }
void AbstractComponent::aboutToFinalize() { }

QObject *AbstractComponent::createObject(const QString &)
{
    return nullptr;
}

QWidget *AbstractComponent::createWidget(const QString &)
{
    return nullptr;
}

void AbstractComponent::exposeObject(const QString &objectName, QObject *object)
{
    // Empty names and null objects are ignored.
    if (objectName.isEmpty() || !object)
        return;
    const int i = d->indexOf(objectName);
    if (i >= 0) {
        // Re-exposing a name replaces the object but keeps its place in the walk.
        d->exposed[i].object = object;
        return;
    }
    d->exposed.append({objectName, object});
    d->index.insert(objectName, d->exposed.size() - 1);
}

// Removes every entry holding this object, under any name. The index is then rebuilt, because the
// entries after a removed one have moved.
void AbstractComponent::withdrawObject(QObject *object)
{
    if (!object)
        return;
    const auto removed = d->exposed.removeIf([object](const AbstractComponentPrivate::Exposed &e) {
        return e.object == object;
    });
    if (removed)
        d->rebuildIndex();
}

} // namespace Dorn
