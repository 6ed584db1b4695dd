/*
 * Shows a circuit editor's scene in a zoomable view with item interaction switched off, and turns
 * mouse input into references to terminals and nodes. A press asks the editor's extension
 * interface what kind of item lies under the pointer; a terminal or node is highlighted on the
 * editor and announced with nodePressed. A later move with the left button held beyond the drag
 * distance packs the pick into a NodeRef payload and runs a drag, once per press. A double click
 * opens a modal property editor on an element or node. Without setCircuitEditor giving an editor
 * whose container object has the extension interface, mouse handling falls through to the base
 * view.
 */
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
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// What follows the pointer: a dot in the terminal's colour and what will be
// bound, e.g. "resistor$1 n" or "node N$2".
QPixmap dragPixmap(const NodeRef &ref)
{
    QString label;
    QColor color(Qt::black);
    if (ref.elementNode) {
        const ICircuitElement *element = ref.elementNode->element();
        // Gives "elementName nodeName", or the bare node name when the terminal has no element.
        label = (element ? element->elementName() + QLatin1Char(' ') : QString()) + ref.elementNode->nodeName();
        color = ref.elementNode->color();
    } else if (ref.node) {
        label = QStringLiteral("node ") + ref.node->nodeName();
    }
    const QFont font;
    const QFontMetrics metrics(font);
    // A 16-pixel strip for the dot plus 6 pixels of padding around the text; e.g. text 40 wide and
    // 12 high gives a 62×16 pixmap, with 14 as the minimum height.
    QPixmap pixmap(QSize(16 + metrics.horizontalAdvance(label) + 6, qMax(14, metrics.height() + 4)));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 224, 230));
    const QRect textRect(14, 0, pixmap.width() - 14, pixmap.height());
    painter.drawRoundedRect(textRect, 3, 3);
    painter.setPen(Qt::black);
    painter.setFont(font);
    painter.drawText(textRect, Qt::AlignCenter, label);
    return pixmap;
}

} // namespace

class CCircuitPreviewPrivate
{
public:
    ICircuitEditor *circuitEditor = nullptr;
    ICircuitEditorExt *circuitEditorExt = nullptr;
    // Components are destroyed when the framework stops; do not dangle.
    QPointer<Dorn::AbstractComponent> propertyEditorComponent;
    // Set only by a press on a terminal or node; cleared by release, a move without the button, or
    // the start of a drag.
    bool pressed = false;
    // QDrag::exec runs an event loop of its own: a move delivered inside it
    // must not start a second drag.
    bool dragging = false;
    QPoint pressPos;
    // Non-null only while a terminal or node press is pending; mouseMoveEvent starts a drag only
    // when this and pressed are both set.
    QGraphicsItem *pressedItem = nullptr;
    ICircuitElementNode *pressedElementNode = nullptr;
    ICircuitNode *pressedNode = nullptr;

    // The wizard's marks (a terminal pressed here, a symbol terminal
    // selected) are on the editor's scene, which the main canvas shows.
    void clearMark()
    {
        if (circuitEditor)
            circuitEditor->highlightElement(nullptr);
    }
};

CCircuitPreview::CCircuitPreview(QWidget *parent)
    : CZoomableGraphicsView(parent), d(new CCircuitPreviewPrivate)
{
    // Scene items get no mouse events; this view interprets presses itself.
    setInteractive(false);
}

CCircuitPreview::~CCircuitPreview()
{
    delete d;
}

void CCircuitPreview::hideEvent(QHideEvent *event)
{
    // Clears the element highlight that a double click may have left on the editor.
    d->clearMark();
    CZoomableGraphicsView::hideEvent(event);
}

void CCircuitPreview::setCircuitEditor(ICircuitEditor *editor)
{
    if (editor == d->circuitEditor)
        return;
    d->circuitEditor = editor;
    QObject *object = editor ? editor->containerObject() : nullptr;
    // Null when the container object lacks the extension interface, which turns off picking and
    // dragging; a non-null extension therefore implies circuitEditor is set, which the press and
    // move handlers rely on.
    d->circuitEditorExt = qobject_cast<ICircuitEditorExt *>(object);
}

QSize CCircuitPreview::sizeHint() const
{
    return QSize(150, 150);
}

