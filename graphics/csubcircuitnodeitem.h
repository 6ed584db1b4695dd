#pragma once

#include "noderef.h"
#include "subcircuit_export.h"

#include <QGraphicsEllipseItem>
#include <QObject>

class CSubCircuitItem;
class CSubCircuitNodeItemPrivate;

// Lets qobject_cast reach the graphics part of a node item from its QObject part.
Q_DECLARE_INTERFACE(QGraphicsEllipseItem, "QGraphicsEllipseItem")

// One exposed node on the outline of a symbol: moved along the outline,
// renamed, deleted, and pulsed when its node is picked elsewhere.
class SUBCIRCUIT_EXPORT CSubCircuitNodeItem final : public QObject, public QGraphicsEllipseItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsEllipseItem)

public:
    explicit CSubCircuitNodeItem(CSubCircuitItem *parent);
    ~CSubCircuitNodeItem() override;

    void setNodeRef(const NodeRef &ref);
    NodeRef nodeRef() const;

    void setOriginalName(const QString &name);
    QString originalName() const;

    void setName(const QString &name);
    QString name() const;

    void startHighlight();

protected slots:
    void timelineValueChanged(qreal value);
    void timelineFinished();

protected:
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    // False when the item was destroyed while the name dialog was open.
    bool rename();
    void updateToolTip();

    CSubCircuitNodeItemPrivate *const d;
};
