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
    Dorn::ObjectIterator it;
    for (QObject *object = it.firstObject(); object; object = it.nextObject()) {
        if (void *found = object->qt_metacast(interfaceId)) {
            if (objectName)
                *objectName = it.currentObjectName();
            return static_cast<T *>(found);
        }
    }
    return nullptr;
}

inline CCircuitSolverComponent *hostModel()
{
    return qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
}
