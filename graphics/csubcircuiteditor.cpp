/*
 * Edits a subcircuit symbol on a fixed 600×600 scene centred on the origin, holding one
 * CSubCircuitItem whose rectangle is measured in grid cells of 10 scene units. The item owns the
 * terminal node items, picture and picture placement; this view sizes it, forwards circuit-editor
 * binding and highlights to it, and drives the size and picture dialogs. symbol() collects the
 * item's state into a SubCircuitSymbol, and writeSymbol passes that, with the XML utility
 * interface, to CSubCircuitWriter. drawBackground paints the grid in device pixels under
 * everything.
 */
#include "csubcircuiteditor.h"

#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"
#include "csubcircuitpixmapdialog.h"
#include "csubcircuitwriter.h"
#include "objectiterator.h"
#include "ui_csubcircuitsizedialog.h"

#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ixmlutils.h>

#include <QDialog>
#include <QGraphicsScene>
#include <QPainter>
#include <QSpinBox>

class CSubCircuitEditorPrivate
{
public:
    QGraphicsScene *scene = nullptr; // child of the editor
    double gridSize = 10.0;
    CSubCircuitItem *symbolItem = nullptr; // owned by the scene
    // Passed on to the symbol item; this view does not use it otherwise.
    ICircuitEditor *circuitEditor = nullptr;
};

CSubCircuitEditor::CSubCircuitEditor(QWidget *parent)
    : CZoomableGraphicsView(parent), d(new CSubCircuitEditorPrivate)
{
    d->scene = new QGraphicsScene(this);
    d->scene->setSceneRect(-300, -300, 600, 600);
    setScene(d->scene);
    d->symbolItem = new CSubCircuitItem;
    // The scene takes ownership of the item, so the private class never deletes it.
    d->scene->addItem(d->symbolItem);
    // Qt 6 dropped HighQualityAntialiasing; Antialiasing now gives its quality.
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                   | QPainter::SmoothPixmapTransform);
    setBackgroundBrush(palette().brush(QPalette::Dark));
    setAcceptDrops(true);
}

CSubCircuitEditor::~CSubCircuitEditor()
{
    delete d;
}

CSubCircuitItem *CSubCircuitEditor::symbolItem() const
{
    return d->symbolItem;
}

void CSubCircuitEditor::setCircuitEditor(ICircuitEditor *editor)
{
    if (editor == d->circuitEditor)
        return;
    d->circuitEditor = editor;
    d->symbolItem->setCircuitEditor(editor);
}

void CSubCircuitEditor::setSymbolSize(const QSize &size)
{
    int w = size.width();
    int h = size.height();
    // Odd sizes round up to even so the origin-centred rectangle has its edges on grid lines: 5×3
    // becomes 6×4, giving the rect (-30, -20, 60, 40).
    if (w % 2 != 0)
        ++w;
    if (h % 2 != 0)
        ++h;
    const qreal g = d->gridSize;
    d->symbolItem->setRect(QRectF(-(w * g) / 2, -(h * g) / 2, w * g, h * g));
    zoomFit();
}

void CSubCircuitEditor::writeSymbol(QDomDocument doc, QDomElement parent) const
{
    // The interface may be null; it is handed to the writer as found.
    auto *xmlUtils = Dorn::findInterface<IXmlUtils>("com.tarnwick.IXmlUtils/1.0");
    CSubCircuitWriter::writeSymbol(doc, parent, symbol(), xmlUtils);
}

SubCircuitSymbol CSubCircuitEditor::symbol() const
{
    SubCircuitSymbol symbol;
    const QList<CSubCircuitNodeItem *> items = d->symbolItem->nodeItems();
    for (const CSubCircuitNodeItem *item : items) {
        SubCircuitSymbolNode node;
        node.position = item->pos();
        node.terminal = item->boundTerminal();
        node.originalName = item->originalName();
        node.name = item->name();
        node.kept = item->keptBinding();
        symbol.nodes.append(node);
    }
    // Four bytes per pixel, not premultiplied: the layout a reader rebuilds.
    symbol.picture = d->symbolItem->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRectF rect = d->symbolItem->rect();
    // Converts back to grid cells, truncating: a 60×40 rectangle gives 6×4.
    symbol.size = QSize(int(rect.width() / d->gridSize), int(rect.height() / d->gridSize));
    symbol.zoomFit = d->symbolItem->pixmapPlacement() == ZoomFit;
    return symbol;
}

