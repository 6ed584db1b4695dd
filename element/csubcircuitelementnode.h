#pragma once

#include "subcircuit_export.h"

#include "icircuitelementnode.h"

#include <QSharedDataPointer>

class CSubCircuitTerminalLook;

class CSubCircuitElementNodePrivate;

// One terminal of a sub-circuit element, bound to one terminal of an
// internal element. The node name it is connected to lives in the element's
// "Nodes" property, not here.
class SUBCIRCUIT_EXPORT CSubCircuitElementNode final : virtual public ICircuitElementNode,
                                                       virtual public IQueryable
{
public:
    CSubCircuitElementNode();
    ~CSubCircuitElementNode() override;
    CSubCircuitElementNode(const CSubCircuitElementNode &) = delete;
    CSubCircuitElementNode &operator=(const CSubCircuitElementNode &) = delete;

    // IQueryable
    bool queryInterface(const QString &name, void **out) override;
    bool destroySelf() override;

    // ICircuitElementNode
    bool hasElement() const override;
    ICircuitElement *element() const override;
    QString nodeName() const override;
    QString nodeDescription() const override;
    QPointF position() const override;
    QColor color() const override;

    void setElement(ICircuitElement *element);
    // Name, description, colour and base position at once, shared with the
    // terminals given the same look until one of them is changed.
    void setLook(const QSharedDataPointer<CSubCircuitTerminalLook> &look);
    void setName(const QString &name);
    void setDescription(const QString &description);
    void setColor(const QColor &color);
    void setPosition(const QPointF &position);
    QPointF basePosition() const;
    void setBasePosition(const QPointF &position);
    ICircuitElement *internalElement() const;
    void setInternalElement(ICircuitElement *element);
    ICircuitElementNode *internalNode() const;
    void setInternalNode(ICircuitElementNode *node);
    int internalPropertyIndex() const;
    void setInternalPropertyIndex(int index);
    // When the terminal's value was last written without being passed to
    // the internal element yet, counted per element; 0 when nothing waits.
    int heldAt() const;
    void setHeldAt(int turn);

    // Position from the base position for the element's flip
    // (0 none, 1 vertical, 2 horizontal).
    void applyFlip(int flip);

private:
    CSubCircuitElementNodePrivate *const d;
};
