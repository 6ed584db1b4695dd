/*
 * Keeps the registry of component kinds, each a name with a creation function, and the components
 * made from them, and drives their lifecycle. Kinds arrive through plugins, either compiled in and
 * passed to addPlugin or loaded from libraries by loadPlugin, which checks the library's entry
 * point and build key before the plugin registers its kind. startComponents creates one component
 * per kind, announces each creation and initialises them in dependency order. stopComponents runs
 * the finalisation hooks in reverse dependency order, deletes the components newest first and then
 * deletes the plugins. All state lives in one ComponentFactoryPrivate behind the process-wide
 * instance.
 */
#include "componentfactory.h"

#include "abstractcomponent.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QPointer>
#include <QSet>

namespace Dorn {

class ComponentFactoryPrivate
{
public:
    struct Info
    {
        QString name;
        IComponentPlugin::CreateFunction create = nullptr;
        const QMetaObject *meta = nullptr;
    };

    // The pointer aims into infos, so it is valid only until the next registration appends to that
    // list.
    const Info *info(const QString &name) const
    {
        const auto it = infoIndex.constFind(name);
        return it == infoIndex.constEnd() ? nullptr : &infos.at(it.value());
    }
    // Components deleted elsewhere leave null guards in components. Those are skipped, so the
    // result holds only objects still alive, in creation order.
    QList<AbstractComponent *> liveComponents() const
    {
        QList<AbstractComponent *> result;
        result.reserve(components.size());
        for (const auto &c : components) {
            if (c)
                result.append(c.data());
        }
        return result;
    }
    QList<AbstractComponent *> dependencyOrder() const;
    bool acceptPlugin(IComponentPlugin *plugin);
    QString refuse(QLibrary *library, const QString &path, const QString &reason);

