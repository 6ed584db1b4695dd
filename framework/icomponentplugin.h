#pragma once

#include "dorn2_export.h"

#include <QString>

struct QMetaObject;

namespace Dorn {

class AbstractComponent;

// What a module library hands the framework through its C-linkage entry
// "GetComponentPlugin".
class DORN2_EXPORT IComponentPlugin
{
public:
    using CreateFunction = AbstractComponent *(*)();

    virtual ~IComponentPlugin();
    virtual QString componentName() const = 0;
    virtual void registerComponent() = 0;
    virtual const QMetaObject *componentMeta() const = 0;
    virtual QString buildKey() const = 0;

protected:
    void registerComponentInfo(const QString &name, CreateFunction create, const QMetaObject *meta);
};

} // namespace Dorn

extern "C" {
typedef Dorn::IComponentPlugin *(*GetComponentPluginFunction)();
}
