/*
 * Describes one element type by its display name, type name, a kind number and a data store of
 * further information.
 */
#pragma once

#include "iqueryable.h"

#include "datastore.h"

// One element type of the host.
class IElementDesc : virtual public IQueryable
{
public:
    virtual QString elementName() const = 0;
    virtual QString elementTypeName() const = 0;
    virtual int elementKind() const = 0;
    virtual Dorn::DataStore elementInfo() const = 0;
};

Q_DECLARE_INTERFACE(IElementDesc, "com.tarnwick.IElementDesc/1.0")
Q_DECLARE_METATYPE(IElementDesc *)
