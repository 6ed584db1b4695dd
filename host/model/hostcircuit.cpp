#include "hostcircuit.h"

#include "hostelement.h"
#include "hostelementfactory.h"
#include "hostelementplacement.h"
#include "hostelementtype.h"
#include "hostnameservice.h"
#include "hostnode.h"
#include "hostoutputvariable.h"

#include <icircuitelement.h>
#include <icircuitelementex.h>
#include <icircuitelementnode.h>
#include <icircuitowner.h>
#include <ieditableproperties.h>
#include <ielementdesc.h>
#include <inameservice.h>

#include <QHash>
#include <QSet>
#include <QMetaMethod>

#include <utility>

namespace {

const QString nodesGroup = QStringLiteral("Nodes");
const int fewProperties = 16; // searched rather than indexed
const int subCircuitKind = 5; // what a sub-circuit's description answers
const char nodeNameChangedSignature[] = "nodeNameChanged(ICircuitElementNode*,QString)";

struct GlobalVariable
{
    QString name;
    QVariant value;
    bool flagged = false;
    bool isString = false;
};

// Lists are searched from the front: clearing takes what is first.
template<typename T>
void removeOne(QList<T> &list, const T &value)
{
    const qsizetype i = list.indexOf(value);
    if (i >= 0)
        list.removeAt(i);
}

// What a circuit holds; the project sets whole contents aside.
struct Contents
{
    QList<ICircuitElement *> elements;
    QList<ICircuitNode *> nodes;
    QHash<QObject *, ICircuitElement *> elementOf; // container object -> element
    QHash<QObject *, QString> captionOf; // the caption registered for it
    QHash<ICircuitElementNode *, HostNode *> nodeOf;
    QHash<ICircuitElementNode *, QObject *> terminalOwner; // terminal -> element object
    QHash<QObject *, QList<ICircuitElementNode *>> terminalsOfObject; // and back
    // Where each element's "Nodes" properties are, by terminal name.
    QHash<QObject *, QHash<QString, int>> nodesProperties;
    // The circuit's own nodes by name: the first made of each name, and how
    // many hold it.
    QHash<QString, HostNode *> nodeByName;
    QHash<QString, int> nodeNameCount;
    QList<GlobalVariable> globals;
    QList<HostOutputVariable *> outputs; // owned
};

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    return object ? static_cast<IEditableProperties *>(
               object->qt_metacast("com.tarnwick.IEditableProperties/1.0"))
                  : nullptr;
}

// The first "Nodes" property of each name.
QHash<QString, int> nodesPropertyIndexes(IEditableProperties *props)
{
    QHash<QString, int> indexes;
    for (int i = props->propertyCount() - 1; i >= 0; --i) {
        if (props->propertyGroup(i) == nodesGroup)
            indexes.insert(props->propertyName(i), i);
    }
    return indexes;
}

QList<ICircuitElementNode *> terminalsOf(ICircuitElement *element)
{
    QList<ICircuitElementNode *> terminals;
    for (const QString &name : element->elementNodeNames()) {
        if (ICircuitElementNode *t = element->elementNode(name))
            terminals.append(t);
    }
    return terminals;
}

// Elements that want to know about their connections have these slots.
void notify(ICircuitElementNode *terminal, const char *method, const char *signature, ICircuitNode *node)
{
    ICircuitElement *element = terminal ? terminal->element() : nullptr;
    QObject *object = element ? element->containerObject() : nullptr;
    // The host's own elements, the many, have neither slot: no look-up by name.
    if (object && !qobject_cast<HostElement *>(object) && object->metaObject()->indexOfMethod(signature) >= 0)
        QMetaObject::invokeMethod(object, method, Qt::DirectConnection, Q_ARG(ICircuitNode *, node));
}

} // namespace

class HostCircuitPrivate
{
public:
    explicit HostCircuitPrivate(HostCircuit *q)
        : q(q)
    {
    }

    HostCircuit *q;
    HostElementFactory *factory = nullptr;
    INameService *names = nullptr;
    ICircuitOwner *owner = nullptr;
    Contents *current = new Contents;
    QList<Contents *> setAside; // oldest first
    int writing = 0; // > 0 while the circuit writes a "Nodes" property itself
    int reading = 0; // > 0 while a project is read into it
    // The lowest number that may be free for each designator: names are
    // numbered from 1 and never repeat one in use, whoever holds it (an
    // element, a node); a name given up is offered again first.
    QHash<QString, quint64> nextNumber;

    // A caption given up: its number is free again when it is a designator's.
    void released(const QString &caption)
    {
        qsizetype digits = caption.size();
        while (digits > 0 && caption.at(digits - 1).isDigit())
            --digits;
        if (digits == 0 || digits == caption.size())
            return;
        const auto it = nextNumber.find(caption.left(digits));
        bool ok = false;
        const quint64 number = caption.mid(digits).toULongLong(&ok);
        if (it != nextNumber.end() && ok && number >= 1 && number < it.value())
            it.value() = number;
    }

