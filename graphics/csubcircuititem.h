#pragma once

#include "pixmapplacement.h"
#include "subcircuit_export.h"

#include <QAbstractGraphicsShapeItem>
#include <QList>
#include <QPixmap>

class CSubCircuitItemPrivate;
class CSubCircuitNodeItem;
class ICircuitEditor;
class ICircuitElementNode;
class ICircuitNode;

// The body of a sub-circuit symbol while it is designed. Exposed nodes are
// child CSubCircuitNodeItems that sit on the outline, on grid points.
class SUBCIRCUIT_EXPORT CSubCircuitItem final : public QAbstractGraphicsShapeItem
{
public:
    explicit CSubCircuitItem(QGraphicsItem *parent = nullptr);
    ~CSubCircuitItem() override;

    // A new rectangle deletes every node item: their positions would no
    // longer lie on the outline.
    void setRect(const QRectF &rect);
    QRectF rect() const;

    // A null pixmap stands for the default picture.
    void setPixmap(const QPixmap &pixmap);
    QPixmap pixmap() const;

    void setPixmapPlacement(PixmapPlacement placement);
    PixmapPlacement pixmapPlacement() const;

    void setCircuitEditor(ICircuitEditor *editor);
    ICircuitEditor *circuitEditor() const;

    QList<CSubCircuitNodeItem *> nodeItems() const;
    void addNodeItem(CSubCircuitNodeItem *item);
    void removeNodeItem(CSubCircuitNodeItem *item);

    // The point on the outline, on the grid, for p (item coordinates);
    // (0, 0) when p lies outside the band around the outline.
    QPointF snapToBoundary(const QPointF &p) const;

    void highlight(ICircuitElementNode *elementNode);
    void highlight(ICircuitNode *node);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;

private:
    friend class CSubCircuitNodeItem;
    void nodeItemDestroyed(CSubCircuitNodeItem *item);
    void handleDrag(QGraphicsSceneDragDropEvent *event);

    CSubCircuitItemPrivate *const d;
};
