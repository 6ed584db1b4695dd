/*
 * An extension through which an element is told which circuit it belongs to.
 */
#pragma once

#include "icontainer.h"

class ICircuit;

class ICircuitElementEx : virtual public IContainer
{
public:
    virtual void setCircuit(ICircuit *circuit) = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementEx, "com.tarnwick.ICircuitElementEx/1.0")
