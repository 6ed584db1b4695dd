#pragma once

#include "subckthost_export.h"

#include <icircuitelementnode.h>

#include <QList>

class HostTerminalPrivate;
struct HostTerminalInfo;

// One terminal of a host element; owned by its element (destroySelf refuses).
class SUBCKTHOST_EXPORT HostTerminal final : public virtual ICircuitElementNode
{
public:
    // The terminal is infos[index]; infos is the type's list, shared.
    HostTerminal(ICircuitElement *element, const QList<HostTerminalInfo> &infos, qsizetype index);
    ~HostTerminal() override;
    HostTerminal(const HostTerminal &) = delete;
    HostTerminal &operator=(const HostTerminal &) = delete;

    bool queryInterface(const QString &name, void **out) override;
    bool destroySelf() override;

    bool hasElement() const override;
    ICircuitElement *element() const override;
    QString nodeName() const override;
    QString nodeDescription() const override;
    QPointF position() const override;
    QColor color() const override;

private:
    HostTerminalPrivate *const d;
};
