/*
 * Keeps element descriptions in four containers that must stay in step: descs and names by
 * position, and byName and nameOf for lookups in either direction. take removes one entry from all
 * four, and both add and remove go through it, so the containers never disagree.
 */
#include "hostelementdescdict.h"

#include <ielementdesc.h>

#include <QHash>

class HostElementDescDictPrivate
{
public:
    QList<IElementDesc *> descs; // order added
    // take uses this stored name, so removing a desc never asks it for its name again.
    QStringList names; // type name of descs[i], taken when it was added
    // Large libraries are added one type at a time and looked up by name.
    QHash<QString, IElementDesc *> byName;
    QHash<IElementDesc *, QString> nameOf;

    void take(int index);
};

void HostElementDescDictPrivate::take(int index)
{
    byName.remove(names.at(index));
    nameOf.remove(descs.at(index));
    descs.removeAt(index);
    names.removeAt(index);
}

HostElementDescDict::HostElementDescDict(QObject *parent)
    : QObject(parent)
    , d(new HostElementDescDictPrivate)
{
}

HostElementDescDict::~HostElementDescDict()
{
    delete d;
}

void HostElementDescDict::addElementDesc(IElementDesc *desc)
{
    // A null pointer, or a desc already added, changes nothing and emits nothing.
    if (!desc || d->nameOf.contains(desc))
        return;
    const QString name = desc->elementTypeName();
    // The desc being replaced is taken out and reported before the new one is added. The new one
    // goes to the end, so a replacement also moves that name to the end of elementTypeNames.
    if (IElementDesc *old = d->byName.value(name)) {
        d->take(d->descs.indexOf(old));
        emit elementDescRemoved(old);
    }
    d->descs.append(desc);
    d->names.append(name);
    d->byName.insert(name, desc);
    d->nameOf.insert(desc, name);
    emit elementDescAdded(desc);
}

void HostElementDescDict::removeElementDesc(IElementDesc *desc)
{
    if (!desc || !d->nameOf.contains(desc))
        return;
    d->take(d->descs.indexOf(desc));
    emit elementDescRemoved(desc);
}

QStringList HostElementDescDict::elementTypeNames() const
{
    return d->names;
}

IElementDesc *HostElementDescDict::elementDesc(const QString &typeName) const
{
    return d->byName.value(typeName);
}
