#pragma once

#include "iqueryable.h"

#include <QVariant>

class IDefaultProperty : virtual public IQueryable
{
public:
    virtual int defaultPropertyCount() const = 0;
    virtual bool hasDefaultProperty(const QString &name) const = 0;
    virtual QVariant defaultPropertyValue(const QString &name) const = 0;
};

Q_DECLARE_INTERFACE(IDefaultProperty, "com.tarnwick.IDefaultProperty/1.0")