void CCircuitPreview::mousePressEvent(QMouseEvent *event)
{
    if (d->dragging)
        return;
    // Each press starts from no pick, so a previous press's pointers are never reused.
    d->pressedItem = nullptr;
    d->pressedNode = nullptr;
    d->pressedElementNode = nullptr;
    if (!d->circuitEditorExt) {
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    QGraphicsItem *item = itemAt(event->pos());
    if (!item) {
        // A press on empty space is reported separately, e.g. so a listener can drop its
        // selection.
        emit circuitPressed();
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    // A terminal is picked as itself, wired or not: the symbol terminal made
    // from it binds to it. A node is picked where the node itself is shown.
    const int kind = d->circuitEditorExt->itemKind(item);
    if (kind == ICircuitEditorExt::ElementNodeItem)
        d->pressedElementNode = d->circuitEditorExt->itemElementNode(item);
    else if (kind == ICircuitEditorExt::NodeItem)
        d->pressedNode = d->circuitEditorExt->itemNode(item);
    // Any other item kind, such as an element body, gets the base view's handling and no pick.
    if (!d->pressedElementNode && !d->pressedNode) {
        CZoomableGraphicsView::mousePressEvent(event);
        return;
    }
    d->pressedItem = item;
    d->pressPos = event->pos();
    d->pressed = true;
    if (d->pressedElementNode) {
        d->circuitEditor->highlightElementNode(d->pressedElementNode);
        emit nodePressed(d->pressedElementNode);
    } else {
        d->circuitEditor->highlightNode(d->pressedNode);
        emit nodePressed(d->pressedNode);
    }
}

void CCircuitPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (d->dragging)
        return;
    if (!d->circuitEditorExt || !d->pressedItem || !d->pressed) {
        CZoomableGraphicsView::mouseMoveEvent(event);
        return;
    }
    // A move without the button (its release went elsewhere) ends the press.
    if (!(event->buttons() & Qt::LeftButton)) {
        d->pressed = false;
        d->pressedItem = nullptr;
        return;
    }
    // E.g. a move of (6, 5) from the press point has Manhattan length 11 and starts a drag only if
    // the platform's start distance is below 11.
    if ((event->pos() - d->pressPos).manhattanLength() <= QApplication::startDragDistance())
        return;

    NodeRef ref;
    QString text;
    if (d->pressedElementNode) {
        ref.kind = NodeRef::ElementNodeKind;
        ref.elementNode = d->pressedElementNode;
        text = QStringLiteral("Element Node: ") + d->pressedElementNode->nodeName();
        d->circuitEditor->highlightElementNode(d->pressedElementNode);
    } else {
        ref.kind = NodeRef::CircuitNodeKind;
        ref.node = d->pressedNode;
        text = QStringLiteral("Circuit Node: ") + d->pressedNode->nodeName();
        d->circuitEditor->highlightNode(d->pressedNode);
    }

    auto *mime = new QMimeData;
    // The plain text is for drop targets that read only text; the payload carries the reference
    // itself.
    mime->setText(text);
    mime->setData(QLatin1String(NodeRef::mimeType()), ref.toPayload());
    // Parented to the view, so the drag object is freed with it.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(dragPixmap(ref));
    // Puts the pointer on the dot's centre: 1.5 + 9/2 = 6.
    drag->setHotSpot(QPoint(6, 6));

    // One drag per press: what the press picked is used up here.
    d->pressedItem = nullptr;
    d->pressedNode = nullptr;
    d->pressedElementNode = nullptr;
    d->pressed = false;
    d->dragging = true;
    // Blocks until the drop or cancel; the result is not used, and dragging resets only
    // afterwards.
    drag->exec(Qt::MoveAction);
    d->dragging = false;
}

void CCircuitPreview::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the flag is cleared; a stale pressedItem cannot start a drag because the move handler
    // also needs pressed.
    d->pressed = false;
    CZoomableGraphicsView::mouseReleaseEvent(event);
}

void CCircuitPreview::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Looked up lazily and again whenever the guarded pointer has gone null.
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
    // Terminals and other item kinds open no dialog.
    default:
        return;
    }
    if (!object)
        return;

    QWidget *widget = d->propertyEditorComponent->createWidget(
            QStringLiteral("PropertyEditorComponent.propertyEditor"));
    auto *editor = qobject_cast<IPropertyEditor *>(widget);
    // A widget without the property editor interface is discarded.
    if (!editor) {
        delete widget;
        return;
    }
    QDialog dialog(this);
    // The layout and the widget it adopts belong to the dialog and go with it when it leaves
    // scope.
    auto *layout = new QVBoxLayout(&dialog);
    editor->setObject(object, 0);
    layout->addWidget(widget);
    dialog.setWindowTitle(title);
    dialog.resize(320, 640);
    // The highlight set above stays after the dialog closes; hideEvent clears it.
    dialog.exec();
}
