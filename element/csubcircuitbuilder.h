#pragma once

#include "subcircuit_export.h"

class QObject;
class QString;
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
    // element without terminals. An entry that contains itself, directly or
    // through others, gives null with the reason in refusal.
    static ICircuitElement *build(IElementDesc *desc, ICircuitElementFactory *factory,
                                  QObject *parent, QString *refusal = nullptr);

private:
    CSubCircuitBuilder() = delete;
};