    QList<Info> infos; // registration order
    QHash<QString, int> infoIndex;
    // Guarded: a component may be deleted by someone else before stop.
    QList<QPointer<AbstractComponent>> components; // creation order
    QSet<QString> underConstruction; // stops a creation function that asks for itself
    QList<IComponentPlugin *> plugins; // owned until stopComponents
    // Accepted libraries are never unloaded: their code backs live objects and
    // the registered creation functions.
    QHash<QString, QLibrary *> libraries; // canonical path -> library
    // Set by startComponents and cleared by stopComponents, so a second start without a stop in
    // between does nothing.
    bool started = false;
};

// Dependencies before dependents; otherwise creation order. A cycle is broken
// at the component reached first.
QList<AbstractComponent *> ComponentFactoryPrivate::dependencyOrder() const
{
    const QList<AbstractComponent *> all = liveComponents();
    QList<AbstractComponent *> order;
    order.reserve(all.size());
    QSet<AbstractComponent *> visited;
    const QSet<AbstractComponent *> known(all.cbegin(), all.cend());

    // One pending component of the walk: its dependencies as read when it was pushed, and the
    // index of the next one to visit.
    struct Frame
    {
        AbstractComponent *component;
        QList<AbstractComponent *> deps;
        int next;
    };
    // Example: with X created before Y and X's dependencies being {Y}, the walk from X pushes Y,
    // emits Y, then emits X, giving Y, X. If Y also listed X, X is already visited and is skipped,
    // so the order is still Y, X.
    for (AbstractComponent *root : all) {
        if (visited.contains(root))
            continue;
        // Iterative walk so a long chain of dependencies cannot exhaust the stack.
        QList<Frame> stack;
        visited.insert(root);
        stack.append({root, root->dependencies(), 0});
        while (!stack.isEmpty()) {
            // top is not used after the append below, which may move the list's storage; the loop
            // continues and takes last() afresh.
            Frame &top = stack.last();
            if (top.next < top.deps.size()) {
                AbstractComponent *dep = top.deps.at(top.next++);
                // Dependencies that are not live components of this factory are neither walked nor
                // emitted.
                if (known.contains(dep) && !visited.contains(dep)) {
                    visited.insert(dep);
                    stack.append({dep, dep->dependencies(), 0});
                }
                continue;
            }
            // A component is emitted only after all of its walked dependencies.
            order.append(top.component);
            stack.removeLast();
        }
    }
    return order;
}

bool ComponentFactoryPrivate::acceptPlugin(IComponentPlugin *plugin)
{
    if (!plugin || plugins.contains(plugin))
        return false;
    plugins.append(plugin);
    plugin->registerComponent();
    return true;
}

// Prints the reason, unloads the library if it was loaded and deletes the QLibrary, returning the
// message for the caller to hand back.
QString ComponentFactoryPrivate::refuse(QLibrary *library, const QString &path, const QString &reason)
{
    const QString message = QStringLiteral("Plugin library \"%1\" refused: %2").arg(path, reason);
    qWarning("%s", qPrintable(message));
    if (library->isLoaded())
        library->unload();
    delete library;
    return message;
}

ComponentFactory::ComponentFactory()
    : d(new ComponentFactoryPrivate)
{
}

ComponentFactory::~ComponentFactory()
{
    delete d;
}

ComponentFactory &ComponentFactory::instance()
{
    // Never destroyed: components may outlive static destruction order, and the
    // pointer stays reachable so leak checkers do not report it.
    static ComponentFactory *const factory = new ComponentFactory;
    return *factory;
}

QString ComponentFactory::expectedBuildKey()
{
    // loadPlugin compares each plugin's buildKey() with this value and refuses a library whose key
    // differs.
    return QStringLiteral("Kq#4wZ9r");
}

void ComponentFactory::registerComponentInfo(const QString &name, IComponentPlugin::CreateFunction create,
                                             const QMetaObject *meta)
{
    if (name.isEmpty() || !create) {
        qWarning("Dorn: component \"%s\" registered without a name or creation function; ignored",
                 qPrintable(name));
        return;
    }
    if (d->infoIndex.contains(name)) {
        // The first registration wins, so a duplicate library cannot replace a
        // kind whose components may already exist.
        qWarning("Dorn: component \"%s\" is already registered; ignored", qPrintable(name));
        return;
    }
    // The new kind's index is the list size before the append, so the first kind gets 0 and
    // registeredComponentNames lists kinds in registration order.
    d->infoIndex.insert(name, d->infos.size());
    d->infos.append({name, create, meta});
}

QStringList ComponentFactory::registeredComponentNames() const
{
    QStringList names;
    names.reserve(d->infos.size());
    for (const auto &info : std::as_const(d->infos))
        names.append(info.name);
    return names;
}

const QMetaObject *ComponentFactory::componentMeta(const QString &name) const
{
    const auto *info = d->info(name);
    return info ? info->meta : nullptr;
}

AbstractComponent *ComponentFactory::createComponent(const QString &name)
{
    // A kind already made returns its existing component, so each name yields at most one live
    // component.
    if (AbstractComponent *existing = findComponent(name))
        return existing;
    const auto *info = d->info(name);
    // Unknown names give null, as does a creation function that asks for its own kind while it
    // runs.
    if (!info || d->underConstruction.contains(name))
        return nullptr;

    // The function pointer is copied because create() may register further kinds, and growing
    // infos can leave info pointing at freed storage.
    const auto create = info->create;
    d->underConstruction.insert(name);
    AbstractComponent *component = create();
    d->underConstruction.remove(name);
    if (!component)
        return nullptr;
    if (d->liveComponents().contains(component)) {
        // A creation function that hands back a component made for another name
        // must not give that object two places in the walk.
        qWarning("Dorn: creation function of \"%s\" returned an existing component", qPrintable(name));
        return nullptr;
    }

    component->setObjectName(name);
    // The list is taken before the append, so the new component is not told of its own creation,
    // while components made during create() are.
    const QList<AbstractComponent *> others = d->liveComponents();
    d->components.append(component);
    for (AbstractComponent *other : others)
        other->componentCreated(component);
    return component;
}

AbstractComponent *ComponentFactory::findComponent(const QString &name) const
{
    for (const auto &c : std::as_const(d->components)) {
        if (c && c->objectName() == name)
            return c.data();
    }
    return nullptr;
}

QList<AbstractComponent *> ComponentFactory::components() const
{
    return d->liveComponents();
}

void ComponentFactory::addPlugin(IComponentPlugin *plugin)
{
    d->acceptPlugin(plugin);
}

bool ComponentFactory::loadPlugin(const QString &libraryPath, QString *errorMessage)
{
    const QFileInfo file(libraryPath);
    // The canonical path resolves links and relative parts, so two paths to the same existing file
    // count as one library. A missing file falls back to its absolute path and then fails to load.
    const QString key = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    // An accepted library returns true at once without touching errorMessage.
    if (d->libraries.contains(key))
        return true; // already accepted; its component is registered

    auto *library = new QLibrary(libraryPath);
    QString reason;
    IComponentPlugin *plugin = nullptr;
    // The checks run in turn and the first failure sets reason. plugin is null on every failure
    // path, which is what selects the refusal below.
    if (!library->load()) {
        reason = QStringLiteral("it cannot be loaded (%1)").arg(library->errorString());
    } else if (auto entry = reinterpret_cast<GetComponentPluginFunction>(
                   library->resolve("GetComponentPlugin")); !entry) {
        reason = QStringLiteral("it has no entry \"GetComponentPlugin\"");
    } else if (plugin = entry(); !plugin) {
        reason = QStringLiteral("its entry \"GetComponentPlugin\" returned no plugin");
    } else if (const QString buildKey = plugin->buildKey(); buildKey != expectedBuildKey()) {
        reason = QStringLiteral("its build key \"%1\" is not the expected \"%2\"")
                     .arg(buildKey, expectedBuildKey());
        // The plugin's code lives in the library: delete it before unloading.
        delete plugin;
        plugin = nullptr;
    }

    if (!plugin) {
        const QString message = d->refuse(library, libraryPath, reason);
        if (errorMessage)
            *errorMessage = message;
        return false;
    }

    // The library stays in libraries for the process's life; acceptPlugin then has the plugin
    // register its kind.
    d->libraries.insert(key, library);
    d->acceptPlugin(plugin);
    if (errorMessage)
        errorMessage->clear();
    return true;
}

QStringList ComponentFactory::loadPlugins(const QString &directory)
{
    QStringList refused;
    const QDir dir(directory);
    // Only files directly in the folder are taken, sorted by name, so libraries load in a fixed
    // order and the earlier one keeps a duplicate kind name.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!QLibrary::isLibrary(entry.fileName()))
            continue;
        QString message;
        if (!loadPlugin(entry.absoluteFilePath(), &message))
            refused.append(message);
    }
    return refused;
}

