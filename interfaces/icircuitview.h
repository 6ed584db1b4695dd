#pragma once

#include "icontainer.h"

class QGraphicsScene;
class QGraphicsView;

// The circuit editor's canvas.
class ICircuitView : virtual public IContainer
{
public:
    virtual QGraphicsView *graphicsView() const = 0;
    // The live scene of the edited circuit.
    virtual QGraphicsScene *scene() const = 0;
};

Q_DECLARE_INTERFACE(ICircuitView, "com.tarnwick.ICircuitView/1.0")
