/*
 * A pure interface for a circuit: its elements, its nodes, named global variables and output
 * variables, each reached by count and index. Q_DECLARE_INTERFACE registers the id that
 * qt_metacast looks up, and Q_DECLARE_METATYPE lets the pointer travel inside a QVariant.
 */
#pragma once

#include "icontainer.h"

#include <QList>
#include <QVariant>

class ICircuitOwner;
class ICircuitElement;
class ICircuitNode;

// Signals of implementers: elementAdded(ICircuitElement*),
// elementRemoved(ICircuitElement*), nodeAdded(ICircuitNode*),
// nodeRemoved(ICircuitNode*), globalVariableAdded(QString),
// globalVariableRemoved(QString), outputVariableAdded(ICircuitOutputVariable*),
// outputVariableRemoved(ICircuitOutputVariable*),
// outputVariableEdited(ICircuitOutputVariable*).
class ICircuit : virtual public IContainer
{
public:
    virtual ICircuitOwner *circuitOwner() const = 0;
    virtual void addElement(ICircuitElement *element) = 0;
    virtual void removeElement(ICircuitElement *element) = 0;
    virtual int elementCount() const = 0;
    virtual ICircuitElement *element(int index) const = 0;
    virtual void addNode(ICircuitNode *node) = 0;
    virtual void removeNode(ICircuitNode *node) = 0;
    virtual int nodeCount() const = 0;
    virtual ICircuitNode *node(int index) const = 0;
    // Returns a list, so one name can match no node or several.
    virtual QList<ICircuitNode *> findNodes(const QString &name) = 0;
    virtual void clear() = 0;
    // Added with a QVariant value and a flag, which is read back by index through
    // isGlobalVariableFlagged.
    virtual void addGlobalVariable(const QString &name, const QVariant &value, bool typeFlag) = 0;
    virtual void removeGlobalVariable(const QString &name) = 0;
    // The value is set as a string by name, but read back as a QVariant either by index or by
    // name.
    virtual void setGlobalVariableValue(const QString &name, const QString &value) = 0;
    virtual QVariant globalVariableValue(int index) const = 0;
    virtual QVariant globalVariableValueByName(const QString &name) const = 0;
    virtual int globalVariableCount() const = 0;
    // Indices run from 0 to globalVariableCount() minus 1; the value checker collects the names
    // this way and skips any value equal to one of them.
    virtual QString globalVariableName(int index) const = 0;
    virtual bool isGlobalVariableFlagged(int index) const = 0;
    // Kept for binary compatibility with older hosts; every circuit answers 0.
    virtual int inertOperationA(int argument) = 0;
    virtual int inertOperationB(int first, int second) = 0;
    virtual int inertOperationC(const QString &argument) = 0;
    virtual void inertOperationD(int argument) = 0;
    virtual int inertOperationE() = 0;
    virtual int inertOperationF(int argument) = 0;
    // Set and removed by name, but read back by index through outputVariableName and
    // outputVariableExpression.
    virtual void setOutputVariable(const QString &name, const QString &definition) = 0;
    virtual void removeOutputVariable(const QString &name) = 0;
    virtual int outputVariableCount() const = 0;
    virtual QString outputVariableName(int index) const = 0;
    virtual QString outputVariableExpression(int index) const = 0;
};

Q_DECLARE_INTERFACE(ICircuit, "com.tarnwick.ICircuit/1.0")
Q_DECLARE_METATYPE(ICircuit *)