    // A new element's name by its kind, as circuit GUIs name parts: R1, C2,
    // X1 for a sub-circuit, U1 for a type that names no designator.
    QString newDesignator(ICircuitElement *element)
    {
        IElementDesc *desc = element->elementDesc();
        // The type's own counter moves on as when parts were named after
        // their type: names inside sub-circuits are drawn from it, and stay
        // as they were (an entry's saved inner names were chosen by it).
        QString typeBase = desc ? desc->elementTypeName() : QStringLiteral("element");
        typeBase.replace(QLatin1Char('.'), QLatin1Char('_'));
        names->uniqueName(typeBase + QLatin1Char('$'));
        QString base;
        if (auto *type = dynamic_cast<HostElementType *>(desc))
            base = type->designator();
        if (base.isEmpty())
            base = desc && desc->elementKind() == subCircuitKind ? QStringLiteral("X") : QStringLiteral("U");
        quint64 &next = nextNumber[base];
        if (next == 0)
            next = 1;
        QString name = base + QString::number(next++);
        while (names->isNameRegistered(name))
            name = base + QString::number(next++);
        return name;
    }

    bool ownsNode(ICircuitNode *node) const
    {
        auto *hostNode = qobject_cast<HostNode *>(node ? node->containerObject() : nullptr);
        return hostNode && hostNode->circuit() == q;
    }
    HostNode *findOwnNode(const QString &name) const
    {
        return current->nodeByName.value(name, nullptr);
    }
    void nameNode(Contents *c, HostNode *node)
    {
        if (++c->nodeNameCount[node->nodeName()] == 1)
            c->nodeByName.insert(node->nodeName(), node);
    }
    // Before the node leaves c or gives up its name.
    void unnameNode(Contents *c, HostNode *node)
    {
        const QString name = node->nodeName();
        const auto count = c->nodeNameCount.find(name);
        if (count == c->nodeNameCount.end())
            return;
        if (--count.value() == 0) {
            c->nodeNameCount.erase(count);
            c->nodeByName.remove(name);
            return;
        }
        if (c->nodeByName.value(name) != node)
            return;
        // Another node of the same name comes first now.
        for (ICircuitNode *n : std::as_const(c->nodes)) {
            if (n != node && n->nodeName() == name && ownsNode(n)) {
                c->nodeByName.insert(name, static_cast<HostNode *>(n->containerObject()));
                return;
            }
        }
    }
    bool holdsElement(ICircuitElement *element) const
    {
        QObject *object = element ? element->containerObject() : nullptr;
        return object && current->elementOf.value(object) == element;
    }
    bool holdsTerminal(ICircuitElementNode *t) const
    {
        return t && current->terminalOwner.contains(t);
    }

    // A node name is registered only when it was free, and released only by
    // the node that registered it: a user may name a node like a caption.
    QSet<HostNode *> nameOwners;
    void claimName(HostNode *node, const QString &name)
    {
        // Ours offers a name held for a net inside an element back first.
        auto *service = names ? qobject_cast<HostNameService *>(names->containerObject()) : nullptr;
        if (service) {
            if (service->claimName(name))
                nameOwners.insert(node);
            return;
        }
        if (names && !names->isNameRegistered(name)) {
            names->registerName(name);
            nameOwners.insert(node);
        }
    }
    void releaseName(HostNode *node)
    {
        if (nameOwners.remove(node) && names)
            names->releaseName(node->nodeName());
    }

    HostNode *newNode(const QString &name);
    void dropNode(HostNode *node);
    void writeTerminalName(ICircuitElementNode *t, const QString &name);
    void attach(ICircuitElementNode *t, HostNode *node, bool writeName = true);
    void detach(ICircuitElementNode *t, bool clearName);
    void merge(HostNode *from, HostNode *into);
    void forgetObject(QObject *object);
    void removeOutputsOf(ICircuitElement *element);
    void emitAll(Contents *contents, bool added);
    bool removalsHeard() const;
    void dropHostElementsUnheard();
    void followTerminals(Contents *c, QObject *object, ICircuitElement *element);
    void elementChanged(QObject *object);
    void propertyConfigurationChanged(QObject *object);
};

HostNode *HostCircuitPrivate::newNode(const QString &name)
{
    auto *node = new HostNode(q, name);
    claimName(node, name);
    current->nodes.append(node);
    nameNode(current, node);
    emit q->nodeAdded(node);
    return node;
}

// The node is empty or its terminals have gone: it leaves and is deleted.
void HostCircuitPrivate::dropNode(HostNode *node)
{
    unnameNode(current, node);
    removeOne(current->nodes, static_cast<ICircuitNode *>(node));
    releaseName(node);
    emit q->nodeRemoved(node);
    delete node;
}

