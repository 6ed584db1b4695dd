#pragma once

#include "subckthost_export.h"

#include <icircuiteditor.h>
#include <icircuiteditorext.h>

class HostCanvasView;
class HostCircuit;
class HostCircuitDocument;
class HostCircuitScene;
class HostCircuitEditorPrivate;

// The host's circuit editor service: the canvas of the edited circuit, what
// each of its items shows, and marking an item; edits made on the canvas are
// committed to the circuit's document.
class SUBCKTHOST_EXPORT HostCircuitEditor final : public QObject,
                                                  public virtual ICircuitEditor,
                                                  public virtual ICircuitEditorExt
{
    Q_OBJECT
    Q_INTERFACES(ICircuitEditor ICircuitEditorExt)

public:
    explicit HostCircuitEditor(QObject *parent = nullptr);
    ~HostCircuitEditor() override;

    // The circuit the canvas shows and follows.
    void setCircuit(HostCircuit *circuit);
    HostCircuitScene *circuitScene() const;
    HostCanvasView *canvasView() const;
    // Edits on the canvas become steps of the document's history.
    void setDocument(HostCircuitDocument *document);
    HostCircuitDocument *document() const;
    // Places a new element of that type in the middle of the view.
    ICircuitElement *placeAtViewCentre(const QString &typeName);

    QObject *containerObject() override { return this; }

    // ICircuitEditor
    ICircuitView *circuitView() const override;
    ICircuit *circuit() const override;
    void clearHighlight() override;
    void highlightElementNode(ICircuitElementNode *terminal) override;
    void highlightElement(ICircuitElement *element) override;
    void highlightNode(ICircuitNode *node) override;
    // ICircuitEditorExt
    int itemKind(QGraphicsItem *item) const override;
    ICircuitElement *itemElement(QGraphicsItem *item) const override;
    ICircuitElementNode *itemElementNode(QGraphicsItem *item) const override;
    ICircuitNode *itemNode(QGraphicsItem *item) const override;

private:
    HostCircuitEditorPrivate *const d;
};
