#pragma once

#include "subckthost_export.h"

#include <QGraphicsItem>

class HostNodeItem;
class HostNetLabelItemPrivate;

// A label on a net's wire showing the net's name: a flag with the name,
// its tip on the wire. The name is the net's; the label only shows it.
class SUBCKTHOST_EXPORT HostNetLabelItem final : public QGraphicsItem
{
public:
    enum { Type = UserType + 21 };

    HostNetLabelItem(const QPointF &at, const QString &text, HostNodeItem *net);
    ~HostNetLabelItem() override;

    HostNodeItem *net() const;
    // Where its tip is on the wire, in scene coordinates.
    QPointF anchor() const;
    QString text() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    HostNetLabelItemPrivate *const d;
};