void HostCircuitPrivate::writeTerminalName(ICircuitElementNode *t, const QString &name)
{
    IEditableProperties *props = propertiesOf(t->element());
    if (!props)
        return;
    // Elements with many terminals would be searched once per terminal; the
    // index is checked before use, as properties may have moved since. A
    // few properties are searched: an index per element of a large circuit
    // cost more memory than the element itself.
    const QString terminalName = t->nodeName();
    const int count = props->propertyCount();
    int index = -1;
    if (count <= fewProperties) {
        for (int i = 0; i < count && index < 0; ++i) {
            if (props->propertyGroup(i) == nodesGroup && props->propertyName(i) == terminalName)
                index = i;
        }
    } else {
        QHash<QString, int> &known = current->nodesProperties[t->element()->containerObject()];
        index = known.value(terminalName, -1);
        const auto valid = [&] {
            return index >= 0 && index < count && props->propertyGroup(index) == nodesGroup
                && props->propertyName(index) == terminalName;
        };
        if (!valid()) {
            known = nodesPropertyIndexes(props);
            index = known.value(terminalName, -1);
        }
    }
    if (index < 0 || props->propertyValue(index).toString() == name)
        return;
    ++writing;
    props->setPropertyValue(index, name);
    --writing;
}

void HostCircuitPrivate::attach(ICircuitElementNode *t, HostNode *node, bool writeName)
{
    HostNode *old = current->nodeOf.value(t);
    if (old == node)
        return;
    if (old)
        detach(t, false);
    node->attach(t);
    current->nodeOf.insert(t, node);
    if (writeName)
        writeTerminalName(t, node->nodeName());
    notify(t, "connectionNotify", "connectionNotify(ICircuitNode*)", node);
    emit node->elementNodeAdded(t);
    emit node->nodeChanged();
}

void HostCircuitPrivate::detach(ICircuitElementNode *t, bool clearName)
{
    HostNode *node = current->nodeOf.take(t);
    if (!node)
        return;
    node->detach(t);
    if (clearName)
        writeTerminalName(t, QString());
    notify(t, "disconnectionNotify", "disconnectionNotify(ICircuitNode*)", node);
    emit node->elementNodeRemoved(t);
    // A node left empty goes at once: its removal is its last notice (a
    // canvas would otherwise lay out every node of an element being removed
    // just before dropping it).
    if (node->elementNodeCount() == 0)
        dropNode(node);
    else
        emit node->nodeChanged();
}

void HostCircuitPrivate::merge(HostNode *from, HostNode *into)
{
    if (from == into)
        return;
    const QList<ICircuitElementNode *> moving = from->elementNodes();
    if (moving.isEmpty()) {
        dropNode(from);
        return;
    }
    // The last move empties from, which then drops it.
    for (ICircuitElementNode *t : moving)
        attach(t, into);
}

// An element object was deleted behind the circuit's back (for instance with
// its QObject parent): forget it without touching it.
void HostCircuitPrivate::forgetObject(QObject *object)
{
    QList<Contents *> all = setAside;
    all.append(current);
    for (Contents *c : std::as_const(all)) {
        ICircuitElement *element = c->elementOf.take(object);
        if (!element)
            continue;
        removeOne(c->elements, element);
        // A set-aside element's caption is not registered (see setAside).
        if (names && c == current)
            names->releaseName(c->captionOf.value(object));
        c->captionOf.remove(object);
        const QList<ICircuitElementNode *> terminals = c->terminalsOfObject.take(object);
        for (ICircuitElementNode *t : terminals) {
            if (c->terminalOwner.value(t) != object)
                continue;
            if (HostNode *node = c->nodeOf.take(t)) {
                node->detach(t);
                if (node->elementNodeCount() == 0 && c == current) {
                    dropNode(node);
                } else if (node->elementNodeCount() == 0) {
                    unnameNode(c, node);
                    removeOne(c->nodes, static_cast<ICircuitNode *>(node));
                    releaseName(node);
                    delete node;
                }
            }
            c->terminalOwner.remove(t);
        }
        c->nodesProperties.remove(object);
        for (int i = c->outputs.size() - 1; i >= 0; --i) {
            HostOutputVariable *var = c->outputs.at(i);
            if (var->element() == element) {
                c->outputs.removeAt(i);
                if (c == current)
                    emit q->outputVariableRemoved(var);
                delete var;
            }
        }
        if (c == current)
            emit q->elementRemoved(element);
    }
}

void HostCircuitPrivate::removeOutputsOf(ICircuitElement *element)
{
    for (int i = current->outputs.size() - 1; i >= 0; --i) {
        HostOutputVariable *var = current->outputs.at(i);
        if (var->element() == element) {
            current->outputs.removeAt(i);
            emit q->outputVariableRemoved(var);
            delete var;
        }
    }
}

// Whether anyone listens to what clear() takes out one by one: the
// circuit's removal signals, a node's own.
bool HostCircuitPrivate::removalsHeard() const
{
    static const QMetaMethod circuitSignals[] = {
        QMetaMethod::fromSignal(&HostCircuit::elementRemoved), QMetaMethod::fromSignal(&HostCircuit::nodeRemoved),
        QMetaMethod::fromSignal(&HostCircuit::outputVariableRemoved),
        QMetaMethod::fromSignal(&HostCircuit::globalVariableRemoved)};
    static const QMetaMethod nodeSignals[] = {
        QMetaMethod::fromSignal(&HostNode::nodeChanged), QMetaMethod::fromSignal(&HostNode::elementNodeAdded),
        QMetaMethod::fromSignal(&HostNode::elementNodeRemoved), QMetaMethod::fromSignal(&HostNode::drawingChanged)};
    for (const QMetaMethod &m : circuitSignals) {
        if (q->isSignalConnected(m))
            return true;
    }
    for (ICircuitNode *n : std::as_const(current->nodes)) {
        if (!ownsNode(n))
            continue;
        auto *node = static_cast<HostNode *>(n->containerObject());
        for (const QMetaMethod &m : nodeSignals) {
            if (node->isSignalConnected(m))
                return true;
        }
    }
    return false;
}

