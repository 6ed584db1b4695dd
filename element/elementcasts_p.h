#pragma once

#include "icircuitelement.h"
#include "icircuitelementex.h"
#include "ieditableproperties.h"

// Interfaces of another element's object, asked for by interface id the way
// the host answers them; null when the object does not implement them.
namespace ElementCasts {

template<typename T>
T *cast(ICircuitElement *element, const char *id)
{
    if (!element)
        return nullptr;
    QObject *object = element->containerObject();
    return object ? static_cast<T *>(object->qt_metacast(id)) : nullptr;
}

inline IEditableProperties *editableProperties(ICircuitElement *element)
{
    return cast<IEditableProperties>(element, "com.tarnwick.IEditableProperties/1.0");
}

inline ICircuitElementEx *elementEx(ICircuitElement *element)
{
    return cast<ICircuitElementEx>(element, "com.tarnwick.ICircuitElementEx/1.0");
}

} // namespace ElementCasts
