#pragma once

#include "iqueryable.h"

#include "datastore.h"

// Parameters (name -> default value) of an element type, by group, and its
// output variables.
class IElementBasicParametersDesc : virtual public IQueryable
{
public:
    virtual Dorn::DataStore stParams() const = 0;
    virtual Dorn::DataStore iParams() const = 0;
    virtual Dorn::DataStore rParams() const = 0;
    virtual Dorn::DataStore igParams() const = 0;
    virtual Dorn::DataStore sParams() const = 0;
    virtual Dorn::DataStore outputVariables() const = 0;
    virtual Dorn::DataStore acOutputVariables() const = 0;
};

Q_DECLARE_INTERFACE(IElementBasicParametersDesc, "com.tarnwick.IElementBasicParametersDesc/1.0")
