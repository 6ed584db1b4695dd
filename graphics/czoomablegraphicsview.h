#pragma once

#include "subcircuit_export.h"

#include <QGraphicsView>

class CZoomableGraphicsViewPrivate;

// A graphics view that zooms by fixed steps, fits an interesting rectangle
// (and keeps fitting it on resize until the user zooms), and pans by dragging.
class SUBCIRCUIT_EXPORT CZoomableGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CZoomableGraphicsView(QWidget *parent = nullptr);
    ~CZoomableGraphicsView() override;

    // The rectangle that zoomFit() shows.
    virtual QRectF fitRect() const;
    // Whether a press at the view position starts panning.
    virtual bool canPan(const QPoint &pos) const;

public slots:
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoomOne();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    CZoomableGraphicsViewPrivate *const d;
};
