/*
 * Walks the objects that components expose, one at a time, over a snapshot of the factory's
 * component list taken when a walk starts. The private state is a cursor of two indexes:
 * componentIndex into that snapshot, and nameIndex into the names taken from a component on
 * entering it. advance() moves the cursor to the next name whose object exists at that moment.
 * findInterface and findObject each run a fresh walk and stop at the first object that qt_metacast
 * accepts.
 */
#include "objectiterator.h"

#include "abstractcomponent.h"
#include "componentfactory.h"

#include <QPointer>

namespace Dorn {

class ObjectIteratorPrivate
{
public:
    // Components created after this point are not seen until the next firstObject().
    void reset()
    {
        components.clear();
        const QList<AbstractComponent *> list = ComponentFactory::instance().components();
        components.reserve(list.size());
        for (AbstractComponent *c : list)
            components.append(c);
        componentIndex = -1;
        names.clear();
        nameIndex = -1;
        current = nullptr;
    }
    QObject *advance();

    // Guarded: components and their objects may die while a walk is paused.
    QList<QPointer<AbstractComponent>> components;
    int componentIndex = -1;
    QStringList names; // of components[componentIndex], taken on entering it
    int nameIndex = -1;
    QPointer<QObject> current;
};

QObject *ObjectIteratorPrivate::advance()
{
    current = nullptr;
    // componentIndex starts at -1, so the first pass only enters component 0; e.g. A exposing x
    // and y, B exposing z, with y now null, gives A.x, then B.z, then null.
    while (componentIndex < components.size()) {
        AbstractComponent *component =
            componentIndex >= 0 ? components.at(componentIndex).data() : nullptr;
        if (component) {
            while (++nameIndex < names.size()) {
                if (QObject *object = component->exposedObject(names.at(nameIndex))) {
                    current = object;
                    return object;
                }
            }
        }
        if (++componentIndex >= components.size())
            break;
        AbstractComponent *next = components.at(componentIndex).data();
        // A component gone since the snapshot gets no names and is passed over.
        names = next ? next->exposedObjectNames() : QStringList();
        nameIndex = -1;
    }
    // Past the end componentIndex equals the list size, so further calls return null at once.
    names.clear();
    nameIndex = -1;
    return nullptr;
}

ObjectIterator::ObjectIterator()
    : d(new ObjectIteratorPrivate)
{
}

ObjectIterator::~ObjectIterator()
{
    delete d;
}

QObject *ObjectIterator::firstObject()
{
    d->reset();
    return d->advance();
}

QObject *ObjectIterator::nextObject()
{
    if (d->componentIndex < 0 && d->components.isEmpty())
        d->reset(); // next without first starts the walk
    return d->advance();
}

QString ObjectIterator::currentObjectName() const
{
    AbstractComponent *component = currentObjectComponent();
    if (!component)
        return QString();
    // nameIndex is in range here: advance() sets current only while it points at a name.
    return component->componentName() + QLatin1Char('.') + d->names.at(d->nameIndex);
}

AbstractComponent *ObjectIterator::currentObjectComponent() const
{
    if (!d->current || d->componentIndex < 0 || d->componentIndex >= d->components.size())
        return nullptr;
    return d->components.at(d->componentIndex).data();
}

void *findInterface(const char *interfaceId, QString *objectName, AbstractComponent **owner)
{
    ObjectIterator it;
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

QObject *findObject(const char *interfaceId)
{
    ObjectIterator it;
    for (QObject *object = it.firstObject(); object; object = it.nextObject()) {
        if (object->qt_metacast(interfaceId))
            return object;
    }
    return nullptr;
}

} // namespace Dorn
