#pragma once

#include "subcircuit_export.h"

#include "icircuitnode.h"
#include "ieditableproperties.h"

#include <QObject>

class ICircuitElement;
class ICircuitElementNode;
class CSubCircuitInternalNodePrivate;

// A node of a sub-circuit element's internal circuit. The host connects by
// name, so the node keeps the "Nodes" property of every joined terminal in
// step with its own name.
class SUBCIRCUIT_EXPORT CSubCircuitInternalNode final : public QObject,
                                                        virtual public ICircuitNode,
                                                        virtual public IEditableProperties
{
    Q_OBJECT
    Q_CLASSINFO("SectionName", "Node")
    Q_INTERFACES(ICircuitNode IEditableProperties)
    Q_PROPERTY(QString NodeName READ nodeName WRITE setNodeName)
    Q_PROPERTY(int BendDistance READ bendDistance WRITE setBendDistance)

public:
    explicit CSubCircuitInternalNode(QObject *parent = nullptr);
    ~CSubCircuitInternalNode() override;

    QObject *containerObject() override;

    void setCircuit(ICircuit *circuit);
    // The internal circuit's only way of joining terminals.
    void connectElementNode(ICircuitElementNode *node);
    void setBendDistance(int distance);
    // Lets go of the terminals of an element that leaves the circuit, so the
    // node never reaches into a destroyed element.
    void forgetElement(ICircuitElement *element);
    // Stops listening to every joined element, before they are destroyed.
    void releaseElements();
    // An element rebuilt in place: its terminal joined here is now
    // replacement, or, when null, gone (the node stays as it is otherwise);
    // a null node joins replacement again as it was.
    void replaceElementNode(ICircuitElementNode *node, ICircuitElementNode *replacement);
    int elementNodeIndex(ICircuitElementNode *node) const;

    // ICircuitNode
    bool isConnecting() const override;
    ICircuit *circuit() const override;
    int elementNodeCount() const override;
    ICircuitElementNode *elementNode(int index) const override;
    void setNodeName(const QString &name) override;
    QString nodeName() const override;
    int bendDistance() const override;
    QString nodeType() const override;

    // IEditableProperties: the "Assign Power" property, present once an
    // "assign_power" element joined the node.
    int propertyCount() const override;
    QString propertyName(int index) const override;
    QString propertyGroup(int index) const override;
    QVariant propertyValue(int index) const override;
    void setPropertyValue(int index, const QVariant &value) override;
    bool hasEditor(int index) const override;
    QWidget *createEditor(int index) override;
    void setEditorValue(int index, QWidget *editor, const QVariant &value) override;
    QVariant editorValue(int index, QWidget *editor) const override;
    bool connectEditor(int index, QWidget *editor, QObject *receiver, const char *member) override;
    QString propertyValueString(int index) const override;
    QVariant propertyValueFromString(int index, const QString &text) const override;

signals:
    void nodeChanged();
    void elementNodeAdded(ICircuitElementNode *node);
    void elementNodeRemoved(ICircuitElementNode *node);
    void propertyConfigurationChanged();

private slots:
    void on_nodeNameChanged(ICircuitElementNode *node, const QString &nodeName);
    void on_eelement_destroyed(QObject *obj);

private:
    void writeTerminalName(ICircuitElementNode *node, const QString &name);

    CSubCircuitInternalNodePrivate *const d;
};
