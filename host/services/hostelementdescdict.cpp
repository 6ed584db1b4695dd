#include "hostelementdescdict.h"

#include <ielementdesc.h>

class HostElementDescDictPrivate
{
public:
    QList<IElementDesc *> descs; // order added
    QStringList names; // type name of descs[i], taken when it was added
};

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
    if (!desc || d->descs.contains(desc))
        return;
    const QString name = desc->elementTypeName();
    const int existing = d->names.indexOf(name);
    if (existing >= 0) {
        IElementDesc *old = d->descs.takeAt(existing);
        d->names.removeAt(existing);
        emit elementDescRemoved(old);
    }
    d->descs.append(desc);
    d->names.append(name);
    emit elementDescAdded(desc);
}

void HostElementDescDict::removeElementDesc(IElementDesc *desc)
{
    const int index = desc ? d->descs.indexOf(desc) : -1;
    if (index < 0)
        return;
    d->descs.removeAt(index);
    d->names.removeAt(index);
    emit elementDescRemoved(desc);
}

QStringList HostElementDescDict::elementTypeNames() const
{
    return d->names;
}

IElementDesc *HostElementDescDict::elementDesc(const QString &typeName) const
{
    const int index = d->names.indexOf(typeName);
    return index >= 0 ? d->descs.at(index) : nullptr;
}
