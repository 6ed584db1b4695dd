/*
 * Models one net of a sub-circuit's internal circuit as a list of joined element terminals plus a
 * net name. The name is written into each terminal's element property named after that terminal,
 * and listening to elements' nodeNameChanged lets a rename through one terminal reach the others.
 * The first terminal joined gives the node its name and type. Later terminals release their old
 * name to the name service and take the node's name. Once an "assign_power" element joins, the
 * node also exposes one editable property, an element of the circuit chosen in a combo box.
 */
#include "csubcircuitinternalnode.h"

#include "csubcircuit.h"
#include "csubcircuithostservices.h"
#include "elementcasts_p.h"

#include "icircuit.h"
#include "icircuitelementnode.h"
#include "ielementdesc.h"
#include "inameservice.h"

#include <QComboBox>
#include <QHash>
#include <QList>
#include <QMetaMethod>

#include <algorithm>

class CSubCircuitInternalNodePrivate
{
public:
    ICircuit *circuit = nullptr;
    QList<ICircuitElementNode *> elementNodes;
    QString nodeType;
    QString nodeName;
    // Set only while the node writes terminal names, so the echoes those writes raise are ignored.
    bool renaming = false; // blocks re-entry through the elements' nodeNameChanged
    int bendDistance = 30;
    bool assignPower = false;
    ICircuitElement *powerElement = nullptr;
    // Kept apart from powerElement because disconnecting and the destroyed signal work on the
    // QObject.
    QObject *powerObject = nullptr; // watched for destruction
};

namespace {

// Linear search; the first property whose name equals the terminal name wins. Returns -1 for null
// properties or no match.
int terminalPropertyIndex(IEditableProperties *props, const QString &terminalName)
{
    if (!props)
        return -1;
    const int count = props->propertyCount();
    for (int i = 0; i < count; ++i) {
        if (props->propertyName(i) == terminalName)
            return i;
    }
    return -1;
}

// What a node calls and hears on an element, looked up once per element type:
// by name on every terminal joined, the look-ups cost more than the joining.
struct ElementMethods
{
    QByteArray className; // a type of a plug-in loaded later may take the address
    QMetaMethod connectionNotify;
    QMetaMethod nodeNameChanged;
};

// The cache is keyed by metaObject address and never emptied. A stored entry is rebuilt when the
// class name there differs. A method the class lacks stays an invalid QMetaMethod, and callers
// test that before using it.
const ElementMethods &elementMethods(const QMetaObject *meta)
{
    static QHash<const QMetaObject *, ElementMethods> known;
    auto it = known.find(meta);
    if (it == known.end() || it->className != meta->className()) {
        ElementMethods methods;
        methods.className = meta->className();
        const int notify = meta->indexOfMethod("connectionNotify(ICircuitNode*)");
        if (notify >= 0)
            methods.connectionNotify = meta->method(notify);
        const int changed = meta->indexOfSignal("nodeNameChanged(ICircuitElementNode*,QString)");
        if (changed >= 0)
            methods.nodeNameChanged = meta->method(changed);
        it = known.insert(meta, methods);
    }
    return it.value();
}

} // namespace

CSubCircuitInternalNode::CSubCircuitInternalNode(QObject *parent)
    : QObject(parent), d(new CSubCircuitInternalNodePrivate)
{
}

CSubCircuitInternalNode::~CSubCircuitInternalNode()
{
    delete d;
}

QObject *CSubCircuitInternalNode::containerObject()
{
    return this;
}

void CSubCircuitInternalNode::setCircuit(ICircuit *circuit)
{
    d->circuit = circuit;
}

void CSubCircuitInternalNode::connectElementNode(ICircuitElementNode *node)
{
    // A null terminal, or one already joined, is ignored, so joining twice sends no second
    // notification.
    if (!node || d->elementNodes.contains(node))
        return;

    d->elementNodes.append(node);
    ICircuitElement *element = node->element();
    IEditableProperties *props = ElementCasts::editableProperties(element);

    // Only turned on, never off in this file, and announced once so the editor rereads the
    // property list.
    if (!d->assignPower && element && element->elementDesc()
        && element->elementDesc()->elementName() == QLatin1String("assign_power")) {
        d->assignPower = true;
        emit propertyConfigurationChanged();
    }

    const int index = terminalPropertyIndex(props, node->nodeName());
    // When the first terminal has no property matching its name, the node's name and type stay
    // empty.
    if (d->elementNodes.count() == 1) {
        if (index >= 0) {
            d->nodeName = props->propertyValue(index).toString();
            d->nodeType = node->nodeDescription();
        }
    } else if (index >= 0) {
        if (INameService *names = CSubCircuitHostServices::cachedNameService())
            names->releaseName(props->propertyValue(index).toString());
        props->setPropertyValue(index, d->nodeName);
    }

    QObject *object = element ? element->containerObject() : nullptr;
    const ElementMethods *methods = object ? &elementMethods(object->metaObject()) : nullptr;
    // Tells the element which node its terminal joined, only when the element declares
    // connectionNotify.
    if (methods && methods->connectionNotify.isValid())
        methods->connectionNotify.invoke(object, Qt::DirectConnection, Q_ARG(ICircuitNode *, this));

    emit nodeChanged();
    emit elementNodeAdded(node);

    // A nested element is connected directly: connecting by meta method
    // checks the signature every time, thousands of times in a hierarchy.
    if (auto *nested = qobject_cast<CSubCircuit *>(object)) {
        connect(nested, &CSubCircuit::nodeNameChanged, this, &CSubCircuitInternalNode::on_nodeNameChanged,
                Qt::UniqueConnection);
    } else if (methods && methods->nodeNameChanged.isValid()) {
        // Looked up once and shared by every node.
        static const QMetaMethod slot = staticMetaObject.method(
            staticMetaObject.indexOfSlot("on_nodeNameChanged(ICircuitElementNode*,QString)"));
        // UniqueConnection keeps an element with several terminals on this node from being
        // connected more than once.
        connect(object, methods->nodeNameChanged, this, slot, Qt::UniqueConnection);
    }
}

