#pragma once

#include "czoomablegraphicsview.h"
#include "subcircuit_export.h"
#include "subcircuitsymbol.h"

// Complete types: connecting the node signals and slots needs their meta-types.
#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QDomDocument>
#include <QDomElement>

class CSubCircuitEditorPrivate;
class CSubCircuitItem;
class ICircuitEditor;

// The view in which a sub-circuit's symbol is designed: one symbol item on a
// grid, taking node drops from the circuit preview. Sizes are in grid points.
class SUBCIRCUIT_EXPORT CSubCircuitEditor final : public CZoomableGraphicsView
{
    Q_OBJECT

public:
    explicit CSubCircuitEditor(QWidget *parent = nullptr);
    ~CSubCircuitEditor() override;

    CSubCircuitItem *symbolItem() const;
    void setCircuitEditor(ICircuitEditor *editor);
    // Odd sizes grow to the next even number so the body's edges stay on
    // grid lines.
    void setSymbolSize(const QSize &size);
    // The symbol's part of a .subckt file: Nodes under parent, and Pixmap and
    // Dimensions under the root when the host offers its XML utilities.
    void writeSymbol(QDomDocument doc, QDomElement parent) const;
    // The symbol as designed, for the writer.
    SubCircuitSymbol symbol() const;

    QSize sizeHint() const override;
    QRectF fitRect() const override;
    bool canPan(const QPoint &pos) const override;

public slots:
    void showResizeDialog();
    void highlight(ICircuitElementNode *elementNode);
    void highlight(ICircuitNode *node);
    void showPixmapDialog();

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    CSubCircuitEditorPrivate *const d;
};
