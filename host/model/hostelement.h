#pragma once

#include "subckthost_export.h"

#include <icircuitelement.h>
#include <icircuitelementex.h>
#include <ieditableproperties.h>

class HostElementType;
class HostElementPrivate;

// An element of a primitive catalog type. Its editable properties are one
// per terminal in group "Nodes" (valued with the connected node's name, empty
// while unconnected), then the type's parameters by group with the type's
// defaults.
class SUBCKTHOST_EXPORT HostElement final : public QObject,
                                            public virtual ICircuitElement,
                                            public virtual ICircuitElementEx,
                                            public virtual IEditableProperties
{
    Q_OBJECT
    Q_INTERFACES(ICircuitElement ICircuitElementEx IEditableProperties)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption STORED true)
    Q_PROPERTY(QString Comment READ comment WRITE setComment STORED true)
    Q_PROPERTY(int Rotation READ rotationDegrees WRITE setRotation STORED true)
    Q_PROPERTY(int Flip READ flip WRITE setFlip STORED true)

public:
    explicit HostElement(HostElementType *type, QObject *parent = nullptr);
    ~HostElement() override;

    HostElementType *elementType() const;
    QString comment() const;
    void setComment(const QString &comment);
    // Degrees, as the user types them: a multiple of 90, kept in [0, 360);
    // any other value is refused and the rotation stays.
    int rotationDegrees() const;
    void setRotation(int degrees);
    void setFlip(int flip);
    // Index of the editable property of that group and name, -1 if none.
    int propertyIndex(const QString &group, const QString &name) const;

    QObject *containerObject() override { return this; }

    // ICircuitElement
    bool isSpecialElement() const override;
    QString elementName() const override;
    QString caption() const override;
    void setCaption(const QString &caption) override;
    ICircuit *circuit() const override;
    ICircuitElementSymbol *elementSymbol() const override;
    IElementDesc *elementDesc() const override;
    QStringList elementNodeNames() const override;
    ICircuitElementNode *elementNode(const QString &name) const override;
    int flip() const override;
    // Quarter turns (0 to 3), as every element answers.
    int rotation() const override;
    void setAssignedModel(const QString &model) override;
    QString assignedModel() const override;
    // ICircuitElementEx
    void setCircuit(ICircuit *circuit) override;
    // IEditableProperties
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
    void elementChanged();
    void assignedModelChanged();
    void propertyChanged(const QString &name);
    void nodeNameChanged(ICircuitElementNode *node, const QString &nodeName);
    void propertyConfigurationChanged();

private:
    HostElementPrivate *const d;
};
