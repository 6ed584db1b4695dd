#pragma once

#include "subckthost_export.h"

#include <QGraphicsObject>

class ICircuitNode;
class HostNodeItemPrivate;

// A circuit node on the canvas: a junction dot with its name and one wire
// to each of its terminals. The scene works out where they are.
class SUBCKTHOST_EXPORT HostNodeItem final : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = UserType + 3 };

    explicit HostNodeItem(ICircuitNode *node, QGraphicsItem *parent = nullptr);
    ~HostNodeItem() override;

    ICircuitNode *node() const;
    QString nodeName() const;
    // Junction and wire ends in scene coordinates; the item moves to the junction.
    void setGeometry(const QPointF &junction, const QList<QPointF> &wireEnds);
    QList<QPointF> wireEnds() const;
    void setHighlighted(bool highlighted);
    bool isHighlighted() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // Reads the name again and asks the scene to redo the wires (the
    // terminals may have changed too).
    void refresh();

signals:
    void refreshed();

private:
    HostNodeItemPrivate *const d;
};
