/*
 * A graphics view with stepwise zoom, fit-to-rectangle and drag panning. fitMode records whether
 * resizes keep fitting fitRect; zoomFit sets it and every other zoom clears it. Panning keeps the
 * last mouse position from press through move to release.
 */
#include "czoomablegraphicsview.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

class CZoomableGraphicsViewPrivate
{
public:
    bool fitMode = true;
    bool panning = false;
    QPoint lastPos;
};

CZoomableGraphicsView::CZoomableGraphicsView(QWidget *parent)
    : QGraphicsView(parent), d(new CZoomableGraphicsViewPrivate)
{
}

CZoomableGraphicsView::~CZoomableGraphicsView()
{
    delete d;
}

QRectF CZoomableGraphicsView::fitRect() const
{
    // Without a scene the view's own scene rectangle is used.
    return scene() ? scene()->itemsBoundingRect() : sceneRect();
}

bool CZoomableGraphicsView::canPan(const QPoint &) const
{
    return true;
}

void CZoomableGraphicsView::zoomIn()
{
    // Each step multiplies the current scale, so a zoom in followed by a zoom out gives 0.99, not
    // the original scale.
    scale(1.1, 1.1);
    d->fitMode = false;
}

void CZoomableGraphicsView::zoomOut()
{
    scale(0.9, 0.9);
    d->fitMode = false;
}

void CZoomableGraphicsView::zoomFit()
{
    fitInView(fitRect(), Qt::KeepAspectRatio);
    d->fitMode = true;
}

void CZoomableGraphicsView::zoomOne()
{
    setTransform(QTransform());
    d->fitMode = false;
}

void CZoomableGraphicsView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (d->fitMode && scene())
        fitInView(fitRect(), Qt::KeepAspectRatio);
}

void CZoomableGraphicsView::mousePressEvent(QMouseEvent *event)
{
    if (!canPan(event->pos())) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    // A press that may pan is consumed here and never reaches the items or the base view.
    d->panning = true;
    d->lastPos = event->pos();
}

void CZoomableGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->panning) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->pos();
    // The scroll bars move opposite to the mouse, by its movement in pixels since the last event.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + d->lastPos.x() - pos.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + d->lastPos.y() - pos.y());
    d->lastPos = pos;
}

void CZoomableGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!d->panning) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    d->panning = false;
}

void CZoomableGraphicsView::wheelEvent(QWheelEvent *event)
{
    // Ctrl with the wheel goes to the base view's default handling; a plain wheel zooms.
    if (event->modifiers() & Qt::ControlModifier) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const QPoint angle = event->angleDelta();
    // The vertical delta is preferred and the horizontal one used when it is zero; a zero or
    // negative delta zooms out.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta <= 0)
        scale(0.9, 0.9);
    else
        scale(1.1, 1.1);
    d->fitMode = false;
}
