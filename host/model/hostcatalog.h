#pragma once

#include "subckthost_export.h"

#include <QList>
#include <QString>

class HostElementType;
class HostCatalogPrivate;

// The host's primitive element types, read from a catalog file. Owns them.
class SUBCKTHOST_EXPORT HostCatalog final
{
public:
    // The catalog compiled into the host.
    static QString builtInPath();

    HostCatalog();
    ~HostCatalog();
    HostCatalog(const HostCatalog &) = delete;
    HostCatalog &operator=(const HostCatalog &) = delete;

    // Replaces the types with those of the file; false (and no types) when it
    // cannot be read or parsed.
    bool load(const QString &path);

    QList<HostElementType *> types() const;
    HostElementType *type(const QString &name) const;

private:
    HostCatalogPrivate *const d;
};
