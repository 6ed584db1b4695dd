/*
 * A pure interface for one placed element: its names and caption, owning circuit, symbol,
 * description, terminals by name, orientation and assigned model.
 */
#pragma once

#include "icontainer.h"

#include <QStringList>

class ICircuit;
class ICircuitElementSymbol;
class IElementDesc;
class ICircuitElementNode;

// Signals of implementers: elementChanged(), assignedModelChanged().
class ICircuitElement : virtual public IContainer
{
public:
    virtual bool isSpecialElement() const = 0;
    virtual QString elementName() const = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString &caption) = 0;
    virtual ICircuit *circuit() const = 0;
    virtual ICircuitElementSymbol *elementSymbol() const = 0;
    // The value checker decides from this description's LineTemplate info whether the element
    // writes a solver line, and it skips the element's values when this returns null.
    virtual IElementDesc *elementDesc() const = 0;
    virtual QStringList elementNodeNames() const = 0;
    virtual ICircuitElementNode *elementNode(const QString &name) const = 0;
    virtual int flip() const = 0;
    virtual int rotation() const = 0;
    virtual void setAssignedModel(const QString &model) = 0;
    virtual QString assignedModel() const = 0;
};

// Registers the id that qt_metacast looks up on an element's container object, and lets the
// pointer travel inside a QVariant.
Q_DECLARE_INTERFACE(ICircuitElement, "com.tarnwick.ICircuitElement/1.0")
Q_DECLARE_METATYPE(ICircuitElement *)
