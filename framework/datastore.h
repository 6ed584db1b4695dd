#pragma once

#include "dorn2_export.h"

#include <QSharedDataPointer>
#include <QStringList>
#include <QVariant>

namespace Dorn {

class DataStorePrivate;

// Name -> value map, implicitly shared: copies are cheap and a write detaches.
// Keys keep the order in which they were first inserted, so a store filled
// from a file lists its names in the file's order.
class DORN2_EXPORT DataStore
{
public:
    DataStore();
    DataStore(const DataStore &other);
    DataStore &operator=(const DataStore &other);
    ~DataStore();

    // Inserts an invalid value under key on first use.
    QVariant &operator[](const QString &key);
    QVariant operator[](const QString &key) const;
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool contains(const QString &key) const;
    bool remove(const QString &key);
    QStringList keys() const;
    int count() const;
    bool isEmpty() const;
    void clear();

    bool operator==(const DataStore &other) const;
    bool operator!=(const DataStore &other) const { return !(*this == other); }

private:
    QSharedDataPointer<DataStorePrivate> d;
};

} // namespace Dorn

Q_DECLARE_METATYPE(Dorn::DataStore)
