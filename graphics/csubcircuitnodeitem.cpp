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

// "N3 (p)": the node the terminal connects to, as its element's "Nodes"
// property names it, then the terminal's own name.
QString terminalCaption(ICircuitElementNode *terminal)
{
    QString value;
    ICircuitElement *element = terminal->element();
    QObject *object = element ? element->containerObject() : nullptr;
    if (auto *properties = qobject_cast<IEditableProperties *>(object)) {
        const QString name = terminal->nodeName();
        for (int i = 0; i < properties->propertyCount(); ++i) {
            if (properties->propertyName(i) == name) {
                value = properties->propertyValue(i).toString();
                break;
            }
        }
    }
    return QStringLiteral("%1 (%2)").arg(value, terminal->nodeName());
}

} // namespace

class CSubCircuitNodeItemPrivate
{
public:
    ~CSubCircuitNodeItemPrivate() { delete timeline; }

    QTimeLine *timeline = nullptr; // owned
    CSubCircuitItem *symbolItem = nullptr;
    NodeRef ref;
    QString originalName;
    QString name;
};

CSubCircuitNodeItem::CSubCircuitNodeItem(CSubCircuitItem *parent)
    : QObject(nullptr), QGraphicsEllipseItem(parent), d(new CSubCircuitNodeItemPrivate)
{
    d->timeline = new QTimeLine(1000);
    d->symbolItem = parent;

    setRect(QRectF(-4.5, -4.5, 9, 9));
    setBrush(Qt::white);
    setPen(QPen(Qt::black, 1));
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
    if (ref == d->ref)
        return;
    d->ref = ref;
    if (ref.elementNode) {
        setToolTip(terminalCaption(ref.elementNode));
        setBrush(ref.elementNode->color());
    } else if (ref.node) {
        setToolTip(ref.node->nodeName());
        ICircuitElementNode *first =
                ref.node->elementNodeCount() > 0 ? ref.node->elementNode(0) : nullptr;
        if (first)
            setBrush(first->color());
    }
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

void CSubCircuitNodeItem::startHighlight()
{
    if (d->timeline->state() != QTimeLine::Running)
        d->timeline->start();
}

void CSubCircuitNodeItem::timelineValueChanged(qreal value)
{
    const qreal scale = value <= 0.5 ? 2 * value + 1 : 2 - (value - 0.5) * 2;
    setTransform(QTransform::fromScale(scale, scale));
}

void CSubCircuitNodeItem::timelineFinished()
{
    setTransform(QTransform());
}

void CSubCircuitNodeItem::updateToolTip()
{
    setToolTip(QStringLiteral("Name : ") + d->name + QStringLiteral(" (Default : ")
               + d->originalName + QStringLiteral(")\nPress F2 or double click to rename."));
}

bool CSubCircuitNodeItem::rename()
{
    QPointer<QObject> alive(this);
    bool ok = false;
    const QString text = QInputDialog::getText(nullptr, tr("Name of node"),
                                               tr("Enter new name for node : "),
                                               QLineEdit::Normal, d->name, &ok);
    if (!alive)
        return false;
    if (ok && !text.isEmpty() && text != d->name)
        setName(text);
    return true;
}

void CSubCircuitNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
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
        if (d->symbolItem)
            d->symbolItem->removeNodeItem(this);
    }
    QGraphicsEllipseItem::keyPressEvent(event);
}

void CSubCircuitNodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    QMenu menu;
    QAction *renameAction = menu.addAction(tr("Rename"));
    renameAction->setShortcut(QKeySequence(Qt::Key_F2));
    QAction *deleteAction = menu.addAction(tr("Delete"));
    deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));

    QPointer<QObject> alive(this);
    QAction *chosen = menu.exec(event->screenPos());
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
    if (change == ItemPositionChange && d->symbolItem) {
        const QPointF snapped = d->symbolItem->snapToBoundary(value.toPointF());
        // (0, 0) is the answer for a point off the outline's band.
        if (qAbs(snapped.x()) < 1e-12 && qAbs(snapped.y()) < 1e-12)
            return pos();
        return snapped;
    }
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
