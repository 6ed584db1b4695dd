/*
 * Offers HostElementFactory's own registration table through the collection interface: each method
 * forwards to the base class's addFactory, removeFactory or factoryFor and adds no checks of its
 * own.
 */
#include "hostelementfactorycollection.h"

HostElementFactoryCollection::HostElementFactoryCollection(const HostCatalog *catalog, QObject *parent)
    : HostElementFactory(catalog, parent)
{
}

HostElementFactoryCollection::~HostElementFactoryCollection() = default;

void HostElementFactoryCollection::registerFactory(const QString &key, ICircuitElementFactory *factory)
{
    addFactory(key, factory);
}

void HostElementFactoryCollection::unregisterFactory(const QString &key, ICircuitElementFactory *factory)
{
    removeFactory(key, factory);
}

ICircuitElementFactory *HostElementFactoryCollection::factory(const QString &key) const
{
    return factoryFor(key);
}