QSize CSubCircuitEditor::sizeHint() const
{
    return QSize(150, 150);
}

QRectF CSubCircuitEditor::fitRect() const
{
    // Two grid cells of margin around the symbol for zoomFit.
    return d->symbolItem->rect().adjusted(-20, -20, 20, 20);
}

bool CSubCircuitEditor::canPan(const QPoint &pos) const
{
    QGraphicsItem *item = itemAt(pos);
    // Panning starts on empty space or the symbol's body, so presses on node items reach the
    // items.
    return !item || item == d->symbolItem;
}

void CSubCircuitEditor::showResizeDialog()
{
    QDialog dialog(this);
    Ui::CSubCircuitSizeDialog ui;
    ui.setupUi(&dialog);
    const QRectF rect = d->symbolItem->rect();
    ui.sbWidth->setValue(int(rect.width() / d->gridSize));
    // Shows the current size in grid cells, the unit setSymbolSize takes.
    ui.sbHeight->setValue(int(rect.height() / d->gridSize));
    // Compare with what the spin boxes show, which their ranges may clamp.
    const int width = ui.sbWidth->value();
    const int height = ui.sbHeight->value();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An unchanged size skips setSymbolSize, so accepting does not reset the zoom.
    if (ui.sbWidth->value() != width || ui.sbHeight->value() != height)
        setSymbolSize(QSize(ui.sbWidth->value(), ui.sbHeight->value()));
}

void CSubCircuitEditor::highlight(ICircuitElementNode *elementNode)
{
    d->symbolItem->highlight(elementNode);
}

void CSubCircuitEditor::highlight(ICircuitNode *node)
{
    d->symbolItem->highlight(node);
}

void CSubCircuitEditor::showPixmapDialog()
{
    CSubCircuitPixmapDialog dialog(this);
    dialog.setPreview(d->symbolItem->pixmap());
    dialog.setPixmapPlacement(d->symbolItem->pixmapPlacement());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // OK without a readable file chosen changes the placement at most, never
    // throws the user's picture away.
    const QPixmap chosen = dialog.pixmap();
    if (!chosen.isNull())
        d->symbolItem->setPixmap(chosen);
    d->symbolItem->setPixmapPlacement(dialog.pixmapPlacement());
}

void CSubCircuitEditor::drawBackground(QPainter *painter, const QRectF &rect)
{
    static const QColor light(230, 230, 250, 255);
    static const QColor dark = light.darker(110);

    const QRectF s = sceneRect();
    const qreal g = d->gridSize;
    // Counts lines including both edges: 600 / 10 + 1 = 61 lines per direction, from -300 to 300.
    const int nx = int(s.width() / g) + 1;
    const int ny = int(s.height() / g) + 1;
    // Skips lines left of the exposed area: rect.x() = -95 gives int(205 / 10) = 20, the line at x
    // = -100.
    const int firstX = qMax(0, int((rect.x() - s.x()) / g));
    const int firstY = qMax(0, int((rect.y() - s.y()) / g));

    // Lines are drawn in device pixels so they stay one pixel wide at any zoom.
    const QTransform m = painter->worldTransform();
    painter->save();
    painter->resetTransform();
    // A line at a fractional device position would be smeared over two pixels.
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int i = firstX; i < nx; ++i) {
        const qreal x = s.x() + i * g;
        // Every fifth line counted from the scene's edge, i.e. every 50 units from -300, is drawn
        // darker.
        painter->setPen(i % 5 == 0 ? dark : light);
        painter->drawLine(m.map(QPointF(x, s.top())), m.map(QPointF(x, s.bottom())));
        // Stops after the first line past the exposed area, so the last visible cell is closed.
        if (x > rect.right())
            break;
    }
    for (int j = firstY; j < ny; ++j) {
        const qreal y = s.y() + j * g;
        painter->setPen(j % 5 == 0 ? dark : light);
        painter->drawLine(m.map(QPointF(s.left(), y)), m.map(QPointF(s.right(), y)));
        if (y > rect.bottom())
            break;
    }
    painter->restore();
    // Runs after restore, so the border uses the scene transform and the painter's pen from before
    // the grid.
    painter->drawRect(s);
}
