#pragma once

#include "subcircuit_export.h"

#include <QString>

namespace Dorn {
class AbstractComponent;
}

// The first object of the framework's object registry that answers
// interfaceId through qt_metacast, or null.
SUBCIRCUIT_EXPORT void *findHostInterface(const char *interfaceId, QString *objectName = nullptr,
                                          Dorn::AbstractComponent **owner = nullptr);

template<typename T>
T *findHostInterface(const char *interfaceId)
{
    return static_cast<T *>(findHostInterface(interfaceId, nullptr, nullptr));
}
