#include "ccircuitpreview.h"

#include "noderef.h"

#include <abstractcomponent.h>
#include <componentfactory.h>
#include <icircuiteditor.h>
#include <icircuiteditorext.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ipropertyeditor.h>

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

class CCircuitPreviewPrivate
{
public:
    ICircuitEditor *circuitEditor = nullptr;
    ICircuitEditorExt *circuitEditorExt = nullptr;
    // Components are destroyed when the framework stops; do not dangle.
    QPointer<Dorn::AbstractComponent> propertyEditorComponent;
    bool pressed = false;
    QPoint pressPos;
    QGraphicsItem *pressedItem = nullptr;
    ICircuitElementNode *pressedElementNode = nullptr;
    ICircuitNode *pressedNode = nullptr;
};

CCircuitPreview::CCircuitPreview(QWidget *parent)
    : CZoomableGraphicsView(parent), d(new CCircuitPreviewPrivate)
{
    setInteractive(false);
}

CCircuitPreview::~CCircuitPreview()
{
    delete d;
}

void CCircuitPreview::setCircuitEditor(ICircuitEditor *editor)
{
    if (editor == d->circuitEditor)
        return;
    d->circuitEditor = editor;
    QObject *object = editor ? editor->containerObject() : nullptr;
    d->circuitEditorExt = qobject_cast<ICircuitEditorExt *>(object);
}

QSize CCircuitPreview::sizeHint() const
{
    return QSize(150, 150);
}

void CCircuitPreview::mousePressEvent(QMouseEvent *event)
{
    d->pressedItem = nullptr;
    d->pressedNode = nullptr;
    d->pressedElementNode = nullptr;
    if (!d->circuitEditorExt) {
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    QGraphicsItem *item = itemAt(event->pos());
    if (!item) {
        emit circuitPressed();
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    if (d->circuitEditorExt->itemKind(item) != ICircuitEditorExt::ElementNodeItem) {
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    d->pressedItem = item;
    d->pressedNode = d->circuitEditorExt->itemNode(item);
    d->pressedElementNode = d->circuitEditorExt->itemElementNode(item);
    d->pressPos = event->pos();
    d->pressed = true;
    if (d->pressedNode) {
        d->circuitEditor->highlightNode(d->pressedNode);
        emit nodePressed(d->pressedNode);
    } else if (d->pressedElementNode) {
        d->circuitEditor->highlightElementNode(d->pressedElementNode);
        emit nodePressed(d->pressedElementNode);
    }
}

void CCircuitPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->circuitEditorExt || !d->pressedItem || !d->pressed) {
        CZoomableGraphicsView::mouseMoveEvent(event);
        return;
    }
    if ((event->pos() - d->pressPos).manhattanLength() <= QApplication::startDragDistance())
        return;

    QString text;
    if (d->pressedNode) {
        text = QStringLiteral("Circuit Node: ") + d->pressedNode->nodeName();
        d->circuitEditor->highlightNode(d->pressedNode);
    } else if (d->pressedElementNode) {
        text = QStringLiteral("Element Node: ") + d->pressedElementNode->nodeName();
        d->circuitEditor->highlightElementNode(d->pressedElementNode);
    }

    NodeRef ref;
    ref.kind = d->pressedNode ? NodeRef::CircuitNodeKind : NodeRef::ElementNodeKind;
    ref.elementNode = d->pressedElementNode;
    ref.node = d->pressedNode;

    auto *mime = new QMimeData;
    mime->setText(text);
    mime->setData(QLatin1String(NodeRef::mimeType()), ref.toPayload());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);

    d->pressedItem = nullptr;
    d->pressedNode = nullptr;
    d->pressedElementNode = nullptr;
    drag->exec(Qt::MoveAction);
}

void CCircuitPreview::mouseReleaseEvent(QMouseEvent *event)
{
    d->pressed = false;
    CZoomableGraphicsView::mouseReleaseEvent(event);
}

void CCircuitPreview::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!d->propertyEditorComponent) {
        d->propertyEditorComponent = Dorn::ComponentFactory::instance().findComponent(
                QStringLiteral("PropertyEditorComponent"));
    }
    if (!d->propertyEditorComponent)
        return;
    QGraphicsItem *item = itemAt(event->pos());
    if (!item || !d->circuitEditorExt)
        return;

    QString title;
    QObject *object = nullptr;
    switch (d->circuitEditorExt->itemKind(item)) {
    case ICircuitEditorExt::ElementItem: {
        ICircuitElement *element = d->circuitEditorExt->itemElement(item);
        if (!element)
            return;
        title = element->caption() + QStringLiteral(" : Element Properties");
        object = element->containerObject();
        d->circuitEditor->highlightElement(element);
        break;
    }
    case ICircuitEditorExt::NodeItem: {
        ICircuitNode *node = d->circuitEditorExt->itemNode(item);
        if (!node)
            return;
        title = node->nodeName() + QStringLiteral(" : Circuit Node Properties");
        object = node->containerObject();
        d->circuitEditor->highlightNode(node);
        break;
    }
    default:
        return;
    }
    if (!object)
        return;

    QWidget *widget = d->propertyEditorComponent->createWidget(
            QStringLiteral("PropertyEditorComponent.propertyEditor"));
    auto *editor = qobject_cast<IPropertyEditor *>(widget);
    if (!editor) {
        delete widget;
        return;
    }
    QDialog dialog(this);
    auto *layout = new QVBoxLayout(&dialog);
    editor->setObject(object, 0);
    layout->addWidget(widget);
    dialog.setWindowTitle(title);
    dialog.resize(320, 640);
    dialog.exec();
}