void ComponentFactory::startComponents()
{
    if (d->started)
        return;
    d->started = true;

    // Copy the names: a creation function may register further kinds.
    const QStringList names = registeredComponentNames();
    // Kinds registered by these calls are not in names, so they are not created here.
    for (const QString &name : names)
        createComponent(name);

    // By index and guarded: a component may create another while announced,
    // which is then announced too.
    for (int i = 0; i < d->components.size(); ++i) {
        const QPointer<AbstractComponent> component = d->components.at(i);
        if (component)
            component->creationAnnounced();
    }

    // Runs after every announcement; the guard skips a component deleted by an earlier one's
    // initialisation.
    for (AbstractComponent *component : d->dependencyOrder()) {
        const QPointer<AbstractComponent> guard(component);
        if (guard)
            guard->initializeComponent();
    }
}

bool ComponentFactory::isStarted() const
{
    return d->started;
}

void ComponentFactory::stopComponents()
{
    // The list is copied into guards first, so a hook that deletes another component makes that
    // component's later call skip rather than reach a freed object.
    const auto callEach = [](const QList<AbstractComponent *> &list, void (AbstractComponent::*hook)()) {
        QList<QPointer<AbstractComponent>> guarded(list.cbegin(), list.cend());
        for (const auto &c : guarded) {
            if (c)
                (c.data()->*hook)();
        }
    };

    // Without a start, the hooks are skipped, but any components made through createComponent are
    // still deleted below.
    if (d->started) {
        QList<AbstractComponent *> order = d->dependencyOrder();
        std::reverse(order.begin(), order.end()); // dependents first
        callEach(order, &AbstractComponent::aboutToFinalize);
        callEach(order, &AbstractComponent::finalizeComponent);
        callEach(d->liveComponents(), &AbstractComponent::destructionAnnounced);
    }

    // Reverse creation order, so what was made first is torn down last.
    while (!d->components.isEmpty()) {
        // The component leaves the list before the others are told, so it is not notified of its
        // own destruction.
        const QPointer<AbstractComponent> component = d->components.takeLast();
        if (!component)
            continue;
        for (AbstractComponent *other : d->liveComponents())
            other->componentDestroyed(component);
        delete component.data();
    }

    // The list is emptied before deletion, so a plugin destructor sees no plugins held. The
    // libraries stay loaded.
    const QList<IComponentPlugin *> plugins = d->plugins;
    d->plugins.clear();
    qDeleteAll(plugins);
    d->started = false;
}

} // namespace Dorn
