#pragma once

#include "czoomablegraphicsview.h"
#include "subcircuit_export.h"

// Complete types: connecting the node signals and slots needs their meta-types.
#include <icircuitelementnode.h>
#include <icircuitnode.h>

class CCircuitPreviewPrivate;
class ICircuitEditor;

// Shows the host editor's live circuit scene read-only: a press on a terminal
// or node names it, a drag carries it to the symbol, a double click opens
// the property editor on an element or node.
class SUBCIRCUIT_EXPORT CCircuitPreview final : public CZoomableGraphicsView
{
    Q_OBJECT

public:
    explicit CCircuitPreview(QWidget *parent = nullptr);
    ~CCircuitPreview() override;

    void setCircuitEditor(ICircuitEditor *editor);
    QSize sizeHint() const override;

signals:
    void nodePressed(ICircuitElementNode *elementNode);
    void nodePressed(ICircuitNode *node);
    void circuitPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // What its dialog marked on the circuit editor goes when the preview is
    // hidden (the dialog closed): the editor is the main canvas too.
    void hideEvent(QHideEvent *event) override;

private:
    CCircuitPreviewPrivate *const d;
};