void CSubCircuitInternalNode::setBendDistance(int distance)
{
    d->bendDistance = distance;
    emit nodeChanged();
}

// Removes every terminal of the element and all of its connections to this node, including the
// destroyed watch when it is the power element. It emits nothing.
void CSubCircuitInternalNode::forgetElement(ICircuitElement *element)
{
    if (!element)
        return;
    d->elementNodes.erase(std::remove_if(d->elementNodes.begin(), d->elementNodes.end(),
                                         [element](ICircuitElementNode *node) {
                                             return node->element() == element;
                                         }),
                          d->elementNodes.end());
    if (QObject *object = element->containerObject())
        disconnect(object, nullptr, this, nullptr);
    if (element == d->powerElement) {
        d->powerElement = nullptr;
        d->powerObject = nullptr;
    }
}

// Keeps the node's name, type and assignPower; only the terminals, connections and power choice
// go. No signals are emitted.
void CSubCircuitInternalNode::releaseElements()
{
    for (ICircuitElementNode *node : std::as_const(d->elementNodes)) {
        ICircuitElement *element = node->element();
        if (QObject *object = element ? element->containerObject() : nullptr)
            disconnect(object, nullptr, this, nullptr);
    }
    if (d->powerObject)
        disconnect(d->powerObject, nullptr, this, nullptr);
    d->elementNodes.clear();
    d->powerElement = nullptr;
    d->powerObject = nullptr;
}

void CSubCircuitInternalNode::replaceElementNode(ICircuitElementNode *node, ICircuitElementNode *replacement)
{
    // A null node re-joins replacement at the end, unless it is already joined.
    if (!node) {
        if (replacement && !d->elementNodes.contains(replacement)) {
            d->elementNodes.append(replacement);
            emit elementNodeAdded(replacement);
            emit nodeChanged();
        }
        return;
    }
    const int index = d->elementNodes.indexOf(node);
    // A terminal not joined here, or a replacement equal to it, changes nothing.
    if (index < 0 || node == replacement)
        return;
    // The replacement takes the old slot, so terminal order is kept. A null or already joined
    // replacement just removes the old terminal.
    if (replacement && !d->elementNodes.contains(replacement)) {
        d->elementNodes[index] = replacement;
        emit elementNodeRemoved(node);
        emit elementNodeAdded(replacement);
    } else {
        d->elementNodes.removeAt(index);
        emit elementNodeRemoved(node);
    }
    emit nodeChanged();
}

int CSubCircuitInternalNode::elementNodeIndex(ICircuitElementNode *node) const
{
    return d->elementNodes.indexOf(node);
}

bool CSubCircuitInternalNode::isConnecting() const
{
    // A net counts as connecting only inside a circuit and with at least two terminals.
    return d->circuit && d->elementNodes.count() >= 2;
}

ICircuit *CSubCircuitInternalNode::circuit() const
{
    return d->circuit;
}

int CSubCircuitInternalNode::elementNodeCount() const
{
    return d->elementNodes.count();
}

ICircuitElementNode *CSubCircuitInternalNode::elementNode(int index) const
{
    // Gives null for an index out of range.
    return d->elementNodes.value(index, nullptr);
}

// The node must not be null. An element without a property named after the terminal is left
// unchanged.
void CSubCircuitInternalNode::writeTerminalName(ICircuitElementNode *node, const QString &name)
{
    IEditableProperties *props = ElementCasts::editableProperties(node->element());
    const int index = terminalPropertyIndex(props, node->nodeName());
    if (index >= 0)
        props->setPropertyValue(index, name);
}

void CSubCircuitInternalNode::setNodeName(const QString &name)
{
    if (name == d->nodeName)
        return;
    // The flag spans all the writes so each element's echo is dropped, and the name is stored only
    // after every terminal holds it.
    d->renaming = true;
    for (ICircuitElementNode *node : std::as_const(d->elementNodes))
        writeTerminalName(node, name);
    d->nodeName = name;
    emit nodeChanged();
    d->renaming = false;
}

