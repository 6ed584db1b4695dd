#pragma once

#include "subckthost_export.h"

#include <QGraphicsEllipseItem>

class ICircuitElementNode;
class HostTerminalItemPrivate;

// One terminal on the circuit editor's canvas: a small dot in the terminal's
// colour, placed by the scene at its element's position plus the terminal's.
// A terminal joined to no node is ringed in red, so it is seen.
class SUBCKTHOST_EXPORT HostTerminalItem final : public QGraphicsEllipseItem
{
public:
    enum { Type = UserType + 2 };

    explicit HostTerminalItem(ICircuitElementNode *terminal, QGraphicsItem *parent = nullptr);
    ~HostTerminalItem() override;
    HostTerminalItem(const HostTerminalItem &) = delete;
    HostTerminalItem &operator=(const HostTerminalItem &) = delete;

    ICircuitElementNode *terminal() const;
    // The terminal's position on its element's symbol, read when refreshed.
    QPointF symbolPosition() const;
    void setHighlighted(bool highlighted);
    bool isHighlighted() const;
    void setDangling(bool dangling);
    bool isDangling() const;
    // Reads position, colour and name from the terminal again.
    void refresh();

    int type() const override { return Type; }
    QRectF boundingRect() const override;

private:
    HostTerminalItemPrivate *const d;
};
