/*
 * Wraps a name, a create function and a meta-object given at construction as a component plugin.
 * registerComponent() passes all three to registerComponentInfo, and buildKey() answers the
 * component factory's own expected key.
 */
#include "hostcomponentplugin.h"

#include <componentfactory.h>

class HostComponentPluginPrivate
{
public:
    QString name;
    Dorn::IComponentPlugin::CreateFunction create = nullptr;
    const QMetaObject *meta = nullptr;
};

HostComponentPlugin::HostComponentPlugin(const QString &name, CreateFunction create, const QMetaObject *meta)
    : d(new HostComponentPluginPrivate)
{
    d->name = name;
    d->create = create;
    d->meta = meta;
}

HostComponentPlugin::~HostComponentPlugin()
{
    delete d;
}

QString HostComponentPlugin::componentName() const
{
    return d->name;
}

void HostComponentPlugin::registerComponent()
{
    registerComponentInfo(d->name, d->create, d->meta);
}

const QMetaObject *HostComponentPlugin::componentMeta() const
{
    return d->meta;
}

QString HostComponentPlugin::buildKey() const
{
    // Always the factory's expected key, as nothing here is built apart from it.
    return Dorn::ComponentFactory::expectedBuildKey();
}
