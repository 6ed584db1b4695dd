#pragma once

#include <QObject>
#include <QString>

// Root of the interfaces implemented by plain (non-QObject) classes: callers
// ask by bare class name, e.g. "ICircuitElementSymbol".
class IQueryable
{
public:
    virtual ~IQueryable() = default;
    // out receives the named interface or class of the object, or null.
    virtual bool queryInterface(const QString &name, void **out) = 0;
    virtual bool destroySelf() = 0;
};

Q_DECLARE_INTERFACE(IQueryable, "com.tarnwick.IQueryable/1.0")
