#include "hostcanvasview.h"

#include "hostcircuitscene.h"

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
    // Scroll bars that came and went as the drawing grew resized the
    // viewport under the pointer.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (scene) {
        setSceneRect(scene->sceneRect());
        connect(scene, &QGraphicsScene::sceneRectChanged, this, &HostCanvasView::growSceneRect);
    }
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
    // A circuit's canvas knows its items: Qt's own bounds sort them all first.
    const auto *circuitScene = qobject_cast<const HostCircuitScene *>(scene());
    const QRectF bounds = circuitScene ? circuitScene->drawingRect() : scene() ? scene()->itemsBoundingRect() : QRectF();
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

// Left to itself, a view centres a drawing smaller than its window and
// follows the drawing's bounds: a part dragged past the drawing's edge moved
// everything else on the screen. The area scrolled over takes in the drawing
// and what is shown, only grows, and keeps the same point in the middle.
void HostCanvasView::growSceneRect(const QRectF &drawing)
{
    const QRectF shown = mapToScene(viewport()->rect()).boundingRect();
    const QRectF grown = sceneRect().united(drawing).united(shown);
    if (grown == sceneRect())
        return;
    // Scroll positions are scene coordinates: once the area takes in what is
    // shown, growing it moves nothing (a centerOn each time drifted by a
    // pixel). Before, the view placed a small drawing by its alignment.
    const bool placedByAlignment = !sceneRect().contains(shown);
    const QPointF centre = visibleCentre();
    setSceneRect(grown);
    if (placedByAlignment)
        centerOn(centre);
}

void HostCanvasView::zoomBy(qreal factor)
{
    const qreal target = qBound(smallest, zoom() * factor, largest);
    const qreal applied = target / zoom();
    scale(applied, applied);
}
