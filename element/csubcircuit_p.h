#pragma once

#include "compactmap_p.h"

#include <QAtomicInt>
#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariant>

class CSubCircuit;
class CSubCircuitElementNode;
class ICircuit;
class ICircuitElement;
class ICircuitElementFactory;
class ICircuitElementSymbol;
class ICircuitNode;
class IEditableProperties;
class IElementDesc;

// One editable property of a sub-circuit element: a terminal's connection
// ("Nodes"), an exposed parameter, or a global variable's value.
struct SubCircuitProperty
{
    QString name;
    QString group;
    QVariant value;
    QVariant previous; // the value before the last change, kept when a value is refused
    CSubCircuitElementNode *terminal = nullptr;
    IEditableProperties *target = nullptr;
    int targetIndex = -1;
};
// Moved as bytes when a list of them grows: terminals are put in front one
// at a time, and a hierarchy does that for every nested element. Every
// member must stay relocatable (Qt's implicitly shared types, pointers).
Q_DECLARE_TYPEINFO(SubCircuitProperty, Q_RELOCATABLE_TYPE);

struct SubCircuitGlobalVariable
{
    QString name;
    bool typeFlag = false;
    bool isString = false;
    int valueIndex = -1; // into globalVariableProperties
};

struct SubCircuitOutputVariable
{
    QString name;
    ICircuitElement *element = nullptr;
    QString outVarName;
};

struct CircuitOutputVariableEntry
{
    QString name;
    QString definition;
};

class CSubCircuitData
{
public:
    explicit CSubCircuitData(CSubCircuit *owner) : owner(owner) {}

    int flip = 0;
    int rotation = 0;
    IElementDesc *elementDesc = nullptr;
    ICircuitElementFactory *elementFactory = nullptr; // stored only
    QString caption;
    ICircuitElementSymbol *symbolObject = nullptr;
    ICircuit *circuit = nullptr;
    QPixmap symbolPixmap;
    QPixmap basePixmap;
    QSizeF symbolSize = QSizeF(0, 0);
    QList<CSubCircuitElementNode *> terminals; // owned
    QHash<QString, CSubCircuitElementNode *> terminalByName; // first terminal of each name
    QList<SubCircuitProperty> properties;
    QMap<int, int> parameterGroups;
    QList<ICircuitElement *> elements; // owned, freed through a factory
    QList<ICircuitNode *> nodes;       // QObject children
    QList<SubCircuitOutputVariable> exposedOutputVariables;
    QList<SubCircuitGlobalVariable> globalVariables;
    QList<SubCircuitProperty> globalVariableProperties;
    QList<CircuitOutputVariableEntry> circuitOutputVariables;
    QAtomicInt connectionCount;
    CSubCircuit *owner;

    // Membership tests on large internal circuits stay O(1); elementObjects
    // also tells whether an element is still alive when it is to be freed.
    CompactMap<ICircuitElement *, QPointer<QObject>> elementObjects;
    CompactMap<ICircuitNode *, bool> nodeSet;
    // "_UniqueId_" -> first element added with it; checked before use, as
    // the property can change after the element was added.
    CompactMap<int, ICircuitElement *> elementById;
    // The host factory that made the internal elements: it frees them too.
    ICircuitElementFactory *internalFactory = nullptr;
    QPointer<QObject> internalFactoryObject;
    // Names registered with the host for internal nodes; one a node no
    // longer holds goes back to the host.
    CompactMap<QString, bool> nodeNames;
    // Terminals open outside, and the name each gave its net inside.
    QHash<CSubCircuitElementNode *, QString> openTerminalNames;
    // The entry's file these contents were rebuilt from after an edit; null
    // for contents made when the element was, from what its type read then.
    QDomDocument rebuiltFrom;
    // Names the entry's terminals, parameters and output variables had
    // before renames (see CSubCircuitFormerNames), shared by every element
    // of one entry's version.
    QHash<QString, QString> formerNames;
    // Terminal values written while a placement loads and not yet passed to
    // the internal elements (see CSubCircuit::holdInnerNames): each waiting
    // terminal knows the turn of its latest write, this counts the turns.
    // The value passed is the terminal property's, always the latest one
    // written: a value written over before it was passed would only be
    // renamed again.
    int heldTurns = 0;
    // While the loader restores the element's saved properties: a caption
    // set then leaves the node names to the circuit adding the element,
    // which names it again at once (see CSubCircuit::addElement).
    bool deferNodeNames = false;
    bool nodeNamesDeferred = false;
};
