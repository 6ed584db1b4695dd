#pragma once

#include "icontainer.h"

#include <QStringList>

class IElementDesc;

// Signals of the host's implementation: elementDescAdded(IElementDesc*),
// elementDescRemoved(IElementDesc*).
class IElementDescDict : virtual public IContainer
{
public:
    virtual void addElementDesc(IElementDesc *desc) = 0;
    virtual void removeElementDesc(IElementDesc *desc) = 0;
    virtual QStringList elementTypeNames() const = 0;
    // Null when no type of that name is registered.
    virtual IElementDesc *elementDesc(const QString &typeName) const = 0;
};

Q_DECLARE_INTERFACE(IElementDescDict, "com.tarnwick.IElementDescDict/1.0")
