/*
 * Implements one exposed terminal of the symbol: a small circle, child of the symbol item,
 * recording the circuit node or terminal it stands for, its default and chosen names and any
 * binding kept from a file. Its pen marks whether a terminal is bound, its tooltip describes the
 * binding, and a QTimeLine pulses its scale on highlight. itemChange snaps moves onto the symbol's
 * outline and, on selection, asks the circuit editor to highlight the referred node. F2, double
 * click or the context menu rename or delete it, and the destructor tells the symbol item to drop
 * it from its list.
 */
#include "csubcircuitnodeitem.h"

#include "csubcircuititem.h"

#include <icircuiteditor.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ieditableproperties.h>

#include <QBrush>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPen>
#include <QPointer>
#include <QTimeLine>

namespace {

// The circuit node a terminal connects to, as its element's "Nodes"
// property names it (host elements keep it in a property named after the
// terminal); empty when it connects to none.
QString connectedNodeName(ICircuitElementNode *terminal)
{
    // A missing element or container object, or a container without IEditableProperties, gives an
    // empty name; otherwise the first property named like the terminal supplies the value.
    ICircuitElement *element = terminal->element();
    QObject *object = element ? element->containerObject() : nullptr;
    if (auto *properties = qobject_cast<IEditableProperties *>(object)) {
        const QString name = terminal->nodeName();
        for (int i = 0; i < properties->propertyCount(); ++i) {
            if (properties->propertyName(i) == name)
                return properties->propertyValue(i).toString();
        }
    }
    return QString();
}

} // namespace

class CSubCircuitNodeItemPrivate
{
public:
    // The timeline has no QObject parent, so the record deletes it.
    ~CSubCircuitNodeItemPrivate() { delete timeline; }

    QTimeLine *timeline = nullptr; // owned
    CSubCircuitItem *symbolItem = nullptr;
    NodeRef ref;
    QString originalName;
    QString name;
    SubCircuitKeptBinding kept;
};

CSubCircuitNodeItem::CSubCircuitNodeItem(CSubCircuitItem *parent)
    : QObject(nullptr), QGraphicsEllipseItem(parent), d(new CSubCircuitNodeItemPrivate)
{
    // The 1000 ms duration given here is replaced by 500 ms below, before any start.
    d->timeline = new QTimeLine(1000);
    d->symbolItem = parent;

    // A 9 by 9 circle centred on the item's position, so that position is the terminal's point on
    // the outline.
    setRect(QRectF(-4.5, -4.5, 9, 9));
    setBrush(Qt::white);
    // No reference is set yet, so a new item starts with the red mark.
    updateMark();
    // ItemSendsGeometryChanges makes itemChange receive the position changes used for snapping.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemSendsGeometryChanges);
    d->timeline->setDuration(500);
    connect(d->timeline, &QTimeLine::valueChanged, this, &CSubCircuitNodeItem::timelineValueChanged);
    connect(d->timeline, &QTimeLine::finished, this, &CSubCircuitNodeItem::timelineFinished);
}

CSubCircuitNodeItem::~CSubCircuitNodeItem()
{
    // An item deleted by anyone must not stay in the symbol's list.
    if (d->symbolItem)
        d->symbolItem->nodeItemDestroyed(this);
    delete d;
}

void CSubCircuitNodeItem::setNodeRef(const NodeRef &ref)
{
    // The same reference returns early and keeps the current brush and tooltip.
    if (ref == d->ref)
        return;
    d->ref = ref;
    // Without a bound terminal the brush keeps its previous colour, white on a new item.
    if (ICircuitElementNode *terminal = boundTerminal())
        setBrush(terminal->color());
    updateMark();
    updateToolTip();
}

NodeRef CSubCircuitNodeItem::nodeRef() const
{
    return d->ref;
}

void CSubCircuitNodeItem::setOriginalName(const QString &name)
{
    if (name == d->originalName)
        return;
    d->originalName = name;
    updateToolTip();
}

QString CSubCircuitNodeItem::originalName() const
{
    return d->originalName;
}

void CSubCircuitNodeItem::setName(const QString &name)
{
    if (name == d->name)
        return;
    d->name = name;
    updateToolTip();
}

QString CSubCircuitNodeItem::name() const
{
    return d->name;
}

ICircuitElementNode *CSubCircuitNodeItem::boundTerminal() const
{
    // When elementNode is set it alone decides, even if that terminal has no element; a bare node
    // falls back to its first terminal with an element.
    if (d->ref.elementNode)
        return d->ref.elementNode->element() ? d->ref.elementNode : nullptr;
    if (!d->ref.node)
        return nullptr;
    for (int i = 0; i < d->ref.node->elementNodeCount(); ++i) {
        ICircuitElementNode *terminal = d->ref.node->elementNode(i);
        if (terminal && terminal->element())
            return terminal;
    }
    return nullptr;
}

void CSubCircuitNodeItem::setKeptBinding(const SubCircuitKeptBinding &binding)
{
    // Unlike the other setters there is no equality check: mark and tooltip are always refreshed.
    d->kept = binding;
    updateMark();
    updateToolTip();
}

