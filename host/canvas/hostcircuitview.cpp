/*
 * Hands out the circuit scene, and a canvas view on it that is made on first request and made
 * again if something else deletes it.
 */
#include "hostcircuitview.h"

#include "hostcanvasview.h"
#include "hostcircuitscene.h"

#include <QPointer>

class HostCircuitViewPrivate
{
public:
    HostCircuitScene *scene = nullptr; // not owned
    mutable QPointer<QGraphicsView> view;
};

HostCircuitView::HostCircuitView(HostCircuitScene *scene, QObject *parent)
    : QObject(parent)
    , d(new HostCircuitViewPrivate)
{
    d->scene = scene;
}

HostCircuitView::~HostCircuitView()
{
    // QPointer is null once a window has deleted the view, so only a view still alive is deleted
    // here.
    delete d->view.data();
    delete d;
}

QGraphicsView *HostCircuitView::graphicsView() const
{
    if (!d->view)
        d->view = new HostCanvasView(d->scene);
    return d->view;
}

QGraphicsScene *HostCircuitView::scene() const
{
    return d->scene;
}