// The host's own elements and every node of the circuit go at once, when
// nobody listens: taking each terminal off its node, node by node, only
// kept up records that go with them. Other elements, which may want to
// hear of their connections going, are removed one by one first; the owner
// hears of every element before it goes, as removeElement tells it.
void HostCircuitPrivate::dropHostElementsUnheard()
{
    const QList<ICircuitElement *> all = current->elements;
    for (ICircuitElement *element : all) {
        if (!qobject_cast<HostElement *>(element->containerObject()))
            q->removeElement(element);
    }
    if (owner) {
        const QList<ICircuitElement *> leaving = current->elements;
        for (ICircuitElement *element : leaving) {
            if (holdsElement(element))
                owner->elementAboutToBeRemoved(element);
        }
    }
    const QList<ICircuitElement *> hostElements = std::exchange(current->elements, {});
    const QList<ICircuitNode *> nodes = std::exchange(current->nodes, {});
    // Before the elements: a node holds their terminals.
    for (ICircuitNode *n : nodes) {
        if (!ownsNode(n))
            continue;
        auto *node = static_cast<HostNode *>(n->containerObject());
        releaseName(node);
        delete node;
    }
    current->nodeOf.clear();
    current->nodeByName.clear();
    current->nodeNameCount.clear();
    for (HostOutputVariable *var : std::exchange(current->outputs, {}))
        delete var;
    for (ICircuitElement *element : hostElements) {
        QObject *object = element->containerObject();
        if (names)
            names->releaseName(current->captionOf.value(object));
        current->elementOf.remove(object);
        q->disconnect(object, nullptr, q, nullptr);
        if (factory)
            factory->destroyElement(element);
        else
            delete object;
    }
    current->captionOf.clear();
    current->terminalOwner.clear();
    current->terminalsOfObject.clear();
    current->nodesProperties.clear();
}

void HostCircuitPrivate::emitAll(Contents *contents, bool added)
{
    for (ICircuitElement *e : std::as_const(contents->elements))
        added ? emit q->elementAdded(e) : emit q->elementRemoved(e);
    for (ICircuitNode *n : std::as_const(contents->nodes))
        added ? emit q->nodeAdded(n) : emit q->nodeRemoved(n);
    for (const GlobalVariable &g : std::as_const(contents->globals))
        added ? emit q->globalVariableAdded(g.name) : emit q->globalVariableRemoved(g.name);
    for (HostOutputVariable *v : std::as_const(contents->outputs))
        added ? emit q->outputVariableAdded(v) : emit q->outputVariableRemoved(v);
}

HostCircuit::HostCircuit(HostElementFactory *factory, INameService *names, QObject *parent)
    : QObject(parent)
    , d(new HostCircuitPrivate(this))
{
    d->factory = factory;
    d->names = names;
}

HostCircuit::~HostCircuit()
{
    clear();
    while (bringBack()) {
    }
    clear();
    delete d->current;
    delete d;
}

void HostCircuit::setCircuitOwner(ICircuitOwner *owner)
{
    d->owner = owner;
}

ICircuitOwner *HostCircuit::circuitOwner() const
{
    return d->owner;
}

void HostCircuit::addElement(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    if (!object || d->current->elementOf.contains(object))
        return;

    QString caption = element->caption();
    if (d->names) {
        caption = d->newDesignator(element);
        d->names->registerName(caption);
    }
    element->setCaption(caption);

    d->current->elements.append(element);
    d->current->elementOf.insert(object, element);
    d->current->captionOf.insert(object, caption);
    const QList<ICircuitElementNode *> terminals = terminalsOf(element);
    for (ICircuitElementNode *t : terminals)
        d->current->terminalOwner.insert(t, object);
    d->current->terminalsOfObject.insert(object, terminals);

    if (auto *ex = static_cast<ICircuitElementEx *>(object->qt_metacast("com.tarnwick.ICircuitElementEx/1.0")))
        ex->setCircuit(this);
    // The host's own elements, the many, are connected without looking
    // signals up by name, and say who they are: finding the sender walks
    // every connection into the circuit, one per element.
    auto *host = qobject_cast<HostElement *>(object);
    if (host) {
        connect(host, &HostElement::nodeNameChanged, this, &HostCircuit::onNodeNameChanged);
    } else if (object->metaObject()->indexOfSignal(nodeNameChangedSignature) >= 0) {
        connect(object, SIGNAL(nodeNameChanged(ICircuitElementNode*,QString)), this,
                SLOT(onNodeNameChanged(ICircuitElementNode*,QString)));
    }
    if (host) {
        connect(host, &HostElement::elementChanged, this, [this, object] { d->elementChanged(object); });
        connect(host, &HostElement::propertyConfigurationChanged, this,
                [this, object] { d->propertyConfigurationChanged(object); });
    } else {
        if (object->metaObject()->indexOfSignal("elementChanged()") >= 0)
            connect(object, SIGNAL(elementChanged()), this, SLOT(onElementChanged()));
        if (object->metaObject()->indexOfSignal("propertyConfigurationChanged()") >= 0)
            connect(object, SIGNAL(propertyConfigurationChanged()), this, SLOT(onPropertyConfigurationChanged()));
    }
    connect(object, &QObject::destroyed, this, [this](QObject *gone) { d->forgetObject(gone); });

    emit elementAdded(element);
    if (d->owner)
        d->owner->elementAdded(element);
}

