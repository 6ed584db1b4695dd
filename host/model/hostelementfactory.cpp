/*
 * Creates and disposes of elements for the host. A catalog type becomes a HostElement directly.
 * Any other type name goes to the registered factory whose key is the text after the last '.'; if
 * there is none, each distinct registered factory is tried in order until one returns an element.
 * Elements made by registered factories are remembered with their maker, keyed by object address
 * and guarded by QPointer, so that destroyElement can hand each one back. A stale entry for a
 * deleted object is never taken for a new object at the same address. A registration dies with its
 * factory's object and is dropped when the list is next cleaned.
 */
#include "hostelementfactory.h"

#include "hostcatalog.h"
#include "hostelement.h"

#include <icircuitelement.h>
#include <ielementdesc.h>

#include <QHash>
#include <QPointer>

namespace {

struct Registration
{
    QString key;
    ICircuitElementFactory *factory = nullptr;
    // A null pointer here marks the registration as dead. That also covers a factory that gave no
    // container object.
    QPointer<QObject> object; // the factory's object: registrations die with it
};

} // namespace

class HostElementFactoryPrivate
{
public:
    const HostCatalog *catalog = nullptr;
    // Order matters: byKey returns the first live match, and the fallback in createElement tries
    // factories in this order.
    QList<Registration> registrations; // registration order
    // Element -> registered factory that made it. The pointer tells an
    // entry of an element deleted some other way from a new object at the
    // same address (a signal connection per element cost far more).
    struct Made
    {
        ICircuitElementFactory *factory = nullptr;
        QPointer<QObject> object;
    };
    QHash<QObject *, Made> madeBy;
    qsizetype madeByPruned = 0; // its size when entries of deleted elements were last dropped

    void remember(QObject *object, ICircuitElementFactory *factory)
    {
        madeBy.insert(object, {factory, object});
        // Pruning is spread out over time: after a prune leaves 10 live entries, the next prune
        // happens once the size reaches 2 * 10 + 64 = 84.
        if (madeBy.size() < 2 * madeByPruned + 64)
            return;
        madeBy.removeIf([](const auto &entry) { return !entry.value().object; });
        madeByPruned = madeBy.size();
    }
    ICircuitElementFactory *takeMaker(QObject *object)
    {
        // The entry is always removed. A factory comes back only if the guard still points at that
        // same object; for a deleted element the guard is null and the result is null.
        const Made made = madeBy.take(object);
        return made.object == object ? made.factory : nullptr;
    }

    void dropDeadFactories()
    {
        registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                           [](const Registration &r) { return !r.object; }),
                            registrations.end());
    }
    ICircuitElementFactory *byKey(const QString &key) const
    {
        for (const Registration &r : registrations) {
            if (r.key == key && r.object)
                return r.factory;
        }
        return nullptr;
    }
};

HostElementFactory::HostElementFactory(const HostCatalog *catalog, QObject *parent)
    : QObject(parent)
    , d(new HostElementFactoryPrivate)
{
    d->catalog = catalog;
}

HostElementFactory::~HostElementFactory()
{
    delete d;
}

ICircuitElement *HostElementFactory::createElement(const QString &typeName)
{
    if (typeName.isEmpty())
        return nullptr;
    if (d->catalog) {
        // Catalog types are checked first, so a registered factory never sees a type name the
        // catalog knows.
        if (HostElementType *type = d->catalog->type(typeName))
            return new HostElement(type);
    }

    // Dead registrations go first, so neither the key lookup nor the fallback can reach a deleted
    // factory.
    d->dropDeadFactories();
    QList<ICircuitElementFactory *> candidates;
    // For example, "amp.subckt" gives the key "subckt". A name with no '.' goes straight to the
    // fallback.
    const int dot = typeName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (ICircuitElementFactory *f = d->byKey(typeName.mid(dot + 1)))
            candidates.append(f);
    }
    // The fallback runs only when no live factory serves the key. If the key's factory exists but
    // returns null, the result is null and no other factory is tried.
    if (candidates.isEmpty()) {
        for (const Registration &r : std::as_const(d->registrations)) {
            // A factory registered under several keys is asked only once.
            if (!candidates.contains(r.factory))
                candidates.append(r.factory);
        }
    }
    for (ICircuitElementFactory *factory : std::as_const(candidates)) {
        ICircuitElement *element = factory->createElement(typeName);
        if (!element)
            continue;
        d->remember(element->containerObject(), factory);
        return element;
    }
    return nullptr;
}

bool HostElementFactory::destroyElement(ICircuitElement *element)
{
    if (!element)
        return false;
    QObject *object = element->containerObject();
    if (!object)
        return false;

    ICircuitElementFactory *maker = d->takeMaker(object);
    // HostElements and remembered elements skip this step. Other elements go to the factory
    // registered for their type's key.
    if (!maker && !qobject_cast<HostElement *>(object)) {
        // Not made here: the factory serving its type gets the first say.
        if (IElementDesc *desc = element->elementDesc()) {
            const QString type = desc->elementTypeName();
            const int dot = type.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                maker = d->byKey(type.mid(dot + 1));
        }
    }
    if (maker) {
        // If the factory deleted the element and still returned false, the guard is null and the
        // delete below does nothing.
        const QPointer<QObject> guard(object);
        if (maker->destroyElement(element))
            return true;
        // The factory declined: the element is ours to delete, unless the
        // factory deleted it after all.
        delete guard.data();
        return true;
    }
    // HostElements, and elements that no factory claims, are deleted here directly.
    delete object;
    return true;
}

void HostElementFactory::addFactory(const QString &key, ICircuitElementFactory *factory)
{
    // Registering this factory in itself would make createElement call itself without end, so that
    // is ignored.
    if (!factory || factory == this)
        return;
    d->dropDeadFactories();
    for (const Registration &r : std::as_const(d->registrations)) {
        if (r.key == key && r.factory == factory)
            return;
    }
    d->registrations.append({key, factory, factory->containerObject()});
}

void HostElementFactory::removeFactory(const QString &key, ICircuitElementFactory *factory)
{
    // Only this exact key and factory pair is removed. The same factory under other keys stays
    // registered.
    d->registrations.erase(std::remove_if(d->registrations.begin(), d->registrations.end(),
                                          [&](const Registration &r) {
                                              return r.key == key && r.factory == factory;
                                          }),
                           d->registrations.end());
}

ICircuitElementFactory *HostElementFactory::factoryFor(const QString &key) const
{
    return d->byKey(key);
}

QStringList HostElementFactory::factoryKeys() const
{
    // Each key appears once, in registration order, and only while a live factory holds it.
    QStringList keys;
    for (const Registration &r : std::as_const(d->registrations)) {
        if (r.object && !keys.contains(r.key))
            keys.append(r.key);
    }
    return keys;
}
