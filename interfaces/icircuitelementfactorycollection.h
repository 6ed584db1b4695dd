#pragma once

#include "icontainer.h"

class ICircuitElementFactory;

class ICircuitElementFactoryCollection : virtual public IContainer
{
public:
    // A repeated registration of the same factory under a key is tolerated.
    virtual void registerFactory(const QString &key, ICircuitElementFactory *factory) = 0;
    virtual void unregisterFactory(const QString &key, ICircuitElementFactory *factory) = 0;
    virtual ICircuitElementFactory *factory(const QString &key) const = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementFactoryCollection,
                    "com.tarnwick.ICircuitElementFactoryCollection/1.0")