void HostCircuit::removeElement(ICircuitElement *element)
{
    if (!d->holdsElement(element))
        return;
    if (d->owner)
        d->owner->elementAboutToBeRemoved(element);
    if (!d->holdsElement(element))
        return; // the owner took it out itself

    QObject *object = element->containerObject();
    const QList<ICircuitElementNode *> terminals = d->current->terminalsOfObject.take(object);
    for (ICircuitElementNode *t : terminals) {
        if (d->current->terminalOwner.value(t) != object)
            continue;
        d->detach(t, false);
        d->current->terminalOwner.remove(t);
    }
    d->current->nodesProperties.remove(object);
    d->removeOutputsOf(element);
    removeOne(d->current->elements, element);
    d->current->elementOf.remove(object);
    if (d->names) {
        d->names->releaseName(d->current->captionOf.value(object));
        d->released(d->current->captionOf.value(object));
    }
    d->current->captionOf.remove(object);
    disconnect(object, nullptr, this, nullptr);
    if (auto *ex = static_cast<ICircuitElementEx *>(object->qt_metacast("com.tarnwick.ICircuitElementEx/1.0")))
        ex->setCircuit(nullptr);
    emit elementRemoved(element);

    if (d->factory)
        d->factory->destroyElement(element);
    else
        delete object;
}

int HostCircuit::elementCount() const
{
    return d->current->elements.size();
}

ICircuitElement *HostCircuit::element(int index) const
{
    return index >= 0 && index < d->current->elements.size() ? d->current->elements.at(index) : nullptr;
}

void HostCircuit::addNode(ICircuitNode *node)
{
    if (!node || d->current->nodes.contains(node))
        return;
    d->current->nodes.append(node);
    emit nodeAdded(node);
}

void HostCircuit::removeNode(ICircuitNode *node)
{
    if (!node || !d->current->nodes.contains(node))
        return;
    if (!d->ownsNode(node)) {
        removeOne(d->current->nodes, node);
        emit nodeRemoved(node);
        return;
    }
    auto *hostNode = static_cast<HostNode *>(node->containerObject());
    const QList<ICircuitElementNode *> terminals = hostNode->elementNodes();
    if (terminals.isEmpty()) {
        d->dropNode(hostNode);
        return;
    }
    // Letting go of the last terminal drops and deletes the node.
    for (ICircuitElementNode *t : terminals)
        d->detach(t, true);
}

int HostCircuit::nodeCount() const
{
    return d->current->nodes.size();
}

ICircuitNode *HostCircuit::node(int index) const
{
    return index >= 0 && index < d->current->nodes.size() ? d->current->nodes.at(index) : nullptr;
}

QList<ICircuitNode *> HostCircuit::findNodes(const QString &name)
{
    QList<ICircuitNode *> found;
    if (name.isEmpty())
        return found;
    for (ICircuitNode *n : std::as_const(d->current->nodes)) {
        if (n->nodeName() == name)
            found.append(n);
    }
    return found;
}

void HostCircuit::clear()
{
    emit aboutToClear();
    // Names in use are skipped when numbering: an empty circuit counts from 1 again.
    d->nextNumber.clear();
    if (!d->removalsHeard())
        d->dropHostElementsUnheard();
    while (!d->current->elements.isEmpty()) {
        const int before = d->current->elements.size();
        removeElement(d->current->elements.constFirst());
        if (d->current->elements.size() >= before) // an owner that refuses cannot stall the loop
            d->current->elements.removeFirst();
    }
    while (!d->current->nodes.isEmpty())
        removeNode(d->current->nodes.constFirst());
    while (!d->current->globals.isEmpty())
        removeGlobalVariable(d->current->globals.constFirst().name);
    while (!d->current->outputs.isEmpty()) {
        HostOutputVariable *var = d->current->outputs.takeFirst();
        emit outputVariableRemoved(var);
        delete var;
    }
}

void HostCircuit::addGlobalVariable(const QString &name, const QVariant &value, bool typeFlag)
{
    if (name.isEmpty())
        return;
    for (GlobalVariable &g : d->current->globals) {
        if (g.name == name) { // one variable per name: a second add sets it anew
            g = {name, value, typeFlag, false};
            return;
        }
    }
    d->current->globals.append({name, value, typeFlag, false});
    emit globalVariableAdded(name);
}

