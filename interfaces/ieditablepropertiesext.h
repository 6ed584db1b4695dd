/*
 * Adds a check, per property index, of whether an editable property may be edited.
 */
#pragma once

#include "icontainer.h"

class IEditablePropertiesExt : virtual public IContainer
{
public:
    virtual bool canEditProperty(int index) const = 0;
};

Q_DECLARE_INTERFACE(IEditablePropertiesExt, "com.tarnwick.IEditablePropertiesExt/1.0")
