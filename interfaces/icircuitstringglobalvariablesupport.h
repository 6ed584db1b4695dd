/*
 * Lets a circuit hold global variables whose values are strings, and tells by index whether a
 * global variable is one of them.
 */
#pragma once

#include "icontainer.h"

class ICircuitStringGlobalVariableSupport : virtual public IContainer
{
public:
    virtual void addStringGlobalVariable(const QString &name, const QString &value) = 0;
    virtual bool isStringGlobalVariable(int index) const = 0;
};

Q_DECLARE_INTERFACE(ICircuitStringGlobalVariableSupport,
                    "com.tarnwick.ICircuitStringGlobalVariableSupport/1.0")