void HostCircuit::removeGlobalVariable(const QString &name)
{
    for (int i = 0; i < d->current->globals.size(); ++i) {
        if (d->current->globals.at(i).name == name) {
            d->current->globals.removeAt(i);
            emit globalVariableRemoved(name);
            return;
        }
    }
}

void HostCircuit::setGlobalVariableValue(const QString &name, const QString &value)
{
    for (GlobalVariable &g : d->current->globals) {
        if (g.name == name) {
            g.value = value;
            return;
        }
    }
}

QVariant HostCircuit::globalVariableValue(int index) const
{
    return index >= 0 && index < d->current->globals.size() ? d->current->globals.at(index).value : QVariant();
}

QVariant HostCircuit::globalVariableValueByName(const QString &name) const
{
    for (const GlobalVariable &g : std::as_const(d->current->globals)) {
        if (g.name == name)
            return g.value;
    }
    return {};
}

int HostCircuit::globalVariableCount() const
{
    return d->current->globals.size();
}

QString HostCircuit::globalVariableName(int index) const
{
    return index >= 0 && index < d->current->globals.size() ? d->current->globals.at(index).name : QString();
}

bool HostCircuit::isGlobalVariableFlagged(int index) const
{
    return index >= 0 && index < d->current->globals.size() && d->current->globals.at(index).flagged;
}

int HostCircuit::inertOperationA(int)
{
    return 0;
}

int HostCircuit::inertOperationB(int, int)
{
    return 0;
}

int HostCircuit::inertOperationC(const QString &)
{
    return 0;
}

void HostCircuit::inertOperationD(int)
{
}

int HostCircuit::inertOperationE()
{
    return 0;
}

int HostCircuit::inertOperationF(int)
{
    return 0;
}

void HostCircuit::setOutputVariable(const QString &name, const QString &definition)
{
    const int dot = definition.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return;
    ICircuitElement *target = elementByCaption(definition.left(dot));
    if (!target)
        return;
    addOutputVariable(name, target, definition.mid(dot + 1), false);
}

void HostCircuit::removeOutputVariable(const QString &name)
{
    for (int i = 0; i < d->current->outputs.size(); ++i) {
        HostOutputVariable *var = d->current->outputs.at(i);
        if (var->variableName() == name) {
            d->current->outputs.removeAt(i);
            emit outputVariableRemoved(var);
            delete var;
            return;
        }
    }
}

int HostCircuit::outputVariableCount() const
{
    return d->current->outputs.size();
}

QString HostCircuit::outputVariableName(int index) const
{
    const ICircuitOutputVariable *var = outputVariable(index);
    return var ? var->variableName() : QString();
}

QString HostCircuit::outputVariableExpression(int index) const
{
    const ICircuitOutputVariable *var = outputVariable(index);
    return var ? var->expression() : QString();
}

void HostCircuit::addStringGlobalVariable(const QString &name, const QString &value)
{
    addGlobalVariable(name, value, false);
    for (GlobalVariable &g : d->current->globals) {
        if (g.name == name)
            g.isString = true;
    }
}

bool HostCircuit::isStringGlobalVariable(int index) const
{
    return index >= 0 && index < d->current->globals.size() && d->current->globals.at(index).isString;
}

ICircuitElement *HostCircuit::placeElement(const QString &typeName)
{
    ICircuitElement *created = d->factory ? d->factory->createElement(typeName) : nullptr;
    if (created)
        addElement(created);
    return created;
}

ICircuitElement *HostCircuit::placeElement(const QString &typeName, const QPointF &position)
{
    ICircuitElement *created = d->factory ? d->factory->createElement(typeName) : nullptr;
    if (!created)
        return nullptr;
    // Placed before it is added, so whoever shows the circuit finds it there.
    HostElementPlacement::setPosition(created, position);
    addElement(created);
    return created;
}

ICircuitNode *HostCircuit::connectTerminals(ICircuitElementNode *a, ICircuitElementNode *b)
{
    if (!d->holdsTerminal(a) || !d->holdsTerminal(b))
        return nullptr;
    HostNode *na = d->current->nodeOf.value(a);
    HostNode *nb = d->current->nodeOf.value(b);
    if (a == b)
        return na;
    if (na && nb) {
        d->merge(nb, na);
        return na;
    }
    if (na) {
        d->attach(b, na);
        return na;
    }
    if (nb) {
        d->attach(a, nb);
        return nb;
    }
    HostNode *node = d->newNode(d->names ? d->names->uniqueName(QStringLiteral("N$")) : QStringLiteral("N$"));
    d->attach(a, node);
    d->attach(b, node);
    return node;
}

ICircuitNode *HostCircuit::connectTerminal(ICircuitElementNode *terminal, const QString &nodeName)
{
    if (!d->holdsTerminal(terminal))
        return nullptr;
    if (nodeName.isEmpty()) {
        d->detach(terminal, true);
        return nullptr;
    }
    HostNode *node = d->findOwnNode(nodeName);
    if (!node)
        node = d->newNode(nodeName);
    d->attach(terminal, node);
    return node;
}

