#include "csubcircuitcomponent_plugin.h"

#include "csubcircuitcomponent.h"

#include <new>

namespace {

const char ComponentName[] = "CSubCircuitComponent";

Dorn::AbstractComponent *createSubCircuitComponent()
{
    // A throwing constructor leaves the static uninitialised, so the next call retries.
    static CSubCircuitComponent *const component = new CSubCircuitComponent;
    return component;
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
