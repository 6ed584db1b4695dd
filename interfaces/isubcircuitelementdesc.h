/*
 * Extra description of a sub-circuit element type. It gives the type's terminal names grouped by
 * type letter, along with the file path and parsed document of the sub-circuit the type stands
 * for.
 */
#pragma once

#include "iqueryable.h"

#include <QDomDocument>
#include <QStringList>

class ISubCircuitElementDesc : virtual public IQueryable
{
public:
    virtual QStringList typeENodeNames() const = 0;
    virtual QStringList typeDNodeNames() const = 0;
    virtual QStringList typeTNodeNames() const = 0;
    virtual QStringList typePNodeNames() const = 0;
    virtual QStringList typeGNodeNames() const = 0;
    virtual QString subCircuitFilePath() const = 0;
    virtual QDomDocument subCircuitDocument() const = 0;
};

Q_DECLARE_INTERFACE(ISubCircuitElementDesc, "com.tarnwick.ISubCircuitElementDesc/1.0")
