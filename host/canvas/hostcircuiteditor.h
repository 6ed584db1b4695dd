#pragma once

#include "subckthost_export.h"

#include <icircuiteditor.h>
#include <icircuiteditorext.h>

class HostCircuit;
class HostCircuitScene;
class HostCircuitEditorPrivate;

// The host's circuit editor service: the canvas of the edited circuit, what
// each of its items shows, and marking an item.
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