SubCircuitKeptBinding CSubCircuitNodeItem::keptBinding() const
{
    return d->kept;
}

void CSubCircuitNodeItem::updateMark()
{
    // Red and dashed: this terminal would connect to nothing inside.
    if (boundTerminal())
        setPen(QPen(Qt::black, 1));
    else
        setPen(QPen(Qt::red, 2, Qt::DashLine));
}

void CSubCircuitNodeItem::startHighlight()
{
    // A highlight during a running pulse is dropped rather than restarting it.
    if (d->timeline->state() != QTimeLine::Running)
        d->timeline->start();
}

void CSubCircuitNodeItem::timelineValueChanged(qreal value)
{
    // The scale rises linearly from 1 to 2 over the first half and falls back to 1 over the
    // second: 0.25 gives 1.5, 0.5 gives 2, 0.75 gives 1.5.
    const qreal scale = value <= 0.5 ? 2 * value + 1 : 2 - (value - 0.5) * 2;
    setTransform(QTransform::fromScale(scale, scale));
}

void CSubCircuitNodeItem::timelineFinished()
{
    // Restores the identity transform when the pulse ends.
    setTransform(QTransform());
}

void CSubCircuitNodeItem::updateToolTip()
{
    // A bound terminal takes precedence; a kept binding is described only when no terminal is
    // bound.
    QString binding;
    if (ICircuitElementNode *terminal = boundTerminal()) {
        const QString node = connectedNodeName(terminal);
        binding = tr("Bound to terminal %1 of %2, %3")
                          .arg(terminal->nodeName(), terminal->element()->elementName(),
                               node.isEmpty() ? tr("not connected") : tr("on node %1").arg(node));
    } else if (d->kept.isValid()) {
        binding = tr("Not bound: element %1 has no terminal %2 (written back as it was)")
                          .arg(d->kept.elementId)
                          .arg(d->originalName);
    } else {
        binding = tr("Bound to no terminal of the circuit");
    }
    setToolTip(QStringLiteral("Name : ") + d->name + QStringLiteral(" (Default : ") + d->originalName
               + QStringLiteral(")\n") + binding + QStringLiteral("\nPress F2 or double click to rename."));
}

bool CSubCircuitNodeItem::rename()
{
    // The modal dialog runs a nested event loop in which the item may be deleted; the guard
    // detects that before any member is touched.
    QPointer<QObject> alive(this);
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, tr("Name of node"),
                                               tr("Enter new name for node : "),
                                               QLineEdit::Normal, d->name, &ok);
    if (!alive)
        return false;
    // Cancel, an empty entry or the unchanged name keeps the name, and the result is still true
    // because the item survived.
    if (ok && !text.isEmpty() && text != d->name)
        setName(text);
    return true;
}

void CSubCircuitNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    // Only a left-button double click renames; if the item died in the dialog the base handler is
    // not called.
    if (event->buttons() == Qt::LeftButton && !rename())
        return;
    QGraphicsEllipseItem::mouseDoubleClickEvent(event);
}

void CSubCircuitNodeItem::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        if (!rename())
            return;
    } else if (event->key() == Qt::Key_Delete) {
        // removeNodeItem defers the deletion, so the base handler below still runs on a live
        // object.
        if (d->symbolItem)
            d->symbolItem->removeNodeItem(this);
    }
    QGraphicsEllipseItem::keyPressEvent(event);
}

void CSubCircuitNodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QMenu menu;
    QAction *renameAction = menu.addAction(tr("Rename"));
    // The shortcuts shown mirror the keys keyPressEvent handles.
    renameAction->setShortcut(QKeySequence(Qt::Key_F2));
    QAction *deleteAction = menu.addAction(tr("Delete"));
    deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));

    QPointer<QObject> alive(this);
    QAction *chosen = menu.exec(event->screenPos());
    // exec blocks in a nested event loop, so survival is checked before using the item.
    if (!alive)
        return;
    if (chosen == renameAction) {
        if (!rename())
            return;
    } else if (chosen == deleteAction && d->symbolItem) {
        d->symbolItem->removeNodeItem(this);
    }
    QGraphicsEllipseItem::contextMenuEvent(event);
}

QVariant CSubCircuitNodeItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    // Every proposed position, from dragging or setPos, is replaced by the snapped one; for a
    // point off the band the item stays where it was.
    if (change == ItemPositionChange && d->symbolItem) {
        const QPointF snapped = d->symbolItem->snapToBoundary(value.toPointF());
        // (0, 0) is the answer for a point off the outline's band.
        if (qAbs(snapped.x()) < 1e-12 && qAbs(snapped.y()) < 1e-12)
            return pos();
        return snapped;
    }
    // On becoming selected, the editor highlights the referred terminal if there is one, otherwise
    // the node; with no editor set nothing happens.
    if (change == ItemSelectedHasChanged && value.toBool() && d->symbolItem) {
        if (ICircuitEditor *editor = d->symbolItem->circuitEditor()) {
            if (d->ref.elementNode)
                editor->highlightElementNode(d->ref.elementNode);
            else if (d->ref.node)
                editor->highlightNode(d->ref.node);
        }
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}
