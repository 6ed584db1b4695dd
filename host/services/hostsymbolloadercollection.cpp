/*
 * Keeps symbol loaders in a hash by key and finds the symbol for an element type. Each
 * registration also holds a guarded pointer to the loader's container object, so a loader whose
 * object has been destroyed is no longer handed out, though its entry stays. loadSymbol asks the
 * loader under the text after the type name's last dot and falls back to the symbol the type
 * exposes itself.
 */
#include "hostsymbolloadercollection.h"

#include <icircuitelementsymbol.h>
#include <icircuitelementsymbolloader.h>
#include <ielementdesc.h>

#include <QHash>
#include <QPointer>

namespace {

struct Registration
{
    ICircuitElementSymbolLoader *loader = nullptr;
    // Becomes null when the loader's object is deleted; symbolLoader checks it before returning
    // the raw loader pointer.
    QPointer<QObject> object;
};

} // namespace

class HostSymbolLoaderCollectionPrivate
{
public:
    QHash<QString, Registration> loaders; // the latest registration under a key wins
};

HostSymbolLoaderCollection::HostSymbolLoaderCollection(QObject *parent)
    : QObject(parent)
    , d(new HostSymbolLoaderCollectionPrivate)
{
}

HostSymbolLoaderCollection::~HostSymbolLoaderCollection()
{
    delete d;
}

void HostSymbolLoaderCollection::registerSymbolLoader(const QString &key, ICircuitElementSymbolLoader *loader)
{
    if (loader)
        d->loaders.insert(key, {loader, loader->containerObject()});
}

void HostSymbolLoaderCollection::unregisterSymbolLoader(const QString &key, ICircuitElementSymbolLoader *loader)
{
    const auto it = d->loaders.constFind(key);
    // Removes only when the same loader still holds the key, so a loader replaced by a later
    // registration cannot drop its replacement.
    if (it != d->loaders.cend() && it->loader == loader)
        d->loaders.remove(key);
}

ICircuitElementSymbolLoader *HostSymbolLoaderCollection::symbolLoader(const QString &key) const
{
    const auto it = d->loaders.constFind(key);
    return it != d->loaders.cend() && it->object ? it->loader : nullptr;
}

ICircuitElementSymbol *HostSymbolLoaderCollection::loadSymbol(IElementDesc *desc) const
{
    if (!desc)
        return nullptr;
    const QString type = desc->elementTypeName();
    const int dot = type.lastIndexOf(QLatin1Char('.'));
    // A type name with no dot goes straight to the fallback, as does one whose loader answers
    // null; "lib.Resistor" tries the loader under "Resistor".
    if (dot >= 0) {
        if (ICircuitElementSymbolLoader *loader = symbolLoader(type.mid(dot + 1))) {
            if (ICircuitElementSymbol *symbol = loader->loadSymbol(desc))
                return symbol;
        }
    }
    void *out = nullptr;
    return desc->queryInterface(QStringLiteral("ICircuitElementSymbol"), &out)
        ? static_cast<ICircuitElementSymbol *>(out)
        : nullptr;
}
