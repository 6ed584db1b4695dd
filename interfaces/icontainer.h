#pragma once

#include <QObject>

// Root of the interfaces that are reached through a QObject: the object that
// implements them is what the framework's registry holds.
class IContainer
{
public:
    virtual ~IContainer() = default;
    virtual QObject *containerObject() = 0;
};

Q_DECLARE_INTERFACE(IContainer, "com.tarnwick.IContainer/1.0")
