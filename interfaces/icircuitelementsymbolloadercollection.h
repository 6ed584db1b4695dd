/*
 * A registry of symbol loaders keyed by string. A component registers its loader under a key, can
 * unregister that same loader, and callers look a loader up by key.
 */
#pragma once

#include "icontainer.h"

class ICircuitElementSymbolLoader;

class ICircuitElementSymbolLoaderCollection : virtual public IContainer
{
public:
    virtual void registerSymbolLoader(const QString &key, ICircuitElementSymbolLoader *loader) = 0;
    virtual void unregisterSymbolLoader(const QString &key, ICircuitElementSymbolLoader *loader) = 0;
    virtual ICircuitElementSymbolLoader *symbolLoader(const QString &key) const = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementSymbolLoaderCollection,
                    "com.tarnwick.ICircuitElementSymbolLoaderCollection/1.0")
