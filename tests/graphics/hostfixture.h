#pragma once

#include "hostcircuit.h"
#include "objectiterator.h"
#include "referencehost.h"

#include <componentfactory.h>
#include <icircuitsolver.h>

#include <QString>
#include <QStringList>

// Starts the reference host through the framework and loads the plugin
// library from the build tree, as the application does.
namespace HostFixture {

inline bool start(const QStringList &omittedServices = {}, QString *error = nullptr)
{
    ReferenceHost::registerComponents(omittedServices);
    if (!Dorn::ComponentFactory::instance().loadPlugin(QStringLiteral(SUBCKT_PLUGIN_PATH), error))
        return false;
    Dorn::ComponentFactory::instance().startComponents();
    return true;
}

inline void stop()
{
    Dorn::ComponentFactory::instance().stopComponents();
}

inline HostCircuit *circuit()
{
    auto *solver = Dorn::findInterface<ICircuitSolver>("com.tarnwick.ICircuitSolver/1.0");
    ICircuit *circuit = solver ? solver->circuit() : nullptr;
    return circuit ? qobject_cast<HostCircuit *>(circuit->containerObject()) : nullptr;
}

} // namespace HostFixture
