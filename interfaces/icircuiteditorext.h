/*
 * Maps a QGraphicsItem of the editor's scene back to the circuit object it draws. itemKind says
 * which kind it is, and the three getters return the element, the terminal or the node.
 */
#pragma once

#include "icontainer.h"

class QGraphicsItem;
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;

// What an item of the circuit editor's scene shows.
class ICircuitEditorExt : virtual public IContainer
{
public:
    // These are fixed numbers because itemKind returns a plain int, which callers compare with
    // these constants.
    enum ItemKind { NoItem = 0, ElementItem = 1, ElementNodeItem = 2, NodeItem = 3 };

    virtual int itemKind(QGraphicsItem *item) const = 0;
    virtual ICircuitElement *itemElement(QGraphicsItem *item) const = 0;
    virtual ICircuitElementNode *itemElementNode(QGraphicsItem *item) const = 0;
    virtual ICircuitNode *itemNode(QGraphicsItem *item) const = 0;
};

Q_DECLARE_INTERFACE(ICircuitEditorExt, "com.tarnwick.ICircuitEditorExt/1.0")
