/*
 * Gives plugin subclasses one call that records a component's name, creator and meta-object in the
 * shared ComponentFactory.
 */
#include "icomponentplugin.h"

#include "componentfactory.h"

namespace Dorn {

IComponentPlugin::~IComponentPlugin() = default;

void IComponentPlugin::registerComponentInfo(const QString &name, CreateFunction create,
                                             const QMetaObject *meta)
{
    ComponentFactory::instance().registerComponentInfo(name, create, meta);
}

} // namespace Dorn
