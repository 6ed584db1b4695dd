#pragma once

#include "icontainer.h"

class ICircuitElement;

class ICircuitElementFactory : virtual public IContainer
{
public:
    virtual ICircuitElement *createElement(const QString &typeName) = 0;
    // True when the factory disposed of the element.
    virtual bool destroyElement(ICircuitElement *element) = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementFactory, "com.tarnwick.ICircuitElementFactory/1.0")