QString CSubCircuitInternalNode::nodeName() const
{
    return d->nodeName;
}

int CSubCircuitInternalNode::bendDistance() const
{
    return d->bendDistance;
}

QString CSubCircuitInternalNode::nodeType() const
{
    return d->nodeType;
}

// Ignores its own echoes and terminals from other nodes, then copies the name to every other
// joined terminal.
void CSubCircuitInternalNode::on_nodeNameChanged(ICircuitElementNode *node, const QString &nodeName)
{
    if (d->renaming || !d->elementNodes.contains(node))
        return;
    d->renaming = true;
    for (ICircuitElementNode *other : std::as_const(d->elementNodes)) {
        if (other != node)
            writeTerminalName(other, nodeName);
    }
    d->nodeName = nodeName;
    emit nodeChanged();
    d->renaming = false;
}

void CSubCircuitInternalNode::on_eelement_destroyed(QObject *obj)
{
    if (obj && obj == d->powerObject) {
        d->powerObject = nullptr;
        d->powerElement = nullptr;
    }
}

// The index is ignored throughout, since there is at most one property.
int CSubCircuitInternalNode::propertyCount() const
{
    return d->assignPower ? 1 : 0;
}

QString CSubCircuitInternalNode::propertyName(int) const
{
    return d->assignPower ? QStringLiteral("ECE_Element") : QString();
}

QString CSubCircuitInternalNode::propertyGroup(int) const
{
    return d->assignPower ? QStringLiteral("Assign Power") : QString();
}

QVariant CSubCircuitInternalNode::propertyValue(int) const
{
    if (!d->assignPower)
        return QVariant();
    return QVariant::fromValue<ICircuitElement *>(d->powerElement);
}

void CSubCircuitInternalNode::setPropertyValue(int, const QVariant &value)
{
    if (!d->assignPower)
        return;
    // A value that is not an element clears the choice. The new element's destruction is watched
    // so the node never keeps a dangling pointer.
    ICircuitElement *element = value.canConvert<ICircuitElement *>() ? value.value<ICircuitElement *>() : nullptr;
    if (element == d->powerElement)
        return;
    if (d->powerObject)
        disconnect(d->powerObject, nullptr, this, nullptr);
    d->powerElement = element;
    d->powerObject = element ? element->containerObject() : nullptr;
    if (d->powerObject)
        connect(d->powerObject, &QObject::destroyed, this, &CSubCircuitInternalNode::on_eelement_destroyed);
}

bool CSubCircuitInternalNode::hasEditor(int) const
{
    return d->assignPower;
}

QWidget *CSubCircuitInternalNode::createEditor(int)
{
    if (!d->assignPower)
        return nullptr;
    // The combo has no parent. It lists the circuit's elements whose description reports kind 0,
    // each with its pointer as item data.
    auto *combo = new QComboBox;
    if (d->circuit) {
        const int count = d->circuit->elementCount();
        for (int i = 0; i < count; ++i) {
            ICircuitElement *element = d->circuit->element(i);
            if (element && element->elementDesc() && element->elementDesc()->elementKind() == 0)
                combo->addItem(element->elementName(), QVariant::fromValue<ICircuitElement *>(element));
        }
    }
    return combo;
}

void CSubCircuitInternalNode::setEditorValue(int, QWidget *editor, const QVariant &value)
{
    if (!d->assignPower)
        return;
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    ICircuitElement *wanted = value.value<ICircuitElement *>();
    // When no item holds the wanted element, the current selection is left as it was.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i, Qt::UserRole).value<ICircuitElement *>() == wanted) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

QVariant CSubCircuitInternalNode::editorValue(int, QWidget *editor) const
{
    if (!d->assignPower)
        return QVariant();
    auto *combo = qobject_cast<QComboBox *>(editor);
    // No selection yields an empty value.
    if (!combo || combo->currentIndex() < 0)
        return QVariant();
    return combo->itemData(combo->currentIndex(), Qt::UserRole);
}

bool CSubCircuitInternalNode::connectEditor(int, QWidget *editor, QObject *receiver, const char *member)
{
    if (!d->assignPower)
        return false;
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !receiver || !member)
        return false;
    // The receiver's slot comes as signature text from the property editor.
    return connect(combo, SIGNAL(currentIndexChanged(int)), receiver, member);
}

QString CSubCircuitInternalNode::propertyValueString(int) const
{
    // Empty when no power element is chosen.
    if (!d->assignPower || !d->powerElement)
        return QString();
    return d->powerElement->elementName();
}

QVariant CSubCircuitInternalNode::propertyValueFromString(int, const QString &text) const
{
    if (!d->assignPower || !d->circuit)
        return QVariant();
    // The first element with that name wins; an unknown name gives an empty value.
    const int count = d->circuit->elementCount();
    for (int i = 0; i < count; ++i) {
        ICircuitElement *element = d->circuit->element(i);
        if (element && element->elementName() == text)
            return QVariant::fromValue<ICircuitElement *>(element);
    }
    return QVariant();
}
