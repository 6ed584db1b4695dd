#pragma once

#include "subckthost_export.h"

#include <QGraphicsObject>

class ICircuitElement;
class HostElementItemPrivate;

// An element on the circuit editor's canvas: its symbol centred on the
// item's origin (the standard schematic symbol of a host type, else the
// element's picture), turned by the element's rotation and mirrored by its
// flip, with its name and value beside it, upright: above and below a part
// lying down, to the right of one standing. A sub-circuit also shows the
// name of each terminal beside it outside its body, its own name and value
// placed clear of those and of the wires leaving the terminals. What it
// shows is read from the element when refreshed and kept, so painting never
// touches an element the circuit has
// already let go of. The user moves it on a grid of 10.
class SUBCKTHOST_EXPORT HostElementItem final : public QGraphicsObject
{
    Q_OBJECT

public:
    enum { Type = UserType + 1 };

    explicit HostElementItem(ICircuitElement *element, QGraphicsItem *parent = nullptr);
    ~HostElementItem() override;

    ICircuitElement *element() const;
    QString caption() const;
    // The symbol's body, centred on the origin: terminal positions are in
    // these coordinates.
    QRectF symbolRect() const;
    // The symbol as it is turned and mirrored, in item coordinates.
    QRectF bodyRect() const;
    // What routed wires keep out of: the body, less the ends of a drawn
    // symbol's leads (a wire may leave a lead's end sideways).
    QRectF keepOutRect() const;
    // Rotation, and the flip unless the element mirrors its own picture and
    // terminals: maps symbol coordinates to the item's.
    QTransform symbolTransform() const;
    // Where a terminal at that symbol position sits on the item.
    QPointF terminalOffset(const QPointF &symbolPosition) const;
    // What the canvas writes beside the symbol, and where (item coordinates);
    // a null rect when not shown.
    QString valueText() const;
    QRectF captionRect() const;
    QRectF valueRect() const;
    QStringList terminalLabels() const;
    // Where each of them is written (item coordinates), in the same order.
    QList<QRectF> terminalLabelRects() const;
    // Drawn from vector paths rather than a picture.
    bool isVectorSymbol() const;
    void setHighlighted(bool highlighted);
    bool isHighlighted() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // Reads caption, values, picture and symbol size from the element again.
    void refresh();

signals:
    void refreshed();
    // While the user drags the item, after every step.
    void moved();

private slots:
    // A parameter changed: refreshed when the value shown is another.
    void refreshValue();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    HostElementItemPrivate *const d;
};
