/*
 * Gives an element type's terminal names and, for each terminal name, its type and drawing colour.
 */
#pragma once

#include "iqueryable.h"

#include <QColor>
#include <QStringList>

class IElementDescNodeInfo : virtual public IQueryable
{
public:
    virtual QStringList nodeNames() const = 0;
    virtual QString nodeType(const QString &nodeName) const = 0;
    virtual QColor nodeColor(const QString &nodeName) const = 0;
};

Q_DECLARE_INTERFACE(IElementDescNodeInfo, "com.tarnwick.IElementDescNodeInfo/1.0")
