#pragma once

#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <objectiterator.h>

#include <QString>

// The first object of the framework's registry answering the interface id,
// as a plugin finds host services.
template<class T>
T *findService(const char *interfaceId, QString *objectName = nullptr)
{
    return static_cast<T *>(Dorn::findInterface(interfaceId, objectName));
}

inline CCircuitSolverComponent *hostModel()
{
    return qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
}
