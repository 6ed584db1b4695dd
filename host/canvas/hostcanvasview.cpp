#include "hostcanvasview.h"

#include <QWheelEvent>

namespace {

const qreal step = 1.25;
const qreal smallest = 0.05;
const qreal largest = 20;

} // namespace

HostCanvasView::HostCanvasView(QGraphicsScene *scene, QWidget *parent)
    : QGraphicsView(scene, parent)
{
    setRenderHint(QPainter::Antialiasing);
    setDragMode(RubberBandDrag);
    setAcceptDrops(true);
    setTransformationAnchor(AnchorUnderMouse);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(tr("Circuit"));
}

qreal HostCanvasView::zoom() const
{
    return transform().m11();
}

QPointF HostCanvasView::visibleCentre() const
{
    return mapToScene(viewport()->rect().center());
}

void HostCanvasView::zoomIn()
{
    zoomBy(step);
}

void HostCanvasView::zoomOut()
{
    zoomBy(1 / step);
}

void HostCanvasView::zoomToFit()
{
    const QRectF bounds = scene() ? scene()->itemsBoundingRect() : QRectF();
    if (bounds.isEmpty()) {
        zoomOne();
        return;
    }
    fitInView(bounds.adjusted(-20, -20, 20, 20), Qt::KeepAspectRatio);
    if (zoom() > 1)
        zoomOne();
    centerOn(bounds.center());
}

void HostCanvasView::zoomOne()
{
    const QPointF centre = visibleCentre();
    resetTransform();
    centerOn(centre);
}

void HostCanvasView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    zoomBy(delta > 0 ? step : 1 / step);
    event->accept();
}

void HostCanvasView::zoomBy(qreal factor)
{
    const qreal target = qBound(smallest, zoom() * factor, largest);
    const qreal applied = target / zoom();
    scale(applied, applied);
}
