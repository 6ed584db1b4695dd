#pragma once

#include "subckthost_export.h"

#include <icircuit.h>
#include <icircuitstringglobalvariablesupport.h>

class ICircuitOwner;
class QPointF;
class ICircuitElementNode;
class ICircuitOutputVariable;
class INameService;
class HostElementFactory;
class HostNode;
class HostCircuitPrivate;

// The circuit being edited in the host: one object for the whole run.
//
// Connections are made by name: every element has, per terminal, an editable
// property of group "Nodes" valued with the name of its node. Connecting
// terminals creates or merges named nodes (HostNode) and writes those
// properties; an element that changes such a property itself (signal
// nodeNameChanged) has its terminal moved to the node of the new name.
// Elements get captions unique in the host from the name service and are
// disposed of through the element factory when they leave. An element may
// change its terminals and say so (propertyConfigurationChanged): a new
// terminal joins the node its "Nodes" property names, if there is one; a
// terminal gone leaves its node in place, even when no other is left on it.
class SUBCKTHOST_EXPORT HostCircuit final : public QObject,
                                            public virtual ICircuit,
                                            public virtual ICircuitStringGlobalVariableSupport
{
    Q_OBJECT
    Q_INTERFACES(ICircuit ICircuitStringGlobalVariableSupport)

public:
    HostCircuit(HostElementFactory *factory, INameService *names, QObject *parent = nullptr);
    ~HostCircuit() override;

    void setCircuitOwner(ICircuitOwner *owner);
    QObject *containerObject() override { return this; }

    // ICircuit
    ICircuitOwner *circuitOwner() const override;
    void addElement(ICircuitElement *element) override;
    void removeElement(ICircuitElement *element) override;
    int elementCount() const override;
    ICircuitElement *element(int index) const override;
    void addNode(ICircuitNode *node) override;
    void removeNode(ICircuitNode *node) override;
    int nodeCount() const override;
    ICircuitNode *node(int index) const override;
    QList<ICircuitNode *> findNodes(const QString &name) override;
    void clear() override;
    void addGlobalVariable(const QString &name, const QVariant &value, bool typeFlag) override;
    void removeGlobalVariable(const QString &name) override;
    void setGlobalVariableValue(const QString &name, const QString &value) override;
    QVariant globalVariableValue(int index) const override;
    QVariant globalVariableValueByName(const QString &name) const override;
    int globalVariableCount() const override;
    QString globalVariableName(int index) const override;
    bool isGlobalVariableFlagged(int index) const override;
    int inertOperationA(int argument) override;
    int inertOperationB(int first, int second) override;
    int inertOperationC(const QString &argument) override;
    void inertOperationD(int argument) override;
    int inertOperationE() override;
    int inertOperationF(int argument) override;
    // definition is "caption.variable": the output variable named variable of
    // the element with that caption; ignored when no element has the caption.
    void setOutputVariable(const QString &name, const QString &definition) override;
    void removeOutputVariable(const QString &name) override;
    int outputVariableCount() const override;
    QString outputVariableName(int index) const override;
    QString outputVariableExpression(int index) const override;
    // ICircuitStringGlobalVariableSupport
    void addStringGlobalVariable(const QString &name, const QString &value) override;
    bool isStringGlobalVariable(int index) const override;

    // Helpers for the application, the project files and tests.
    // Creates an element through the element factory and adds it; null when
    // the type cannot be made.
    ICircuitElement *placeElement(const QString &typeName);
    // The same, placed at that canvas position (HostElementPlacement).
    ICircuitElement *placeElement(const QString &typeName, const QPointF &position);
    // Joins two terminals of elements of this circuit: creates a node, adds
    // one terminal to the other's node, or merges their two nodes.
    ICircuitNode *connectTerminals(ICircuitElementNode *a, ICircuitElementNode *b);
    // Moves the terminal to the node of that name, creating it when needed;
    // an empty name disconnects.
    ICircuitNode *connectTerminal(ICircuitElementNode *terminal, const QString &nodeName);
    void disconnectTerminal(ICircuitElementNode *terminal);
    // Moves the terminals, all of one node, to a new node of a name no other
    // holds (a wire cut on the canvas leaves them apart); null, and nothing
    // moved, when they are not all on one node or would be all of it.
    ICircuitNode *splitNode(const QList<ICircuitElementNode *> &terminals);
    // A name for a new node ("N$4") that no node of the circuit holds.
    QString freshNodeName() const;
    ICircuitNode *nodeOf(ICircuitElementNode *terminal) const;
    int indexOfElement(ICircuitElement *element) const;
    ICircuitElement *elementByCaption(const QString &caption) const;
    // Gives the element the caption if no other name holds it; otherwise the
    // element keeps (or gets back) the caption the circuit registered for it.
    bool setElementCaption(ICircuitElement *element, const QString &caption);
    ICircuitOutputVariable *addOutputVariable(const QString &name, ICircuitElement *element,
                                              const QString &elementVariableName, bool ac);
    ICircuitOutputVariable *outputVariable(int index) const;
    // The lists in their order (shared until changed: a copy costs nothing).
    QList<ICircuitElement *> elements() const;
    QList<ICircuitNode *> nodes() const;
    // The circuit's own node of that name when no other holds the name.
    HostNode *nodeNamed(const QString &name) const;
    // An undo puts back what it took out where it was: the element or node
    // moves to that place in its list, the others keep their order.
    void moveElement(ICircuitElement *element, int index);
    void moveNode(ICircuitNode *node, int index);
    // The node's terminals leave it and it goes, their "Nodes" properties
    // left naming it: the caller joins them again (an undo rebuilding the
    // net in its former order), so no element sees its connection change.
    void dissolveNode(ICircuitNode *node);

    // The project's set-aside: moves everything (elements, nodes, variables)
    // out of sight, leaving the circuit empty; bringBack() clears what is
    // there and restores the latest contents set aside.
    void setAside();
    bool bringBack();
    int setAsideCount() const;

    // A project being read adds its elements, then restores each one's
    // properties (joining its nets) one at a time: whoever shows the
    // circuit may take what was read once, at the end (readFinished).
    // Reads nest; the outermost one announces.
    void beginRead();
    void endRead();
    bool isReading() const;

signals:
    // clear() is about to take everything out; the removals are announced
    // one by one afterwards all the same.
    void aboutToClear();
    void readStarted();
    void readFinished();
    void elementAdded(ICircuitElement *element);
    void elementRemoved(ICircuitElement *element);
    void nodeAdded(ICircuitNode *node);
    void nodeRemoved(ICircuitNode *node);
    // After setElementCaption renamed the element: not every element says so itself.
    void elementCaptionChanged(ICircuitElement *element);
    void globalVariableAdded(const QString &name);
    void globalVariableRemoved(const QString &name);
    void outputVariableAdded(ICircuitOutputVariable *variable);
    void outputVariableRemoved(ICircuitOutputVariable *variable);
    void outputVariableEdited(ICircuitOutputVariable *variable);

private slots:
    // Connected by signature: elements are known only through interfaces.
    void onNodeNameChanged(ICircuitElementNode *terminal, const QString &nodeName);
    // Connected by signature as well; the element is the sender.
    void onElementChanged();
    // An element whose terminals may have changed (a sub-circuit element
    // rebuilt from its edited entry); the element is the sender.
    void onPropertyConfigurationChanged();

private:
    friend class HostNode;
    friend class HostCircuitPrivate;
    void renameNode(HostNode *node, const QString &name);

    HostCircuitPrivate *const d;
};
