#pragma once

#include "subckthost_export.h"

#include <icomponentplugin.h>

class HostComponentPluginPrivate;

// A plugin compiled into the host: hands the framework one of the host's
// components, the way a loaded library's plugin does.
class SUBCKTHOST_EXPORT HostComponentPlugin final : public Dorn::IComponentPlugin
{
public:
    HostComponentPlugin(const QString &name, CreateFunction create, const QMetaObject *meta);
    ~HostComponentPlugin() override;
    HostComponentPlugin(const HostComponentPlugin &) = delete;
    HostComponentPlugin &operator=(const HostComponentPlugin &) = delete;

    QString componentName() const override;
    void registerComponent() override;
    const QMetaObject *componentMeta() const override;
    QString buildKey() const override;

private:
    HostComponentPluginPrivate *const d;
};
