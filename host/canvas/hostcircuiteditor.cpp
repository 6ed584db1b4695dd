/*
 * Ties one circuit scene to one circuit view and answers questions about canvas items in terms of
 * the circuit. Every edit the scene reports is committed to the document when one is set, and
 * highlights are passed to the scene with the kind of item. itemKind decides what an item of this
 * scene stands for. itemElement, itemElementNode and itemNode cast only after that check, so an
 * item from another scene or of another type yields null.
 */
#include "hostcircuiteditor.h"

#include "hostcanvasview.h"
#include "hostcircuit.h"
#include "hostcircuitdocument.h"
#include "hostcircuitscene.h"
#include "hostcircuitview.h"
#include "hostelementitem.h"
#include "hostnetlabelitem.h"
#include "hostnodeitem.h"
#include "hostterminalitem.h"
#include "hostwireitem.h"

#include <icircuitelementnode.h>

#include <QPointer>

namespace {

// The net item an item of kind NodeItem draws.
HostNodeItem *netItemOf(QGraphicsItem *item)
{
    // Only reached for items itemKind gives as NodeItem, so any other type here is a HostNodeItem.
    switch (item->type()) {
    case HostWireItem::Type:
        return static_cast<HostWireItem *>(item)->net();
    case HostNetLabelItem::Type:
        return static_cast<HostNetLabelItem *>(item)->net();
    default:
        return static_cast<HostNodeItem *>(item);
    }
}

} // namespace

class HostCircuitEditorPrivate
{
public:
    HostCircuitScene *scene = nullptr;
    HostCircuitView *view = nullptr;
    // Guarded, so edits made after the document is deleted are not committed.
    QPointer<HostCircuitDocument> document;
};

HostCircuitEditor::HostCircuitEditor(QObject *parent)
    : QObject(parent)
    , d(new HostCircuitEditorPrivate)
{
    // The scene is made first because the view is built on it.
    d->scene = new HostCircuitScene(this);
    d->view = new HostCircuitView(d->scene, this);
    // The edit's text is passed to commit; with no document set the edit is not recorded there.
    connect(d->scene, &HostCircuitScene::edited, this, [this](const QString &text) {
        if (d->document)
            d->document->commit(text);
    });
}

HostCircuitEditor::~HostCircuitEditor()
{
    // The view's widget goes before the scene it shows.
    delete d->view;
    delete d->scene;
    delete d;
}

void HostCircuitEditor::setCircuit(HostCircuit *circuit)
{
    d->scene->setCircuit(circuit);
}

HostCircuitScene *HostCircuitEditor::circuitScene() const
{
    return d->scene;
}

HostCanvasView *HostCircuitEditor::canvasView() const
{
    // The static_cast assumes graphicsView() returns a HostCanvasView.
    return static_cast<HostCanvasView *>(d->view->graphicsView());
}

void HostCircuitEditor::setDocument(HostCircuitDocument *document)
{
    d->document = document;
}

HostCircuitDocument *HostCircuitEditor::document() const
{
    return d->document;
}

ICircuitElement *HostCircuitEditor::placeAtViewCentre(const QString &typeName)
{
    // The new element lands at the scene point in the middle of what the canvas shows.
    return d->scene->placeElement(typeName, canvasView()->visibleCentre());
}

ICircuitView *HostCircuitEditor::circuitView() const
{
    return d->view;
}

ICircuit *HostCircuitEditor::circuit() const
{
    return d->scene->circuit();
}

void HostCircuitEditor::clearHighlight()
{
    d->scene->clearHighlight();
}

void HostCircuitEditor::highlightElementNode(ICircuitElementNode *terminal)
{
    d->scene->highlight(ElementNodeItem, terminal);
}

void HostCircuitEditor::highlightElement(ICircuitElement *element)
{
    d->scene->highlight(ElementItem, element);
}

void HostCircuitEditor::highlightNode(ICircuitNode *node)
{
    d->scene->highlight(NodeItem, node);
}

int HostCircuitEditor::itemKind(QGraphicsItem *item) const
{
    // Only items of this canvas: a pointer from elsewhere is nothing.
    if (!item || item->scene() != d->scene)
        return NoItem;
    switch (item->type()) {
    case HostElementItem::Type:
        return ElementItem;
    case HostTerminalItem::Type:
        return ElementNodeItem;
    case HostNodeItem::Type:
    // A wire segment and a label are drawings of their net: picked, they pick it.
    case HostWireItem::Type:
    case HostNetLabelItem::Type:
        return NodeItem;
    default:
        return NoItem;
    }
}

ICircuitElement *HostCircuitEditor::itemElement(QGraphicsItem *item) const
{
    switch (itemKind(item)) {
    case ElementItem:
        return static_cast<HostElementItem *>(item)->element();
    case ElementNodeItem: {
        ICircuitElementNode *terminal = static_cast<HostTerminalItem *>(item)->terminal();
        // A terminal not attached to an element gives null.
        return terminal->hasElement() ? terminal->element() : nullptr;
    }
    default:
        return nullptr;
    }
}

ICircuitElementNode *HostCircuitEditor::itemElementNode(QGraphicsItem *item) const
{
    return itemKind(item) == ElementNodeItem ? static_cast<HostTerminalItem *>(item)->terminal() : nullptr;
}

ICircuitNode *HostCircuitEditor::itemNode(QGraphicsItem *item) const
{
    switch (itemKind(item)) {
    case NodeItem:
        // For a wire or a label this is the node of the net it draws.
        return netItemOf(item)->node();
    case ElementNodeItem: {
        HostCircuit *circuit = d->scene->circuit();
        // A terminal's net comes from the circuit; with no circuit set there is none.
        return circuit ? circuit->nodeOf(static_cast<HostTerminalItem *>(item)->terminal()) : nullptr;
    }
    default:
        return nullptr;
    }
}
