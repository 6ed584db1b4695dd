#pragma once

#include "icontainer.h"

class INameService : virtual public IContainer
{
public:
    virtual bool isNameRegistered(const QString &name) const = 0;
    // A name made from base that is not registered yet.
    virtual QString uniqueName(const QString &base) = 0;
    virtual void registerName(const QString &name) = 0;
    virtual void releaseName(const QString &name) = 0;
};

Q_DECLARE_INTERFACE(INameService, "com.tarnwick.INameService/1.0")
