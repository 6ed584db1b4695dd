#pragma once

#include "subckthost_export.h"

#include <QGraphicsObject>

class ICircuitElement;
class HostElementItemPrivate;

// An element on the circuit editor's canvas: its symbol picture centred on
// the item's origin, with the caption below. What it shows is read from the
// element when refreshed and kept, so painting never touches an element the
// circuit has already let go of.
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
    void setHighlighted(bool highlighted);
    bool isHighlighted() const;

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

public slots:
    // Reads caption, picture and symbol size from the element again.
    void refresh();

signals:
    void refreshed();

private:
    HostElementItemPrivate *const d;
};
