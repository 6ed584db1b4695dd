#pragma once

#include "icontainer.h"

class IPropertyEditor : virtual public IContainer
{
public:
    // Shows the object's meta-properties and editable properties; flags are
    // reserved (0).
    virtual void setObject(QObject *object, int flags) = 0;
};

Q_DECLARE_INTERFACE(IPropertyEditor, "com.tarnwick.IPropertyEditor/1.0")
