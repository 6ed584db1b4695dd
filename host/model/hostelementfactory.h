#pragma once

#include "subckthost_export.h"

#include <icircuitelementfactory.h>

#include <QList>
#include <QObject>

class HostCatalog;
class HostElementFactoryPrivate;

// The host's dispatching element factory: it creates the catalog's primitive
// types itself and every other type through the factory registered under the
// key that serves it (the text after the type name's last '.', e.g.
// "amp.subckt" -> "subckt"), else through each registered factory in
// registration order. destroyElement really disposes of the element, exactly
// once, handing elements back to the factory that made them.
class SUBCKTHOST_EXPORT HostElementFactory : public QObject, public virtual ICircuitElementFactory
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElementFactory)

public:
    explicit HostElementFactory(const HostCatalog *catalog, QObject *parent = nullptr);
    ~HostElementFactory() override;

    QObject *containerObject() override { return this; }

    ICircuitElement *createElement(const QString &typeName) override;
    bool destroyElement(ICircuitElement *element) override;

    // The registry behind the factory collection. A repeated registration of
    // the same factory under a key is ignored.
    void addFactory(const QString &key, ICircuitElementFactory *factory);
    void removeFactory(const QString &key, ICircuitElementFactory *factory);
    ICircuitElementFactory *factoryFor(const QString &key) const;
    QStringList factoryKeys() const;

private:
    HostElementFactoryPrivate *const d;
};
