#pragma once

#include "hostelementfactory.h"

#include <icircuitelementfactorycollection.h>

// The dispatching factory that also takes registrations from other
// components. Kept apart from HostElementFactory so the host can run with the
// factory but without the collection.
class SUBCKTHOST_EXPORT HostElementFactoryCollection final : public HostElementFactory,
                                                             public virtual ICircuitElementFactoryCollection
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElementFactoryCollection)

public:
    explicit HostElementFactoryCollection(const HostCatalog *catalog, QObject *parent = nullptr);
    ~HostElementFactoryCollection() override;

    QObject *containerObject() override { return this; }

    void registerFactory(const QString &key, ICircuitElementFactory *factory) override;
    void unregisterFactory(const QString &key, ICircuitElementFactory *factory) override;
    ICircuitElementFactory *factory(const QString &key) const override;
};