void HostCircuit::disconnectTerminal(ICircuitElementNode *terminal)
{
    if (d->holdsTerminal(terminal))
        d->detach(terminal, true);
}

ICircuitNode *HostCircuit::splitNode(const QList<ICircuitElementNode *> &terminals)
{
    if (terminals.isEmpty())
        return nullptr;
    HostNode *from = d->current->nodeOf.value(terminals.first());
    if (!from)
        return nullptr;
    QSet<ICircuitElementNode *> moving;
    for (ICircuitElementNode *t : terminals) {
        if (!d->holdsTerminal(t) || d->current->nodeOf.value(t) != from)
            return nullptr;
        moving.insert(t);
    }
    if (moving.size() >= from->elementNodeCount())
        return nullptr;
    const QString name = freshNodeName();
    if (d->findOwnNode(name))
        return nullptr;
    HostNode *node = d->newNode(name);
    for (ICircuitElementNode *t : terminals)
        d->attach(t, node);
    return node;
}

QString HostCircuit::freshNodeName() const
{
    QString name = QStringLiteral("N$");
    if (!d->names)
        return name;
    do {
        name = d->names->uniqueName(QStringLiteral("N$"));
    } while (d->findOwnNode(name));
    return name;
}

ICircuitNode *HostCircuit::nodeOf(ICircuitElementNode *terminal) const
{
    return d->current->nodeOf.value(terminal);
}

int HostCircuit::indexOfElement(ICircuitElement *element) const
{
    return d->current->elements.indexOf(element);
}

ICircuitElement *HostCircuit::elementByCaption(const QString &caption) const
{
    for (ICircuitElement *e : std::as_const(d->current->elements)) {
        if (e->caption() == caption)
            return e;
    }
    return nullptr;
}

bool HostCircuit::setElementCaption(ICircuitElement *element, const QString &caption)
{
    if (!d->holdsElement(element))
        return false;
    QObject *object = element->containerObject();
    const QString registered = d->current->captionOf.value(object);
    const bool free = !caption.isEmpty()
        && (caption == registered || !d->names || !d->names->isNameRegistered(caption));
    // On refusal the element shows the caption the circuit registered for it
    // again, whatever was written into it meanwhile.
    const QString chosen = free ? caption : registered;
    if (chosen != registered && d->names) {
        d->names->releaseName(registered);
        d->names->registerName(chosen);
        d->released(registered);
    }
    d->current->captionOf.insert(object, chosen);
    // The element may hold the chosen caption already (restored properties
    // write it) without having said so.
    const bool renamed = chosen != registered || element->caption() != chosen;
    if (element->caption() != chosen)
        element->setCaption(chosen);
    if (renamed)
        emit elementCaptionChanged(element);
    return free;
}

ICircuitOutputVariable *HostCircuit::addOutputVariable(const QString &name, ICircuitElement *element,
                                                       const QString &elementVariableName, bool ac)
{
    if (name.isEmpty() || !d->holdsElement(element))
        return nullptr;
    for (HostOutputVariable *var : std::as_const(d->current->outputs)) {
        if (var->variableName() == name) {
            var->setElement(element);
            var->setElementVariableName(elementVariableName);
            emit outputVariableEdited(var);
            return var;
        }
    }
    auto *var = new HostOutputVariable(this, name, element, elementVariableName, ac);
    d->current->outputs.append(var);
    emit outputVariableAdded(var);
    return var;
}

ICircuitOutputVariable *HostCircuit::outputVariable(int index) const
{
    return index >= 0 && index < d->current->outputs.size() ? d->current->outputs.at(index) : nullptr;
}

QList<ICircuitElement *> HostCircuit::elements() const
{
    return d->current->elements;
}

QList<ICircuitNode *> HostCircuit::nodes() const
{
    return d->current->nodes;
}

HostNode *HostCircuit::nodeNamed(const QString &name) const
{
    return d->current->nodeNameCount.value(name) == 1 ? d->findOwnNode(name) : nullptr;
}

void HostCircuit::moveElement(ICircuitElement *element, int index)
{
    QList<ICircuitElement *> &list = d->current->elements;
    const qsizetype from = list.lastIndexOf(element); // what an undo puts back was added last
    if (from >= 0 && index >= 0 && index < list.size())
        list.move(from, index);
}

void HostCircuit::moveNode(ICircuitNode *node, int index)
{
    QList<ICircuitNode *> &list = d->current->nodes;
    const qsizetype from = list.lastIndexOf(node);
    if (from >= 0 && index >= 0 && index < list.size())
        list.move(from, index);
}

