#pragma once

#include "subckthost_export.h"

#include <icircuitview.h>

class HostCircuitScene;
class HostCircuitViewPrivate;

// The circuit editor's canvas: the live scene, and a view on it made when
// first asked for (a window may take that view and delete it).
class SUBCKTHOST_EXPORT HostCircuitView final : public QObject, public virtual ICircuitView
{
    Q_OBJECT
    Q_INTERFACES(ICircuitView)

public:
    explicit HostCircuitView(HostCircuitScene *scene, QObject *parent = nullptr);
    ~HostCircuitView() override;

    QObject *containerObject() override { return this; }
    QGraphicsView *graphicsView() const override;
    QGraphicsScene *scene() const override;

private:
    HostCircuitViewPrivate *const d;
};
