/*
 * A pure interface for the editor of one circuit: it returns the circuit and its view, and it
 * highlights an element, a terminal or a node, or clears the highlight.
 */
#pragma once

#include "icontainer.h"

class ICircuit;
class ICircuitView;
class ICircuitElement;
class ICircuitElementNode;
class ICircuitNode;

class ICircuitEditor : virtual public IContainer
{
public:
    virtual ICircuitView *circuitView() const = 0;
    virtual ICircuit *circuit() const = 0;
    virtual void clearHighlight() = 0;
    virtual void highlightElementNode(ICircuitElementNode *terminal) = 0;
    virtual void highlightElement(ICircuitElement *element) = 0;
    virtual void highlightNode(ICircuitNode *node) = 0;
};

Q_DECLARE_INTERFACE(ICircuitEditor, "com.tarnwick.ICircuitEditor/1.0")
