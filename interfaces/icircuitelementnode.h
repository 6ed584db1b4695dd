#pragma once

#include "iqueryable.h"

#include <QColor>
#include <QPointF>

class ICircuitElement;

// One terminal of an element.
class ICircuitElementNode : virtual public IQueryable
{
public:
    virtual bool hasElement() const = 0;
    virtual ICircuitElement *element() const = 0;
    virtual QString nodeName() const = 0;
    // The terminal's type letter: "e", "a", "d", "t", "p" or "g".
    virtual QString nodeDescription() const = 0;
    virtual QPointF position() const = 0;
    virtual QColor color() const = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementNode, "com.tarnwick.ICircuitElementNode/1.0")
Q_DECLARE_METATYPE(ICircuitElementNode *)
