#pragma once

#include "subckthost_export.h"

#include <icircuitelementsymbolloadercollection.h>

#include <QObject>

class IElementDesc;
class ICircuitElementSymbol;
class HostSymbolLoaderCollectionPrivate;

// Symbol loaders by key; the key serving a type is the text after its name's
// last '.', as for element factories.
class SUBCKTHOST_EXPORT HostSymbolLoaderCollection final : public QObject,
                                                           public virtual ICircuitElementSymbolLoaderCollection
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElementSymbolLoaderCollection)

public:
    explicit HostSymbolLoaderCollection(QObject *parent = nullptr);
    ~HostSymbolLoaderCollection() override;

    QObject *containerObject() override { return this; }

    void registerSymbolLoader(const QString &key, ICircuitElementSymbolLoader *loader) override;
    void unregisterSymbolLoader(const QString &key, ICircuitElementSymbolLoader *loader) override;
    ICircuitElementSymbolLoader *symbolLoader(const QString &key) const override;

    // The symbol of a type: from the loader serving it, else the type's own.
    ICircuitElementSymbol *loadSymbol(IElementDesc *desc) const;

private:
    HostSymbolLoaderCollectionPrivate *const d;
};
