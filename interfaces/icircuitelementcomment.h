/*
 * Lets a circuit element carry a free-text comment that can be set and read back.
 */
#pragma once

#include "icontainer.h"

class ICircuitElementComment : virtual public IContainer
{
public:
    virtual void setComment(const QString &comment) = 0;
    virtual QString comment() const = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementComment, "com.tarnwick.ICircuitElementComment/1.0")
