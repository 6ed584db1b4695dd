#pragma once

#include "icontainer.h"

class IElementDesc;
class ICircuitElementSymbol;

// Found under the id of ICircuitElementSymbol: never qobject_cast an object
// that answers that id to ICircuitElementSymbol, ask for the loader instead.
class ICircuitElementSymbolLoader : virtual public IContainer
{
public:
    virtual ICircuitElementSymbol *loadSymbol(IElementDesc *desc) = 0;
};

Q_DECLARE_INTERFACE(ICircuitElementSymbolLoader, "com.tarnwick.ICircuitElementSymbol/1.0")
