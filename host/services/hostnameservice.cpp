#include "hostnameservice.h"

#include <QHash>
#include <QSet>

class HostNameServicePrivate
{
public:
    QSet<QString> registered;
    // Next number to try per base. It only grows, so every number is tried at
    // most once per base: amortised O(1) without scanning the registered names.
    QHash<QString, quint64> next;
};

HostNameService::HostNameService(QObject *parent)
    : QObject(parent)
    , d(new HostNameServicePrivate)
{
}

HostNameService::~HostNameService()
{
    delete d;
}

bool HostNameService::isNameRegistered(const QString &name) const
{
    return d->registered.contains(name);
}

QString HostNameService::uniqueName(const QString &base)
{
    quint64 &counter = d->next[base];
    QString name = base + QString::number(counter++);
    while (d->registered.contains(name))
        name = base + QString::number(counter++);
    return name;
}

void HostNameService::registerName(const QString &name)
{
    if (!name.isEmpty())
        d->registered.insert(name);
}

void HostNameService::releaseName(const QString &name)
{
    d->registered.remove(name);
}

int HostNameService::registeredNameCount() const
{
    return int(d->registered.size());
}
