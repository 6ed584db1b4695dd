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

} // namespace Dorn
