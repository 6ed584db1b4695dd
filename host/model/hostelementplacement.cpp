#include "hostelementplacement.h"

#include <icircuitelement.h>

#include <QVariant>

namespace {

// A dynamic property: never listed among the element's meta-properties, so
// neither the property editor nor saved sub-circuits carry it.
const char positionProperty[] = "_HostCanvasPosition_";

QObject *objectOf(ICircuitElement *element)
{
    return element ? element->containerObject() : nullptr;
}

} // namespace

bool HostElementPlacement::isPlaced(ICircuitElement *element)
{
    QObject *object = objectOf(element);
    return object && object->property(positionProperty).isValid();
}

QPointF HostElementPlacement::position(ICircuitElement *element)
{
    QObject *object = objectOf(element);
    return object ? object->property(positionProperty).toPointF() : QPointF();
}

void HostElementPlacement::setPosition(ICircuitElement *element, const QPointF &position)
{
    if (QObject *object = objectOf(element))
        object->setProperty(positionProperty, position);
}
