#pragma once

#include "subcircuit_export.h"

class QObject;
class IElementDesc;
class ICircuitElement;
class ICircuitElementFactory;

// Makes one sub-circuit element of a library type: the element, its
// internal circuit and its terminals bound to the internal terminals.
class SUBCIRCUIT_EXPORT CSubCircuitBuilder final
{
public:
    // desc is the type's description, factory the component's own factory
    // (stored on the element), parent the element's QObject parent. A null
    // desc gives null; a description that is not a sub-circuit file gives an
    // element without terminals.
    static ICircuitElement *build(IElementDesc *desc, ICircuitElementFactory *factory,
                                  QObject *parent);

private:
    CSubCircuitBuilder() = delete;
};
