#pragma once

#include "subckthost_export.h"

#include <QPointF>

class ICircuitElement;

// Where an element sits on the canvas. Elements come from many factories and
// have no position of their own, so the host keeps it on the element's
// object; project files store it, and a set-aside project keeps it with its
// elements.
class SUBCKTHOST_EXPORT HostElementPlacement final
{
public:
    static bool isPlaced(ICircuitElement *element);
    static QPointF position(ICircuitElement *element);
    static void setPosition(ICircuitElement *element, const QPointF &position);
};
