#pragma once

#include "subckthost_export.h"

#include <QGraphicsObject>
#include <QLineF>

class ICircuitNode;
class HostNetLabelItem;
class HostWireItem;
class HostNodeItemPrivate;

// A circuit node on the canvas: its wires (a HostWireItem per segment), a
// dot wherever three or more wire ends meet, its labels, and its name
// beside its first terminal when no label shows it. A node on one terminal
// shows a short stub with its name; one without terminals a dot with its
// name. The scene works out the drawing; the item sits at the scene's origin.
class SUBCKTHOST_EXPORT HostNodeItem final : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = UserType + 3 };

    explicit HostNodeItem(ICircuitNode *node, QGraphicsItem *parent = nullptr);
    ~HostNodeItem() override;

    ICircuitNode *node() const;
    QString nodeName() const;

    // All in scene coordinates. terminals are where the node's terminals
    // are; anchor is where the name goes when no label shows it, unless
    // that is in keepClear (the names and values of parts nearby): then
    // beside another of its segments, or the anchor's other side.
    void setDrawing(const QList<QLineF> &segments, const QList<QPointF> &junctions, const QList<QPointF> &labels,
                    const QList<QPointF> &terminals, const QPointF &anchor, const QPointF &stub,
                    const QList<QRectF> &keepClear = {});
    // Where the name is written when shown, in scene coordinates.
    QRectF nameRect() const;
    QList<QLineF> segments() const;
    QList<QPointF> junctions() const;
    QList<QPointF> labels() const;
    // The terminals the net reaches.
    QList<QPointF> wireEnds() const;
    QPointF anchor() const;
    QList<HostWireItem *> wireItems() const;
    QList<HostNetLabelItem *> labelItems() const;

    void setHighlighted(bool highlighted);
    bool isHighlighted() const;

    static QColor wireColor();
    static QColor highlightColor();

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
