#pragma once

#include "iqueryable.h"

#include <QPixmap>
#include <QSizeF>

class ICircuitElementSymbol : virtual public IQueryable
{
public:
    virtual QPixmap symbolPixmap() const = 0;
    virtual QSizeF symbolSize() const = 0;
    virtual void *symbolObject() const = 0;
};

// The symbol loader of the component is found under this same id.
Q_DECLARE_INTERFACE(ICircuitElementSymbol, "com.tarnwick.ICircuitElementSymbol/1.0")
