#include "csubcircuitcomponent_plugin.h"

#include "csubcircuitcomponent.h"

#include <new>

namespace {

const char ComponentName[] = "CSubCircuitComponent";

// The factory keeps one component per name and destroys it on stop, so each
// call makes a new one: a kept pointer would dangle after a restart.
Dorn::AbstractComponent *createSubCircuitComponent()
{
    return new CSubCircuitComponent;
}

} // namespace

QString CSubCircuitComponent_Plugin::componentName() const
{
    return QString::fromLatin1(ComponentName);
}

void CSubCircuitComponent_Plugin::registerComponent()
{
    registerComponentInfo(QString::fromLatin1(ComponentName), &createSubCircuitComponent,
                          &CSubCircuitComponent::staticMetaObject);
}

const QMetaObject *CSubCircuitComponent_Plugin::componentMeta() const
{
    return &CSubCircuitComponent::staticMetaObject;
}

QString CSubCircuitComponent_Plugin::buildKey() const
{
    return QStringLiteral("Kq#4wZ9r");
}

extern "C" Dorn::IComponentPlugin *GetComponentPlugin()
{
    return new (std::nothrow) CSubCircuitComponent_Plugin;
}
