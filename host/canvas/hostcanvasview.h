#pragma once

#include "subckthost_export.h"

#include <QGraphicsView>

// The widget showing the circuit editor's scene: the wheel zooms about the
// mouse, element types are dropped onto it, a rubber band selects. What is
// shown stays put while the drawing grows (a part dragged past its edge).
class SUBCKTHOST_EXPORT HostCanvasView final : public QGraphicsView
{
    Q_OBJECT

public:
    explicit HostCanvasView(QGraphicsScene *scene, QWidget *parent = nullptr);

    qreal zoom() const;
    // The scene point in the middle of what is shown: where a type picked in
    // the explorer lands.
    QPointF visibleCentre() const;

public slots:
    void zoomIn();
    void zoomOut();
    // Everything in the circuit in view, at most at full size.
    void zoomToFit();
    // One scene unit per pixel.
    void zoomOne();

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void zoomBy(qreal factor);
    void growSceneRect(const QRectF &drawing);
};
