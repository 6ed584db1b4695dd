#pragma once

#include "noderef.h"
#include "subcircuit_export.h"
#include "subcircuitsymbol.h"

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

    // The internal terminal this symbol terminal binds: the terminal
    // referred to, or for a circuit node the terminal chosen on it (or its
    // first one); null when there is none.
    ICircuitElementNode *boundTerminal() const;
    // A binding read from a file that names no terminal of the circuit; it
    // is written back as it was. Such an item, and one bound to nothing at
    // all, is drawn marked.
    void setKeptBinding(const SubCircuitKeptBinding &binding);
    SubCircuitKeptBinding keptBinding() const;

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
    void updateMark();

    CSubCircuitNodeItemPrivate *const d;
};
