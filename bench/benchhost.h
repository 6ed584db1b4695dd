#pragma once

// The reference host started through the framework with the plugin loaded
// from the build tree, for the programs of this folder.

#include "csubcircuitcomponent.h"
#include "hostcircuit.h"
#include "referencehost.h"

#include "componentfactory.h"
#include "icircuitelement.h"
#include "icircuitsolver.h"

#include <QTextStream>

namespace BenchHost {

inline bool start(QTextStream &err)
{
    ReferenceHost::registerComponents();
    QString error;
    if (!Dorn::ComponentFactory::instance().loadPlugin(QStringLiteral(SUBCIRCUIT_PLUGIN), &error)) {
        err << error << '\n';
        return false;
    }
    Dorn::ComponentFactory::instance().startComponents();
    return CSubCircuitComponent::instance() != nullptr;
}

inline HostCircuit *circuit()
{
    auto *solver = static_cast<ICircuitSolver *>(
        CSubCircuitComponent::findHostObject("com.tarnwick.ICircuitSolver/1.0"));
    return solver ? qobject_cast<HostCircuit *>(solver->circuit()->containerObject()) : nullptr;
}

} // namespace BenchHost
