/*
 * Declares the library sub-circuit element. A host treats it as one element, and because it is
 * also an ICircuit it holds the internal elements, nodes, global variables and output variables it
 * loads from its type. CSubCircuitBuilder makes it in a fixed order: setSymbolPixmap, then
 * loadFromDesc, then, only if that returned empty, setSymbolObject and setElementFactory, one
 * addElementNode per exposed terminal, and squeezeLists last. All state sits in the
 * CSubCircuitData behind d, which the four friend classes reach directly along with the private
 * helpers. The Q_PROPERTY and Q_ENUM lines expose Comment, Caption, Rotation and Flip to Qt's
 * meta-object system, so they can be read and written by name.
 */
#pragma once

#include "subcircuit_export.h"

#include "icircuit.h"
#include "icircuitblockoutputvariablespartwriter.h"
#include "icircuitelement.h"
#include "icircuitelementcomment.h"
#include "icircuitelementex.h"
#include "icircuitelementsymbol.h"
#include "icircuitstringglobalvariablesupport.h"
#include "idefaultproperty.h"
#include "ieditableproperties.h"
#include "ieditablepropertiesext.h"
#include "iobjectpropertyvisibility.h"
#include "ipropertyeditornotifications.h"

#include <QDomDocument>
#include <QObject>
#include <QPixmap>

class ICircuitElementFactory;
class INameService;
class ICircuitOutputVariable;
class CSubCircuitElementNode;
class CSubCircuitData;

