/*
 * Walks the framework's object registry in order and returns the first qt_metacast hit for
 * interfaceId. The owner's object name and component go out through the optional pointers; the
 * result is null when no object answers.
 */
#include "hostlookup.h"

#include "objectiterator.h"

#include <QObject>

void *findHostInterface(const char *interfaceId, QString *objectName, Dorn::AbstractComponent **owner)
{
    Dorn::ObjectIterator it;
    for (QObject *object = it.firstObject(); object; object = it.nextObject()) {
        if (void *found = object->qt_metacast(interfaceId)) {
            if (objectName)
                *objectName = it.currentObjectName();
            if (owner)
                *owner = it.currentObjectComponent();
            return found;
        }
    }
    return nullptr;
}
