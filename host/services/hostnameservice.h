#pragma once

#include "subckthost_export.h"

#include <inameservice.h>

#include <QObject>

class HostNameServicePrivate;

// Names unique in the whole host: element captions, node names and the
// plugin's placeholders all come from here.
class SUBCKTHOST_EXPORT HostNameService final : public QObject, public virtual INameService
{
    Q_OBJECT
    Q_INTERFACES(INameService)

public:
    explicit HostNameService(QObject *parent = nullptr);
    ~HostNameService() override;

    QObject *containerObject() override { return this; }

    bool isNameRegistered(const QString &name) const override;
    QString uniqueName(const QString &base) override;
    void registerName(const QString &name) override;
    void releaseName(const QString &name) override;

    // How many names are held: what gives names back keeps it from growing.
    int registeredNameCount() const;

    // Registers name for a net of the host's own. A name registered already
    // is first offered back through nameClaimed(): a component that holds it
    // for a net inside an element gives it up (two nets that were never
    // connected would otherwise meet by name). True when the name is the
    // caller's now; false when another holder keeps it (an element's caption).
    bool claimName(const QString &name);

signals:
    void nameClaimed(const QString &name);

private:
    HostNameServicePrivate *const d;
};