void HostCircuit::dissolveNode(ICircuitNode *node)
{
    if (!d->ownsNode(node))
        return;
    auto *hostNode = static_cast<HostNode *>(node->containerObject());
    if (d->current->nodeByName.value(hostNode->nodeName()) != hostNode && !d->current->nodes.contains(node))
        return;
    const QList<ICircuitElementNode *> terminals = hostNode->elementNodes();
    if (terminals.isEmpty()) {
        d->dropNode(hostNode);
        return;
    }
    // Letting go of the last terminal drops and deletes the node.
    for (ICircuitElementNode *t : terminals)
        d->detach(t, false);
}

void HostCircuit::setAside()
{
    Contents *old = d->current;
    d->setAside.append(old);
    d->current = new Contents;
    // The project opened over these keeps the captions its file gives: the
    // set-aside elements' captions are taken again when they come back.
    if (d->names) {
        for (const QString &caption : std::as_const(old->captionOf))
            d->names->releaseName(caption);
    }
    d->emitAll(old, false);
}

bool HostCircuit::bringBack()
{
    if (d->setAside.isEmpty())
        return false;
    clear();
    delete d->current;
    d->current = d->setAside.takeLast();
    if (d->names) {
        for (const QString &caption : std::as_const(d->current->captionOf))
            d->names->registerName(caption);
    }
    d->emitAll(d->current, true);
    return true;
}

int HostCircuit::setAsideCount() const
{
    return d->setAside.size();
}

void HostCircuit::beginRead()
{
    if (d->reading++ == 0)
        emit readStarted();
}

void HostCircuit::endRead()
{
    if (d->reading > 0 && --d->reading == 0)
        emit readFinished();
}

bool HostCircuit::isReading() const
{
    return d->reading > 0;
}

void HostCircuit::onNodeNameChanged(ICircuitElementNode *terminal, const QString &nodeName)
{
    if (d->writing > 0 || !d->holdsTerminal(terminal))
        return;
    if (nodeName.isEmpty()) {
        d->detach(terminal, false);
        return;
    }
    HostNode *node = d->findOwnNode(nodeName);
    if (!node)
        node = d->newNode(nodeName);
    d->attach(terminal, node, false);
}

// A caption written into the element directly (a property editor does) goes
// through the name service like any other: taken names are refused.
void HostCircuit::onElementChanged()
{
    d->elementChanged(sender());
}

void HostCircuitPrivate::elementChanged(QObject *object)
{
    ICircuitElement *element = current->elementOf.value(object);
    if (element && element->caption() != current->captionOf.value(object))
        q->setElementCaption(element, element->caption());
}

// Works on set-aside contents too: their elements live on and may change.
void HostCircuitPrivate::followTerminals(Contents *c, QObject *object, ICircuitElement *element)
{
    const QList<ICircuitElementNode *> now = terminalsOf(element);
    const QList<ICircuitElementNode *> before = c->terminalsOfObject.value(object);
    IEditableProperties *props = propertiesOf(element);
    const QHash<QString, int> indexes = props ? nodesPropertyIndexes(props) : QHash<QString, int>();
    c->nodesProperties.remove(object); // its properties moved
    c->terminalsOfObject.insert(object, now);
    for (ICircuitElementNode *t : now) {
        if (c->terminalOwner.contains(t))
            continue;
        c->terminalOwner.insert(t, object);
        const int index = indexes.value(t->nodeName(), -1);
        const QString name = index >= 0 ? props->propertyValue(index).toString() : QString();
        HostNode *node = name.isEmpty() ? nullptr : c->nodeByName.value(name, nullptr);
        if (!node)
            continue;
        node->attach(t);
        c->nodeOf.insert(t, node);
        notify(t, "connectionNotify", "connectionNotify(ICircuitNode*)", node);
        emit node->elementNodeAdded(t);
        emit node->nodeChanged();
    }
    for (ICircuitElementNode *t : before) {
        if (now.contains(t) || c->terminalOwner.value(t) != object)
            continue;
        // The terminal still exists until the element has heard this out.
        if (HostNode *node = c->nodeOf.take(t)) {
            node->detach(t);
            notify(t, "disconnectionNotify", "disconnectionNotify(ICircuitNode*)", node);
            emit node->elementNodeRemoved(t);
            emit node->nodeChanged();
        }
        c->terminalOwner.remove(t);
    }
}

void HostCircuit::onPropertyConfigurationChanged()
{
    d->propertyConfigurationChanged(sender());
}

void HostCircuitPrivate::propertyConfigurationChanged(QObject *object)
{
    QList<Contents *> all = setAside;
    all.append(current);
    for (Contents *c : std::as_const(all)) {
        if (ICircuitElement *element = c->elementOf.value(object))
            followTerminals(c, object, element);
    }
}

void HostCircuit::renameNode(HostNode *node, const QString &name)
{
    if (!node || name.isEmpty() || name == node->nodeName() || !d->current->nodes.contains(node))
        return;
    if (HostNode *existing = d->findOwnNode(name)) {
        d->merge(node, existing); // one name, one node
        return;
    }
    d->releaseName(node);
    d->unnameNode(d->current, node);
    node->setName(name);
    d->nameNode(d->current, node);
    d->claimName(node, name);
    for (ICircuitElementNode *t : node->elementNodes())
        d->writeTerminalName(t, name);
}
