#pragma once

#include "subckthost_export.h"

#include <ielementdescdict.h>

#include <QObject>

class HostElementDescDictPrivate;

// Every element type the host knows, by type name, in the order added. Owns
// none of them. A type added under a name already taken replaces the earlier
// one (which is reported removed).
class SUBCKTHOST_EXPORT HostElementDescDict final : public QObject, public virtual IElementDescDict
{
    Q_OBJECT
    Q_INTERFACES(IElementDescDict)

public:
    explicit HostElementDescDict(QObject *parent = nullptr);
    ~HostElementDescDict() override;

    QObject *containerObject() override { return this; }

    void addElementDesc(IElementDesc *desc) override;
    void removeElementDesc(IElementDesc *desc) override;
    QStringList elementTypeNames() const override;
    IElementDesc *elementDesc(const QString &typeName) const override;

signals:
    void elementDescAdded(IElementDesc *desc);
    void elementDescRemoved(IElementDesc *desc);

private:
    HostElementDescDictPrivate *const d;
};
