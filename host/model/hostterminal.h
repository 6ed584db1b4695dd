#pragma once

#include "subckthost_export.h"

#include <icircuitelementnode.h>

class HostTerminalPrivate;
struct HostTerminalInfo;

// One terminal of a host element; owned by its element (destroySelf refuses).
class SUBCKTHOST_EXPORT HostTerminal final : public virtual ICircuitElementNode
{
public:
    HostTerminal(ICircuitElement *element, const HostTerminalInfo &info);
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
