/*
 * Lets an object hide or disable its meta-properties in an editor, asked by meta-property index.
 */
#pragma once

#include "icontainer.h"

class IObjectPropertyVisibility : virtual public IContainer
{
public:
    virtual bool isPropertyVisible(int metaPropertyIndex) const = 0;
    virtual bool isPropertyEnabled(int metaPropertyIndex) const = 0;
};

Q_DECLARE_INTERFACE(IObjectPropertyVisibility, "com.tarnwick.IObjectPropertyVisibility/1.0")
