#pragma once

#include "dorn2_export.h"

#include <QString>

class QObject;

namespace Dorn {

class AbstractComponent;
class ObjectIteratorPrivate;

// Walks the objects that components expose: components in creation order,
// each component's objects in the order it exposed them.
class DORN2_EXPORT ObjectIterator
{
public:
    ObjectIterator();
    ~ObjectIterator();
    ObjectIterator(const ObjectIterator &) = delete;
    ObjectIterator &operator=(const ObjectIterator &) = delete;

    QObject *firstObject();
    // Null past the last object.
    QObject *nextObject();
    // Complete name ("Component.object") of the current object.
    QString currentObjectName() const;
    AbstractComponent *currentObjectComponent() const;

private:
    ObjectIteratorPrivate *const d;
};

// The first exposed object that answers interfaceId ("com.tarnwick.IName/1.0")
// through qt_metacast, as that interface; null when none does. The optional
// out-arguments receive the object's complete name and its component.
DORN2_EXPORT void *findInterface(const char *interfaceId, QString *objectName = nullptr,
                                 AbstractComponent **owner = nullptr);
// The object itself that findInterface would answer with.
DORN2_EXPORT QObject *findObject(const char *interfaceId);

template<typename T>
T *findInterface(const char *interfaceId)
{
    return static_cast<T *>(findInterface(interfaceId, nullptr, nullptr));
}

} // namespace Dorn
