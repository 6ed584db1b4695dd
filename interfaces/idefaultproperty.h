#pragma once

#include "iqueryable.h"

#include <QVariant>

// Reached through IQueryable only: the elements that implement it do not
// answer its id through their meta-object.
class IDefaultProperty : virtual public IQueryable
{
public:
    virtual int defaultPropertyCount() const = 0;
    virtual bool hasDefaultProperty(const QString &name) const = 0;
    virtual QVariant defaultPropertyValue(const QString &name) const = 0;
};
