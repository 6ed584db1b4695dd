#include "hostnameservice.h"

#include <QHash>
#include <QSet>

#include <charconv>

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

namespace {

// base and the number in one string: a placement asks for many thousands.
QString numbered(const QString &base, quint64 number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    QString name;
    name.reserve(base.size() + (end - digits));
    name.append(base);
    name.append(QLatin1StringView(digits, end - digits));
    return name;
}

} // namespace

QString HostNameService::uniqueName(const QString &base)
{
    quint64 &counter = d->next[base];
    QString name = numbered(base, counter++);
    while (d->registered.contains(name))
        name = numbered(base, counter++);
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

bool HostNameService::claimName(const QString &name)
{
    if (name.isEmpty())
        return false;
    if (d->registered.contains(name))
        emit nameClaimed(name);
    if (d->registered.contains(name))
        return false;
    d->registered.insert(name);
    return true;
}

int HostNameService::registeredNameCount() const
{
    return int(d->registered.size());
}
