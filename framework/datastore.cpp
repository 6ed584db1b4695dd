#include "datastore.h"

#include <QHash>
#include <QSharedData>

namespace Dorn {

class DataStorePrivate : public QSharedData
{
public:
    QHash<QString, QVariant> values;
    QStringList order; // keys in order of first insertion
};

DataStore::DataStore()
    : d(new DataStorePrivate)
{
}

DataStore::DataStore(const DataStore &other) = default;
DataStore &DataStore::operator=(const DataStore &other) = default;
DataStore::~DataStore() = default;

QVariant &DataStore::operator[](const QString &key)
{
    auto it = d->values.find(key);
    if (it == d->values.end()) {
        d->order.append(key);
        it = d->values.insert(key, QVariant());
    }
    return it.value();
}

QVariant DataStore::operator[](const QString &key) const
{
    return d->values.value(key);
}

QVariant DataStore::value(const QString &key, const QVariant &defaultValue) const
{
    return d->values.value(key, defaultValue);
}

bool DataStore::contains(const QString &key) const
{
    return d->values.contains(key);
}

bool DataStore::remove(const QString &key)
{
    // Test on the shared record first so a miss does not detach.
    if (!std::as_const(d)->values.contains(key))
        return false;
    d->values.remove(key);
    d->order.removeOne(key);
    return true;
}

QStringList DataStore::keys() const
{
    return d->order;
}

int DataStore::count() const
{
    return int(d->values.size());
}

bool DataStore::isEmpty() const
{
    return d->values.isEmpty();
}

void DataStore::clear()
{
    if (std::as_const(d)->values.isEmpty())
        return;
    d->values.clear();
    d->order.clear();
}

// Two stores are equal when they hold the same names with equal values; the
// order names were added in does not change what a store says.
bool DataStore::operator==(const DataStore &other) const
{
    return d == other.d || d->values == other.d->values;
}

} // namespace Dorn
