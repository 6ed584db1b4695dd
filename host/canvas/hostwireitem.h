#pragma once

#include "subckthost_export.h"

#include <QGraphicsItem>

class HostNodeItem;
class HostWireItemPrivate;

// One straight segment of a net's wires: the user selects it, drags it
// across itself and deletes it. Its net's item owns it and says how it is
// drawn (highlighted with the net); the scene makes the edits.
class SUBCKTHOST_EXPORT HostWireItem final : public QGraphicsItem
{
public:
    enum { Type = UserType + 20 };

    HostWireItem(const QLineF &segment, HostNodeItem *net);
    ~HostWireItem() override;

    HostNodeItem *net() const;
    // In scene coordinates, where the net has it (a drag shows it elsewhere
    // until the scene makes the move).
    QLineF segment() const;
    bool isHorizontal() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    HostWireItemPrivate *const d;
};