// One element of a library sub-circuit type. To the host it is an ordinary
// element; inside it is a circuit of its own, loaded from the type's file,
// onto which it maps its terminals, exposed parameters and output variables.
class SUBCIRCUIT_EXPORT CSubCircuit final : public QObject,
                                            virtual public ICircuitElement,
                                            virtual public ICircuitElementSymbol,
                                            virtual public IEditableProperties,
                                            virtual public IDefaultProperty,
                                            virtual public IEditablePropertiesExt,
                                            virtual public ICircuitElementComment,
                                            virtual public IObjectPropertyVisibility,
                                            virtual public ICircuitElementEx,
                                            virtual public ICircuit,
                                            virtual public ICircuitStringGlobalVariableSupport,
                                            virtual public ICircuitBlockOutputVariablesPartWriter,
                                            virtual public IPropertyEditorNotifications
{
    Q_OBJECT
    Q_CLASSINFO("SectionName", "Sub-Circuit Element")
    Q_INTERFACES(ICircuitElement ICircuitElementSymbol IEditableProperties IEditablePropertiesExt
                 ICircuitElementComment IObjectPropertyVisibility ICircuitElementEx ICircuit
                 ICircuitStringGlobalVariableSupport ICircuitBlockOutputVariablesPartWriter
                 IPropertyEditorNotifications)
    Q_PROPERTY(QString Comment READ comment WRITE setComment)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(ERotation Rotation READ rotationValue WRITE setRotation)
    Q_PROPERTY(EFlip Flip READ flipValue WRITE setFlip)

public:
    // Quarter turns from 0 to 3. The Rotation Q_PROPERTY reads and writes them through
    // rotationValue and setRotation, while rotation() from ICircuitElement reports an int.
    enum ERotation { Zero = 0, Ninety = 1, OneEighty = 2, TwoSeventy = 3 };
    Q_ENUM(ERotation)
    enum EFlip { None = 0, Vertical = 1, Horizontal = 2 };
    // Registering EFlip with Q_ENUM lets the Flip Q_PROPERTY be given and shown by key name (None,
    // Vertical, Horizontal), not only by number.
    Q_ENUM(EFlip)

    explicit CSubCircuit(QObject *parent = nullptr);
    ~CSubCircuit() override;

    QObject *containerObject() override;

    // Filled by the factory in this order.
    void setSymbolPixmap(const QPixmap &pixmap);
    // Empty, or why the element must not be used (see CSubCircuitLoader::load).
    QString loadFromDesc(IElementDesc *desc);
    // The builder passes the description's ICircuitElementSymbol here, or null when the
    // description does not answer that interface. It is called only after loadFromDesc returned an
    // empty refusal.
    void setSymbolObject(ICircuitElementSymbol *symbol);
    // The component's own factory, held in d->elementFactory. The internal elements are made and
    // freed through a different one, d->internalFactory.
    void setElementFactory(ICircuitElementFactory *factory);
    ICircuitElementFactory *elementFactory() const;
    // Takes ownership of the terminal in d->terminals. d->terminalByName keeps only the first
    // terminal of each name, so a later terminal with a duplicate name cannot be found by name.
    void addElementNode(CSubCircuitElementNode *node);
    // Internal element by its ID in the file.
    ICircuitElement *elementByUniqueId(int id) const;

    // Sets the caption and nothing else.
    virtual void setCaptionText(const QString &text);

    // Typed views of the int fields d->rotation and d->flip, used by the Rotation and Flip
    // Q_PROPERTYs.
    ERotation rotationValue() const;
    void setRotation(ERotation rotation);
    EFlip flipValue() const;
    void setFlip(EFlip flip);

    // Solver name of exposed output variable index, followed through
    // nested sub-circuits.
    QString solverVariableName(int index) const;
    // Valid indexes for solverVariableName and exposedOutputVariableName run from 0 to this count
    // minus one.
    int exposedOutputVariableCount() const;
    QString exposedOutputVariableName(int index) const;
    // By name, or by a name it had before the entry renamed it; -1 if none.
    int exposedOutputVariableIndex(const QString &name) const;

    // The name a terminal ("Nodes") or parameter of that name was renamed
    // to in the entry, or an output variable; empty when the entry never
    // renamed one so. Hosts reading projects call these by signature.
    Q_INVOKABLE QString currentPropertyName(const QString &group, const QString &name) const;
    Q_INVOKABLE QString currentOutputVariableName(const QString &name) const;
    // The version of the entry's file the contents were built from when an
    // update rebuilt them (an update undone brings back the former version's);
    // null when they are what the entry's description holds.
    Q_INVOKABLE QDomDocument builtFromDocument() const;

    // IQueryable
    bool queryInterface(const QString &name, void **out) override;
    bool destroySelf() override;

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
    int rotation() const override;
    void setAssignedModel(const QString &model) override;
    QString assignedModel() const override;

    // ICircuitElementSymbol
    QPixmap symbolPixmap() const override;
    // Comes from d->symbolSize, which starts as 0 by 0.
    QSizeF symbolSize() const override;
    void *symbolObject() const override;

    // IEditableProperties
    int propertyCount() const override;
    // Indexes address SubCircuitProperty entries. Each entry is a terminal's connection in group
    // "Nodes", an exposed parameter, or a global variable's value, and can point at an internal
    // element's own property through target and targetIndex.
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

    // IDefaultProperty
    int defaultPropertyCount() const override;
    bool hasDefaultProperty(const QString &name) const override;
    QVariant defaultPropertyValue(const QString &name) const override;

    // IEditablePropertiesExt
    bool canEditProperty(int index) const override;

    // ICircuitElementComment
    void setComment(const QString &comment) override;
    QString comment() const override;

    // IObjectPropertyVisibility
    bool isPropertyVisible(int metaPropertyIndex) const override;
    bool isPropertyEnabled(int metaPropertyIndex) const override;

    // ICircuitElementEx
    void setCircuit(ICircuit *circuit) override;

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
    void setOutputVariable(const QString &name, const QString &definition) override;
    void removeOutputVariable(const QString &name) override;
    int outputVariableCount() const override;
    QString outputVariableName(int index) const override;
    QString outputVariableExpression(int index) const override;

    // ICircuitStringGlobalVariableSupport
    void addStringGlobalVariable(const QString &name, const QString &value) override;
    bool isStringGlobalVariable(int index) const override;

    // ICircuitBlockOutputVariablesPartWriter
    void beginOutputVariablesPart(QTextStream &stream, ICircuit *circuit) override;
    void writeOutputVariablesPart(QTextStream &stream, ICircuitOutputVariable *variable) override;

    // IPropertyEditorNotifications
    void propertyEditorShown(QWidget *propertyEditor, QObject *object) override;
    void propertyEditorHidden(QWidget *propertyEditor, QObject *object) override;
    void validatePropertyChange(const EditedProperty &editedProperty, QWidget *editor) override;

signals:
    // Signals for the element as its host sees it (elementChanged through
    // propertyConfigurationChanged), then for its contents as an ICircuit (elementAdded onward).
    void elementChanged();
    void assignedModelChanged();
    void propertyChanged(const QString &propName);
    void nodeNameChanged(ICircuitElementNode *node, const QString &nodeName);
    void propertyConfigurationChanged();
    void elementAdded(ICircuitElement *element);
    void elementRemoved(ICircuitElement *element);
    void nodeAdded(ICircuitNode *node);
    void nodeRemoved(ICircuitNode *node);
    void globalVariableAdded(const QString &name);
    void globalVariableRemoved(const QString &name);
    void outputVariableAdded(ICircuitOutputVariable *var);
    void outputVariableRemoved(ICircuitOutputVariable *var);
    void outputVariableEdited(ICircuitOutputVariable *var);

private slots:
    void connectionNotify(ICircuitNode *node);
    void disconnectionNotify(ICircuitNode *node);
    void propValueObjectDestroyed(QObject *object);

private:
    // These helpers build, load, update and rename the contents by working on d and the private
    // methods below directly.
    friend class CSubCircuitBuilder;
    friend class CSubCircuitLoader;
    friend class CSubCircuitUpdatePrivate;
    friend class CSubCircuitInnerNames;
    void applyFlip();
    void makeNodeNamesUnique();
    // Node names registered with the host's INameService are tracked in d->nodeNames. A name that
    // no internal node holds any more goes back to the host.
    void releaseUnusedNodeNames(INameService *names);
    QString holdNodeName(INameService *names, const QString &base);
    void yieldNodeName(const QString &name);
    QVariant innerTerminalValue(CSubCircuitElementNode *terminal, const QVariant &value);
    void setTerminalPropertyValue(int index, const QVariant &value);
    // Static, so it takes no element. While holding, terminal values written as a placement loads
    // wait in d->heldTurns bookkeeping until passPendingTerminals or passPendingTerminalsDown
    // hands them to the internal elements.
    static void holdInnerNames(bool hold);
    void holdTerminal(CSubCircuitElementNode *terminal);
    void passPendingTerminals();
    void passTerminal(CSubCircuitElementNode *terminal, const QVariant &value);
    void passPendingTerminalsDown();
    // The builder calls this once, after the last terminal has been added.
    void squeezeLists();
    void insertNode(ICircuitNode *node);
    // Internal elements are freed through d->internalFactory, the host factory that made them.
    // d->elementObjects records, through a QPointer, whether an element's object is still alive at
    // that point.
    void disposeElement(ICircuitElement *element, bool deferred);
    void forgetElement(ICircuitElement *element);

    // All state lives in CSubCircuitData. The pointer is const, so it never points elsewhere after
    // construction.
    CSubCircuitData *const d;
};
