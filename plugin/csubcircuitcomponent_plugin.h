/*
 * Declares the plugin object the framework loads: it names, registers and describes
 * CSubCircuitComponent, and the exported C function hands out a new instance of it.
 */
#pragma once

#include "subcircuit_export.h"

#include "icomponentplugin.h"

// Hands the framework the plugin's one component.
class SUBCIRCUIT_EXPORT CSubCircuitComponent_Plugin : public Dorn::IComponentPlugin
{
public:
    CSubCircuitComponent_Plugin() = default;
    CSubCircuitComponent_Plugin(const CSubCircuitComponent_Plugin &) = default;
    CSubCircuitComponent_Plugin &operator=(const CSubCircuitComponent_Plugin &) = default;

    QString componentName() const override;
    void registerComponent() override;
    const QMetaObject *componentMeta() const override;
    QString buildKey() const override;
};

// C linkage lets the loader find this by its plain name; it allocates with nothrow, so it returns
// null when allocation fails.
extern "C" SUBCIRCUIT_EXPORT Dorn::IComponentPlugin *GetComponentPlugin();
