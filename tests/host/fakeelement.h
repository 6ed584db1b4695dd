/*
 * Declares a descriptor, a terminal and an element that stand in for an element made by another
 * component, plus the factory that makes such elements. The element is a QObject that declares its
 * interfaces to Qt, so they can be reached from the element's QObject. Its terminals are plain
 * objects that point back at the element. Connections are given as properties in the "Nodes"
 * group, one per terminal. The connectionNotify and disconnectionNotify slots record nodes in the
 * public connections list.
 */
#pragma once

#include <icircuitblockoutputvariablespartwriter.h>
#include <icircuitelement.h>
#include <icircuitelementex.h>
#include <icircuitelementfactory.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ieditableproperties.h>
#include <ielementdesc.h>

#include <QList>
#include <QObject>

// A foreign element as another component would make it: a QObject with
// terminals that are not QObjects, connections by "Nodes" properties, and
// the connection slots a sub-circuit element has.

class FakeDesc final : public virtual IElementDesc
{
public:
    // The one string serves as both the element name and the type name.
    explicit FakeDesc(const QString &typeName) : m_typeName(typeName) {}
    bool queryInterface(const QString &name, void **out) override;
    bool destroySelf() override { return false; }
    QString elementName() const override { return m_typeName; }
    QString elementTypeName() const override { return m_typeName; }
    int elementKind() const override { return 5; }
    Dorn::DataStore elementInfo() const override { return {}; }

private:
    QString m_typeName;
};

// queryInterface never answers an interface, so a caller can reach this terminal only through the
// ICircuitElementNode pointer it already has.
class FakeTerminal final : public virtual ICircuitElementNode
{
public:
    // The element pointer is not owned; FakeElement creates its terminals and deletes them.
    FakeTerminal(ICircuitElement *element, const QString &name) : m_element(element), m_name(name) {}
    bool queryInterface(const QString &, void **out) override { if (out) *out = nullptr; return false; }
    bool destroySelf() override { return false; }
    bool hasElement() const override { return true; }
    ICircuitElement *element() const override { return m_element; }
    QString nodeName() const override { return m_name; }
    QString nodeDescription() const override { return QStringLiteral("e"); }
    QPointF position() const override { return {}; }
    QColor color() const override { return Qt::black; }

private:
    ICircuitElement *m_element;
    QString m_name;
};

// Q_INTERFACES lets qobject_cast reach each interface from the element's QObject.
class FakeElement final : public QObject,
                          public virtual ICircuitElement,
                          public virtual ICircuitElementEx,
                          public virtual IEditableProperties,
                          public virtual ICircuitBlockOutputVariablesPartWriter
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElement ICircuitElementEx IEditableProperties ICircuitBlockOutputVariablesPartWriter)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)

public:
    explicit FakeElement(FakeDesc *desc, QObject *parent = nullptr);
    ~FakeElement() override;

    static int liveCount;
    // removeOne drops only the first match, so a node notified twice stays listed once after one
    // disconnection.
    QList<ICircuitNode *> connections; // connectionNotify adds, disconnectionNotify removes
    // QList::value gives null for an index out of range, e.g. terminal(2).
    ICircuitElementNode *terminal(int index) const { return m_terminals.value(index); }

    // FakeFactory::destroyElement deletes the element through this pointer.
    QObject *containerObject() override { return this; }
    bool isSpecialElement() const override { return false; }
    // The element name is the caption, which is empty until setCaption is called.
    QString elementName() const override { return m_caption; }
    QString caption() const override { return m_caption; }
    void setCaption(const QString &caption) override { m_caption = caption; }
    ICircuit *circuit() const override { return m_circuit; }
    ICircuitElementSymbol *elementSymbol() const override { return nullptr; }
    IElementDesc *elementDesc() const override { return m_desc; }
    QStringList elementNodeNames() const override;
    ICircuitElementNode *elementNode(const QString &name) const override;
    int flip() const override { return 0; }
    int rotation() const override { return 0; }
    void setAssignedModel(const QString &) override {}
    QString assignedModel() const override { return {}; }
    void setCircuit(ICircuit *circuit) override { m_circuit = circuit; }

    // One property per terminal, so the count is 2.
    int propertyCount() const override { return m_values.size(); }
    // The property name is the terminal's name; an index out of range gives an empty string.
    QString propertyName(int index) const override { return m_terminals.value(index) ? m_terminals.at(index)->nodeName() : QString(); }
    // Every valid index is in the "Nodes" group, which is how the connections are given.
    QString propertyGroup(int index) const override { return index >= 0 && index < m_values.size() ? QStringLiteral("Nodes") : QString(); }
    // An index out of range gives an invalid QVariant.
    QVariant propertyValue(int index) const override { return m_values.value(index); }
    void setPropertyValue(int index, const QVariant &value) override;
    bool hasEditor(int) const override { return false; }
    QWidget *createEditor(int) override { return nullptr; }
    void setEditorValue(int, QWidget *, const QVariant &) override {}
    QVariant editorValue(int, QWidget *) const override { return {}; }
    bool connectEditor(int, QWidget *, QObject *, const char *) override { return false; }
    QString propertyValueString(int index) const override { return m_values.value(index).toString(); }
    // Text passes through unchanged as the value.
    QVariant propertyValueFromString(int, const QString &text) const override { return text; }

    void beginOutputVariablesPart(QTextStream &, ICircuit *) override {}
    void writeOutputVariablesPart(QTextStream &stream, ICircuitOutputVariable *variable) override;

signals:
    void nodeNameChanged(ICircuitElementNode *node, QString nodeName);

private slots:
    // These slots are private, but Qt's meta-object system can still call them, for example
    // through a string-based connect or QMetaObject::invokeMethod.
    void connectionNotify(ICircuitNode *node) { connections.append(node); }
    void disconnectionNotify(ICircuitNode *node) { connections.removeOne(node); }

private:
    // Not owned: it is the factory's m_desc.
    FakeDesc *m_desc;
    ICircuit *m_circuit = nullptr;
    QString m_caption;
    QList<FakeTerminal *> m_terminals; // owned
    // Index i holds the value of the terminal at index i in m_terminals; each value starts as an
    // empty QString.
    QList<QVariant> m_values;
};

// Serves types whose name holds ".test". destroyElement answers `disposes`: when true it
// deletes the element itself.
class FakeFactory final : public QObject, public virtual ICircuitElementFactory
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElementFactory)

public:
    QObject *containerObject() override { return this; }
    ICircuitElement *createElement(const QString &typeName) override;
    bool destroyElement(ICircuitElement *element) override;

    // When false, destroyElement returns false and leaves the element alive for the caller to
    // delete.
    bool disposes = false;
    // The type names of the elements made, in order, with duplicates kept.
    QStringList created;
    int destroyCalls = 0;

private:
    // Every element this factory makes reports this descriptor and the type name "probe.test".
    FakeDesc m_desc{QStringLiteral("probe.test")};
};
