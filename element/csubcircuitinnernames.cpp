/*
 * One process-wide object maps inner net names to the sub-circuit holding each. hold records the
 * holder and subscribes to the nameClaimed signal of one name service at a time, switching when
 * another service appears. When that service claims a name, the entry is removed and the holder is
 * told to yield the name.
 */
#include "csubcircuitinnernames.h"

#include "csubcircuit.h"

#include "inameservice.h"

#include <QHash>
#include <QPointer>

class CSubCircuitInnerNamesPrivate
{
public:
    // One holder per name; a later hold of the same name replaces the earlier holder.
    QHash<QString, QPointer<CSubCircuit>> holders;
    QPointer<QObject> heard; // the name service listened to
};

CSubCircuitInnerNames *CSubCircuitInnerNames::instance()
{
    static CSubCircuitInnerNames names;
    return &names;
}

CSubCircuitInnerNames::CSubCircuitInnerNames()
    : d(new CSubCircuitInnerNamesPrivate)
{
}

CSubCircuitInnerNames::~CSubCircuitInnerNames()
{
    delete d;
}

void CSubCircuitInnerNames::hold(const QString &name, CSubCircuit *holder, INameService *names)
{
    d->holders.insert(name, holder);
    QObject *service = names ? names->containerObject() : nullptr;
    // Without a service, or with the one already heard, only the map is updated.
    if (!service || service == d->heard)
        return;
    if (d->heard)
        disconnect(d->heard, nullptr, this, nullptr);
    d->heard = service;
    // A host whose service says nothing of its claims is not listened to.
    if (service->metaObject()->indexOfSignal("nameClaimed(QString)") >= 0)
        connect(service, SIGNAL(nameClaimed(QString)), this, SLOT(onNameClaimed(QString)));
}

void CSubCircuitInnerNames::release(const QString &name, CSubCircuit *holder)
{
    const auto it = d->holders.constFind(name);
    // Removes the entry only when it is this holder's or its holder is gone, so a holder that took
    // the name over keeps it.
    if (it != d->holders.constEnd() && (it.value() == holder || !it.value()))
        d->holders.erase(it);
}

void CSubCircuitInnerNames::onNameClaimed(const QString &name)
{
    // take removes the entry before yielding, and removes it even when the holder is already
    // destroyed.
    const QPointer<CSubCircuit> holder = d->holders.take(name);
    if (holder)
        holder->yieldNodeName(name);
}
