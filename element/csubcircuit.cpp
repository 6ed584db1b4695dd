#include "csubcircuit.h"

#include "csubcircuit_p.h"
#include "csubcircuitelementnode.h"
#include "csubcircuitformernames.h"
#include "csubcircuithostservices.h"
#include "csubcircuitinnernames.h"
#include "csubcircuitinternalnode.h"
#include "csubcircuitloader.h"
#include "elementcasts_p.h"

#include "icircuitelementfactory.h"
#include "icircuitoutputvariable.h"
#include "icircuitowner.h"
#include "ielementdesc.h"
#include "inameservice.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace {

const QString NodesGroup = QStringLiteral("Nodes");

// While a placement loads, a terminal's new name stays at the element's
// terminal and reaches the elements inside only when the element is read
// (its node names made unique) or the placement is complete. Passed at once,
// every level renaming its nodes renamed the whole net below it again: a
// deep hierarchy cost levels x primitives.
bool g_holdInnerNames = false;

CSubCircuit *asSubCircuit(ICircuitElement *element)
{
    return element ? qobject_cast<CSubCircuit *>(element->containerObject()) : nullptr;
}

bool isSubCircuitKind(ICircuitElement *element)
{
    return element && element->elementDesc() && element->elementDesc()->elementKind() == 5;
}

} // namespace

CSubCircuit::CSubCircuit(QObject *parent)
    : QObject(parent), d(new CSubCircuitData(this))
{
}

CSubCircuit::~CSubCircuit()
{
    // An element frees what it owns whether it was cleared first or not.
    // The nodes stop listening to the elements before these go; QObject
    // deletes them afterwards as children, all in one sweep.
    d->nodes.clear();
    d->nodeSet.clear();
    const QList<CSubCircuitInternalNode *> nodeObjects =
        findChildren<CSubCircuitInternalNode *>(QString(), Qt::FindDirectChildrenOnly);
    for (CSubCircuitInternalNode *node : nodeObjects)
        node->releaseElements();

    // The names drawn for what is inside go back: an element is made anew on
    // every undo, redo or reopening, and the host's names would only grow.
    // They are never drawn again (the host counts on), and nothing saved
    // holds them. The terminals' placeholders stay: a project or an undo
    // step holds them as the values of open terminals.
    INameService *names = CSubCircuitHostServices::cachedNameService();
    for (const QString &name : d->nodeNames.keys()) {
        CSubCircuitInnerNames::instance()->release(name, this);
        if (names)
            names->releaseName(name);
    }
    d->nodeNames.clear();

    const QList<ICircuitElement *> elements = d->elements;
    const auto elementObjects = d->elementObjects;
    d->elements.clear();
    d->elementObjects.clear();
    for (ICircuitElement *element : elements) {
        if (!elementObjects.value(element))
            continue;
        if (names)
            names->releaseName(element->caption());
        if (ICircuitElementEx *ex = ElementCasts::elementEx(element))
            ex->setCircuit(nullptr);
        disposeElement(element, false);
    }

    qDeleteAll(d->terminals);
    delete d;
}

QObject *CSubCircuit::containerObject()
{
    return this;
}

void CSubCircuit::disposeElement(ICircuitElement *element, bool deferred)
{
    const QPointer<QObject> object = element->containerObject();
    if (!object)
        return;
    ICircuitElementFactory *factory = nullptr;
    if (deferred)
        factory = CSubCircuitHostServices::elementFactory();
    else if (d->internalFactoryObject)
        factory = d->internalFactory;
    if (factory && factory->destroyElement(element))
        return;
    if (!object)
        return;
    if (deferred)
        object->deleteLater();
    else
        delete object.data();
}

// ---- filled by the factory ------------------------------------------------

void CSubCircuit::setSymbolPixmap(const QPixmap &pixmap)
{
    d->symbolPixmap = pixmap;
    d->basePixmap = pixmap;
}

QString CSubCircuit::loadFromDesc(IElementDesc *desc)
{
    return CSubCircuitLoader(this).load(desc);
}

void CSubCircuit::setSymbolObject(ICircuitElementSymbol *symbol)
{
    d->symbolObject = symbol;
}

void CSubCircuit::setElementFactory(ICircuitElementFactory *factory)
{
    d->elementFactory = factory;
}

ICircuitElementFactory *CSubCircuit::elementFactory() const
{
    return d->elementFactory;
}

void CSubCircuit::addElementNode(CSubCircuitElementNode *node)
{
    if (!node || (node->element() == this && d->terminals.contains(node)))
        return;
    d->terminals.append(node);
    // Few terminals are scanned faster than hashed; many are hashed, the
    // first of a name kept.
    constexpr int ScannedTerminals = 16;
    auto index = [this](CSubCircuitElementNode *terminal) {
        if (!d->terminalByName.contains(terminal->nodeName()))
            d->terminalByName.insert(terminal->nodeName(), terminal);
    };
    if (!d->terminalByName.isEmpty()) {
        index(node);
    } else if (d->terminals.size() > ScannedTerminals) {
        for (CSubCircuitElementNode *terminal : std::as_const(d->terminals))
            index(terminal);
    }
    node->setElement(this);

    SubCircuitProperty record;
    record.name = node->nodeName();
    record.group = NodesGroup;
    record.terminal = node;
    if (INameService *names = CSubCircuitHostServices::cachedNameService()) {
        const QString placeholder =
            names->uniqueName(QLatin1String("sc_") + node->nodeDescription() + QLatin1Char('$'));
        names->registerName(placeholder);
        record.value = QVariant(placeholder);
    } else {
        // Without a name service the caption keeps the placeholder apart
        // from those of other elements.
        record.value = QVariant(QStringLiteral("%1_%2").arg(d->caption, node->nodeName()));
    }
    d->properties.prepend(record);
    setPropertyValue(0, record.value);
    emit propertyConfigurationChanged();
}

namespace {

const char UniqueIdProperty[] = "_UniqueId_";

bool hasUniqueId(ICircuitElement *element, int id)
{
    QObject *object = element ? element->containerObject() : nullptr;
    if (!object)
        return false;
    const QVariant value = object->property(UniqueIdProperty);
    return value.isValid() && value.toInt() == id;
}

} // namespace

ICircuitElement *CSubCircuit::elementByUniqueId(int id) const
{
    if (id >= 0 && id < d->elements.size() && hasUniqueId(d->elements.at(id), id))
        return d->elements.at(id);
    // Elements skipped while loading shift the indexes: the map keeps the
    // look-up linear for a whole file; a stale entry falls back to the scan.
    ICircuitElement *cached = d->elementById.value(id, nullptr);
    if (cached && d->elementObjects.contains(cached) && hasUniqueId(cached, id))
        return cached;
    for (ICircuitElement *element : std::as_const(d->elements)) {
        if (hasUniqueId(element, id))
            return element;
    }
    return nullptr;
}

void CSubCircuit::setCaptionText(const QString &text)
{
    d->caption = text;
}

// ---- rotation and flip ----------------------------------------------------

CSubCircuit::ERotation CSubCircuit::rotationValue() const
{
    return static_cast<ERotation>(d->rotation);
}

void CSubCircuit::setRotation(ERotation rotation)
{
    if (d->connectionCount.loadAcquire() >= 1 || rotation == d->rotation)
        return;
    d->rotation = rotation;
    emit elementChanged();
    emit propertyChanged(QStringLiteral("Rotation"));
}

CSubCircuit::EFlip CSubCircuit::flipValue() const
{
    return static_cast<EFlip>(d->flip);
}

void CSubCircuit::setFlip(EFlip flip)
{
    if (d->connectionCount.loadAcquire() >= 1 || flip == d->flip)
        return;
    d->flip = flip;
    applyFlip();
    emit elementChanged();
    emit propertyChanged(QStringLiteral("Flip"));
}

void CSubCircuit::applyFlip()
{
    QPixmap pixmap = d->basePixmap;
    if (d->flip != None && !pixmap.isNull()) {
        pixmap = QPixmap::fromImage(
            pixmap.toImage().mirrored(d->flip == Horizontal, d->flip == Vertical));
    }
    d->symbolPixmap = pixmap;
    for (CSubCircuitElementNode *terminal : std::as_const(d->terminals))
        terminal->applyFlip(d->flip);
}

void CSubCircuit::connectionNotify(ICircuitNode *)
{
    d->connectionCount.ref();
}

void CSubCircuit::disconnectionNotify(ICircuitNode *)
{
    d->connectionCount.deref();
}

void CSubCircuit::propValueObjectDestroyed(QObject *)
{
}

// ---- IQueryable -----------------------------------------------------------

bool CSubCircuit::queryInterface(const QString &name, void **out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("CSubCircuit"))
        *out = this;
    else if (name == QLatin1String("QObject"))
        *out = static_cast<QObject *>(this);
    else if (name == QLatin1String("ICircuitElement"))
        *out = static_cast<ICircuitElement *>(this);
    else if (name == QLatin1String("ICircuitElementSymbol"))
        *out = static_cast<ICircuitElementSymbol *>(this);
    else if (name == QLatin1String("IEditableProperties"))
        *out = static_cast<IEditableProperties *>(this);
    else if (name == QLatin1String("IDefaultProperty"))
        *out = static_cast<IDefaultProperty *>(this);
    else if (name == QLatin1String("IEditablePropertiesExt"))
        *out = static_cast<IEditablePropertiesExt *>(this);
    else if (name == QLatin1String("ICircuitElementComment"))
        *out = static_cast<ICircuitElementComment *>(this);
    else if (name == QLatin1String("IObjectPropertyVisibility"))
        *out = static_cast<IObjectPropertyVisibility *>(this);
    return *out != nullptr;
}

bool CSubCircuit::destroySelf()
{
    delete this;
    return true;
}

// ---- ICircuitElement ------------------------------------------------------

bool CSubCircuit::isSpecialElement() const { return false; }
QString CSubCircuit::elementName() const { return d->caption; }
QString CSubCircuit::caption() const { return d->caption; }

void CSubCircuit::setCaption(const QString &caption)
{
    if (caption == d->caption)
        return;
    d->caption = caption;
    if (d->deferNodeNames)
        d->nodeNamesDeferred = true;
    else
        makeNodeNamesUnique();
    // The circuit holding the element keeps captions unique: it has to hear
    // of one typed into the element, and may put the old one back.
    emit propertyChanged(QStringLiteral("Caption"));
    emit elementChanged();
}

ICircuit *CSubCircuit::circuit() const { return d->circuit; }
ICircuitElementSymbol *CSubCircuit::elementSymbol() const { return d->symbolObject; }
IElementDesc *CSubCircuit::elementDesc() const { return d->elementDesc; }

QStringList CSubCircuit::elementNodeNames() const
{
    QStringList names;
    names.reserve(d->terminals.size());
    for (CSubCircuitElementNode *terminal : std::as_const(d->terminals))
        names.append(terminal->nodeName());
    return names;
}

ICircuitElementNode *CSubCircuit::elementNode(const QString &name) const
{
    // Terminals keep the name they were added with; the scan is for one that
    // did not.
    if (!d->terminalByName.isEmpty()) {
        const auto known = d->terminalByName.constFind(name);
        if (known != d->terminalByName.constEnd() && known.value()->nodeName() == name)
            return known.value();
    }
    for (CSubCircuitElementNode *terminal : std::as_const(d->terminals)) {
        if (terminal->nodeName() == name)
            return terminal;
    }
    // A terminal renamed since a holder's file or a project named it.
    const QString now = d->formerNames.value(CSubCircuitFormerNames::key(CSubCircuitFormerNames::Terminal, name));
    if (!now.isEmpty() && now != name) {
        for (CSubCircuitElementNode *terminal : std::as_const(d->terminals)) {
            if (terminal->nodeName() == now)
                return terminal;
        }
    }
    return nullptr;
}

QString CSubCircuit::currentPropertyName(const QString &group, const QString &name) const
{
    const CSubCircuitFormerNames::Kind kind = group == QLatin1String("Nodes") ? CSubCircuitFormerNames::Terminal
                                                                               : CSubCircuitFormerNames::Parameter;
    return d->formerNames.value(CSubCircuitFormerNames::key(kind, name));
}

QString CSubCircuit::currentOutputVariableName(const QString &name) const
{
    return d->formerNames.value(CSubCircuitFormerNames::key(CSubCircuitFormerNames::OutputVariable, name));
}

QDomDocument CSubCircuit::builtFromDocument() const
{
    return d->rebuiltFrom;
}

int CSubCircuit::exposedOutputVariableIndex(const QString &name) const
{
    for (int pass = 0; pass < 2; ++pass) {
        const QString wanted = pass == 0 ? name : currentOutputVariableName(name);
        if (wanted.isEmpty())
            break;
        for (int i = 0; i < d->exposedOutputVariables.size(); ++i) {
            if (d->exposedOutputVariables.at(i).name == wanted)
                return i;
        }
    }
    return -1;
}

int CSubCircuit::flip() const { return d->flip; }
int CSubCircuit::rotation() const { return d->rotation; }
void CSubCircuit::setAssignedModel(const QString &) {}
QString CSubCircuit::assignedModel() const { return QString(); }

void CSubCircuit::makeNodeNamesUnique()
{
    d->nodeNamesDeferred = false;
    // The nodes' names are read: they take what the terminals were given.
    passPendingTerminals();
    INameService *names = CSubCircuitHostServices::nameService();
    if (!names)
        return;
    // A node a terminal joins carries the outer node's name: renamed, it
    // would leave the outer circuit. Few terminals are scanned.
    constexpr qsizetype ScannedProperties = 16;
    const bool scanOuter = d->properties.size() <= ScannedProperties;
    QSet<QString> outerNames;
    for (qsizetype i = 0; !scanOuter && i < d->properties.size(); ++i) {
        if (d->properties.at(i).group == NodesGroup)
            outerNames.insert(d->properties.at(i).value.toString());
    }
    auto isOuter = [&](const QString &name) {
        if (!scanOuter)
            return outerNames.contains(name);
        return std::any_of(d->properties.cbegin(), d->properties.cend(), [&name](const SubCircuitProperty &record) {
            return record.group == NodesGroup && record.value.toString() == name;
        });
    };
    const QList<ICircuitNode *> nodes = d->nodes;
    for (ICircuitNode *node : nodes) {
        QString base = node->nodeName();
        if (isOuter(base))
            continue;
        const int dollar = base.indexOf(QLatin1Char('$'));
        if (dollar >= 0)
            base.truncate(dollar);
        node->setNodeName(holdNodeName(names, base));
    }
    releaseUnusedNodeNames(names);
}

// A new name for a net of the element's own inside, registered and held.
QString CSubCircuit::holdNodeName(INameService *names, const QString &base)
{
    const QString name = names->uniqueName(base + QLatin1Char('$'));
    names->registerName(name);
    d->nodeNames.insert(name, true);
    CSubCircuitInnerNames::instance()->hold(name, this, names);
    return name;
}

// The host claims name for a net outside: the nets inside that carry it
// and join no terminal connected to that outer net take new names, and the
// name is the host's.
void CSubCircuit::yieldNodeName(const QString &name)
{
    INameService *names = CSubCircuitHostServices::nameService();
    if (!names || !d->nodeNames.contains(name))
        return;
    QSet<ICircuitElementNode *> outside;
    for (const SubCircuitProperty &record : std::as_const(d->properties)) {
        if (record.group == NodesGroup && record.terminal && record.value.toString() == name)
            outside.insert(record.terminal->internalNode());
    }
    const QList<ICircuitNode *> nodes = d->nodes;
    for (ICircuitNode *node : nodes) {
        if (node->nodeName() != name)
            continue;
        bool joinsOutside = false;
        for (int i = 0; i < node->elementNodeCount() && !joinsOutside; ++i)
            joinsOutside = outside.contains(node->elementNode(i));
        if (!joinsOutside)
            node->setNodeName(holdNodeName(names, name.left(name.indexOf(QLatin1Char('$')))));
    }
    for (auto it = d->openTerminalNames.begin(); it != d->openTerminalNames.end(); ++it) {
        if (it.value() == name)
            it.value().clear();
    }
    d->nodeNames.remove(name);
    CSubCircuitInnerNames::instance()->release(name, this);
    names->releaseName(name);
}

// What a terminal passes to the terminal inside it is bound to: the outer
// node's name, or, when it is open outside, a name of the element's own, so
// the net inside stays whole (an empty name would split it).
QVariant CSubCircuit::innerTerminalValue(CSubCircuitElementNode *terminal, const QVariant &value)
{
    const bool open = value.toString().isEmpty();
    if (!open && d->openTerminalNames.isEmpty())
        return value;
    INameService *names = CSubCircuitHostServices::cachedNameService();
    const auto it = d->openTerminalNames.find(terminal);
    if (!open) {
        // Its net inside carries the outer name now: the own one goes back.
        if (it != d->openTerminalNames.end()) {
            if (!it.value().isEmpty() && names && d->nodeNames.contains(it.value())) {
                d->nodeNames.remove(it.value());
                CSubCircuitInnerNames::instance()->release(it.value(), this);
                names->releaseName(it.value());
            }
            d->openTerminalNames.erase(it);
        }
        return value;
    }
    // Open already, its net keeps its name (a terminal made since at the
    // address of one gone finds its own net under another name).
    if (it != d->openTerminalNames.end() && !it.value().isEmpty() && terminal->internalPropertyIndex() >= 0) {
        IEditableProperties *props = ElementCasts::editableProperties(terminal->internalElement());
        if (props && props->propertyValue(terminal->internalPropertyIndex()).toString() == it.value())
            return it.value();
    }
    const QString name = names ? holdNodeName(names, QLatin1String("sc_") + terminal->nodeDescription())
                               : QStringLiteral("%1_%2_open").arg(d->caption, terminal->nodeName());
    d->openTerminalNames.insert(terminal, name);
    return name;
}

void CSubCircuit::releaseUnusedNodeNames(INameService *names)
{
    // Most elements hold a few nodes: a scan of them spares building a set
    // each time a nested element is named.
    constexpr qsizetype Scanned = 16;
    const bool scan = d->nodes.size() <= Scanned;
    QSet<QString> held;
    if (!scan) {
        for (ICircuitNode *node : std::as_const(d->nodes))
            held.insert(node->nodeName());
    }
    auto isHeld = [&](const QString &name) {
        if (!scan)
            return held.contains(name);
        return std::any_of(d->nodes.cbegin(), d->nodes.cend(),
                           [&name](ICircuitNode *node) { return node->nodeName() == name; });
    };
    const QList<QString> registered = d->nodeNames.keys();
    for (const QString &name : registered) {
        if (isHeld(name))
            continue;
        names->releaseName(name);
        d->nodeNames.remove(name);
        CSubCircuitInnerNames::instance()->release(name, this);
    }
}

// ---- ICircuitElementSymbol ------------------------------------------------

QPixmap CSubCircuit::symbolPixmap() const { return d->symbolPixmap; }
QSizeF CSubCircuit::symbolSize() const { return d->symbolSize; }
void *CSubCircuit::symbolObject() const { return nullptr; }

// ---- IEditableProperties --------------------------------------------------

int CSubCircuit::propertyCount() const
{
    return d->properties.size();
}

QString CSubCircuit::propertyName(int index) const
{
    return index >= 0 && index < d->properties.size() ? d->properties.at(index).name : QString();
}

QString CSubCircuit::propertyGroup(int index) const
{
    return index >= 0 && index < d->properties.size() ? d->properties.at(index).group : QString();
}

QVariant CSubCircuit::propertyValue(int index) const
{
    if (index < 0 || index >= d->properties.size())
        return QVariant(QString());
    return d->properties.at(index).value;
}

void CSubCircuit::setPropertyValue(int index, const QVariant &value)
{
    if (index < 0 || index >= d->properties.size())
        return;
    if (d->properties.at(index).group == NodesGroup) {
        setTerminalPropertyValue(index, value);
        return;
    }

    SubCircuitProperty &record = d->properties[index];
    record.previous = record.value;
    record.value = value;
    const QString name = record.name;
    const QString group = record.group;
    if (record.target && record.targetIndex >= 0)
        record.target->setPropertyValue(record.targetIndex, value);
    emit propertyChanged(name);

    // A group shares one value, and every member's element gets it: a
    // member showing a value its element does not have would simulate a
    // circuit other than the one shown.
    if (!group.contains(QLatin1String("Group")))
        return;
    for (int i = 0; i < d->properties.size(); ++i) {
        if (i == index || d->properties.at(i).group != group)
            continue;
        SubCircuitProperty &member = d->properties[i];
        member.previous = member.value;
        member.value = value;
        if (member.target && member.targetIndex >= 0)
            member.target->setPropertyValue(member.targetIndex, value);
        emit propertyChanged(member.name);
    }
}

void CSubCircuit::setTerminalPropertyValue(int index, const QVariant &value)
{
    SubCircuitProperty &record = d->properties[index];
    record.previous = record.value;
    record.value = value;
    const QString name = record.name;
    ICircuitElementNode *outer = elementNode(name);

    // By terminal: the property list is still growing while terminals are
    // added and named. With nothing waiting, the value goes down at once:
    // its record is at hand, where a wait would search the properties for
    // it (connecting every terminal of a large element, once per terminal).
    if (record.terminal && !g_holdInnerNames && d->heldTurns == 0) {
        passTerminal(record.terminal, value);
    } else {
        if (record.terminal)
            holdTerminal(record.terminal);
        if (!g_holdInnerNames)
            passPendingTerminals();
    }

    emit nodeNameChanged(outer, value.toString());
    emit elementChanged();
    emit propertyChanged(name);
}

void CSubCircuit::holdTerminal(CSubCircuitElementNode *terminal)
{
    // A turn on the terminal, not an entry in a list: thousands of nested
    // elements each hold a few terminals for the whole load.
    terminal->setHeldAt(++d->heldTurns);
}

void CSubCircuit::holdInnerNames(bool hold)
{
    g_holdInnerNames = hold;
}

void CSubCircuit::passPendingTerminals()
{
    if (d->heldTurns == 0)
        return;
    // In the order of their latest writes; a terminal written during a load
    // while these pass waits for the next call.
    d->heldTurns = 0;
    QVarLengthArray<CSubCircuitElementNode *, 16> pending;
    for (CSubCircuitElementNode *terminal : std::as_const(d->terminals)) {
        if (terminal->heldAt() > 0)
            pending.append(terminal);
    }
    std::sort(pending.begin(), pending.end(), [](CSubCircuitElementNode *a, CSubCircuitElementNode *b) {
        return a->heldAt() < b->heldAt();
    });
    for (CSubCircuitElementNode *terminal : pending)
        terminal->setHeldAt(0);
    // Many waiting (a placement of a large element loaded) are looked up in
    // one pass over the properties, not a search each: each terminal has
    // one record.
    constexpr qsizetype Searched = 16;
    QHash<CSubCircuitElementNode *, qsizetype> recordAt;
    if (pending.size() > Searched) {
        recordAt.reserve(pending.size());
        for (qsizetype i = d->properties.size() - 1; i >= 0; --i) {
            CSubCircuitElementNode *terminal = d->properties.at(i).terminal;
            if (terminal && terminal->internalElement())
                recordAt.insert(terminal, i);
        }
    }
    for (CSubCircuitElementNode *terminal : pending) {
        if (!terminal->internalElement())
            continue;
        qsizetype at = -1;
        if (pending.size() > Searched) {
            at = recordAt.value(terminal, -1);
        } else {
            const auto record = std::find_if(d->properties.cbegin(), d->properties.cend(),
                                             [terminal](const SubCircuitProperty &r) { return r.terminal == terminal; });
            at = record == d->properties.cend() ? -1 : record - d->properties.cbegin();
        }
        if (at < 0)
            continue;
        const QVariant value = d->properties.at(at).value;
        passTerminal(terminal, value);
    }
}

// The terminal's value goes to the internal element it is bound to.
void CSubCircuit::passTerminal(CSubCircuitElementNode *terminal, const QVariant &given)
{
    ICircuitElement *internal = terminal->internalElement();
    if (!internal)
        return;
    // A terminal whose binding was dropped (an update took the internal
    // terminal away) joins nothing: no other terminal or parameter is
    // guessed from its name.
    if (terminal->internalPropertyIndex() < 0)
        return;
    const QVariant value = innerTerminalValue(terminal, given);
    if (IEditableProperties *props = ElementCasts::editableProperties(internal))
        props->setPropertyValue(terminal->internalPropertyIndex(), value);
}

// Outer levels first: passing a level's names writes the terminals of the
// level below.
void CSubCircuit::passPendingTerminalsDown()
{
    passPendingTerminals();
    for (ICircuitElement *internal : std::as_const(d->elements)) {
        if (CSubCircuit *nested = asSubCircuit(internal))
            nested->passPendingTerminalsDown();
    }
}

// Built once and rarely changed: a deep hierarchy holds thousands of these
// lists, grown by appending and prepending one item at a time.
void CSubCircuit::squeezeLists()
{
    d->properties.squeeze();
    d->terminals.squeeze();
    d->elements.squeeze();
    d->nodes.squeeze();
    d->elementObjects.squeeze();
    d->elementById.squeeze();
    d->nodeSet.squeeze();
}

bool CSubCircuit::hasEditor(int index) const
{
    const QString group = propertyGroup(index);
    return group == QLatin1String("iparams") || group == QLatin1String("rparams");
}

QWidget *CSubCircuit::createEditor(int index)
{
    if (!hasEditor(index))
        return nullptr;
    const bool realValued = propertyGroup(index) == QLatin1String("rparams");
    auto *combo = new QComboBox;
    combo->setEditable(true);
    if (ICircuit *holder = d->circuit) {
        const int count = holder->globalVariableCount();
        for (int i = 0; i < count; ++i) {
            if (holder->isGlobalVariableFlagged(i) == realValued)
                combo->addItem(holder->globalVariableName(i));
        }
    }
    return combo;
}

void CSubCircuit::setEditorValue(int, QWidget *editor, const QVariant &value)
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString text = value.toString();
    const int item = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0)
        combo->setCurrentIndex(item);
    else
        combo->setEditText(text);
}

QVariant CSubCircuit::editorValue(int, QWidget *editor) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return QVariant();
    // The edit line holds what the user typed, or the variable picked from
    // the list; the current item alone stays on the first variable while
    // the user types.
    return QVariant(combo->currentText());
}

bool CSubCircuit::connectEditor(int index, QWidget *editor, QObject *receiver, const char *member)
{
    if (!hasEditor(index) || !editor || !receiver || !member)
        return false;
    // The receiver's slot comes as signature text from the property editor.
    const bool a = connect(editor, SIGNAL(currentIndexChanged(int)), receiver, member);
    const bool b = connect(editor, SIGNAL(editTextChanged(QString)), receiver, member);
    return a || b;
}

QString CSubCircuit::propertyValueString(int index) const
{
    return propertyValue(index).toString();
}

QVariant CSubCircuit::propertyValueFromString(int, const QString &text) const
{
    return QVariant(text);
}

// ---- IDefaultProperty, IEditablePropertiesExt, ICircuitElementComment -----

int CSubCircuit::defaultPropertyCount() const { return 0; }
bool CSubCircuit::hasDefaultProperty(const QString &) const { return false; }
QVariant CSubCircuit::defaultPropertyValue(const QString &) const { return QVariant(0); }
bool CSubCircuit::canEditProperty(int) const { return true; }
void CSubCircuit::setComment(const QString &) {}
QString CSubCircuit::comment() const { return QString(); }

// ---- IObjectPropertyVisibility --------------------------------------------

bool CSubCircuit::isPropertyVisible(int metaPropertyIndex) const
{
    const QMetaObject *meta = metaObject();
    if (metaPropertyIndex == meta->indexOfProperty("Rotation")
        || metaPropertyIndex == meta->indexOfProperty("Flip")) {
        return d->connectionCount.loadAcquire() == 0;
    }
    return true;
}

bool CSubCircuit::isPropertyEnabled(int) const
{
    return true;
}

// ---- ICircuitElementEx ----------------------------------------------------

void CSubCircuit::setCircuit(ICircuit *circuit)
{
    if (circuit)
        d->circuit = circuit;
}

// ---- ICircuitBlockOutputVariablesPartWriter -------------------------------

void CSubCircuit::beginOutputVariablesPart(QTextStream &, ICircuit *)
{
}

int CSubCircuit::exposedOutputVariableCount() const
{
    return d->exposedOutputVariables.size();
}

QString CSubCircuit::exposedOutputVariableName(int index) const
{
    return index >= 0 && index < d->exposedOutputVariables.size()
               ? d->exposedOutputVariables.at(index).name
               : QString();
}

QString CSubCircuit::solverVariableName(int index) const
{
    if (index < 0 || index >= d->exposedOutputVariables.size())
        return QString();
    const SubCircuitOutputVariable &r = d->exposedOutputVariables.at(index);
    const CSubCircuit *nested = asSubCircuit(r.element);
    if (!nested)
        return QString();
    const QList<SubCircuitOutputVariable> &inner = nested->d->exposedOutputVariables;
    const int j = nested->exposedOutputVariableIndex(r.outVarName);
    if (j < 0)
        return QStringLiteral("Error!!!");
    const SubCircuitOutputVariable &nr = inner.at(j);
    if (isSubCircuitKind(nr.element))
        return nested->solverVariableName(j);
    return QStringLiteral("%1_of_%2").arg(nr.outVarName, nr.element ? nr.element->caption() : QString());
}

void CSubCircuit::writeOutputVariablesPart(QTextStream &stream, ICircuitOutputVariable *variable)
{
    if (!variable)
        return;
    const int i = exposedOutputVariableIndex(variable->elementVariableName());
    if (i < 0)
        return;
    const SubCircuitOutputVariable &r = d->exposedOutputVariables.at(i);
    if (r.outVarName.isEmpty() || !r.element)
        stream << "# information about this out-var not available!";
    else if (isSubCircuitKind(r.element))
        stream << variable->variableName() << "=" << solverVariableName(i);
    else
        stream << variable->variableName() << "=" << r.outVarName << "_of_" << r.element->caption();
}

// ---- IPropertyEditorNotifications -----------------------------------------

void CSubCircuit::propertyEditorShown(QWidget *, QObject *) {}
void CSubCircuit::propertyEditorHidden(QWidget *, QObject *) {}

void CSubCircuit::validatePropertyChange(const EditedProperty &editedProperty, QWidget *)
{
    const int index = editedProperty.propertyIndex();
    if (index < 0)
        return;
    const QVariant value = propertyValue(index);
    const QString text = value.toString().trimmed();
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"));
    if (!text.contains(whiteSpace))
        return;
    const QString name = QString::fromUtf8(editedProperty.propertyName());
    QMessageBox::information(
        QApplication::activeWindow(), QStringLiteral("Invalid Property Value"),
        QStringLiteral("Property \"%1\" of \"%2\" cannot have a value with spaces in it. "
                       "Hence \"%3\" is not a valid value.\n\nPlease specify a valid value.")
            .arg(name, d->caption, value.toString()),
        QMessageBox::Ok);
    // The value before the refused one stays: a default would move a
    // terminal to node 0, the ground.
    const QVariant previous = index < d->properties.size() ? d->properties.at(index).previous : QVariant();
    if (previous.isValid())
        setPropertyValue(index, previous);
    else if (propertyGroup(index) != NodesGroup)
        setPropertyValue(index, defaultPropertyValue(name));
}

// ---- ICircuit -------------------------------------------------------------

ICircuitOwner *CSubCircuit::circuitOwner() const
{
    return d->circuit ? d->circuit->circuitOwner() : nullptr;
}

void CSubCircuit::addElement(ICircuitElement *element)
{
    if (!element || d->elementObjects.contains(element))
        return;

    QString prefix = element->elementDesc() ? element->elementDesc()->elementTypeName() : QString();
    prefix.replace(QLatin1Char('.'), QLatin1Char('_'));
    prefix += QLatin1Char('$');
    if (INameService *names = CSubCircuitHostServices::cachedNameService()) {
        element->setCaption(names->uniqueName(prefix));
        names->registerName(element->caption());
    }
    // A nested element whose caption came with its saved properties is
    // named here, once, whether or not the caption changed again.
    if (CSubCircuit *nested = asSubCircuit(element); nested && nested->d->nodeNamesDeferred)
        nested->makeNodeNamesUnique();

    d->elements.append(element);
    d->elementObjects.insert(element, element->containerObject());
    const QVariant id = element->containerObject()->property(UniqueIdProperty);
    if (id.isValid() && !d->elementById.contains(id.toInt()))
        d->elementById.insert(id.toInt(), element);
    if (ICircuitElementEx *ex = ElementCasts::elementEx(element))
        ex->setCircuit(this);
    emit elementAdded(element);
}

void CSubCircuit::forgetElement(ICircuitElement *element)
{
    // clear() takes them from the front; an element is in the list once.
    if (!d->elements.isEmpty() && d->elements.constFirst() == element)
        d->elements.removeFirst();
    else
        d->elements.removeAll(element);
    d->elementObjects.remove(element);
    if (QObject *object = element->containerObject()) {
        const QVariant id = object->property(UniqueIdProperty);
        if (id.isValid() && d->elementById.value(id.toInt()) == element)
            d->elementById.remove(id.toInt());
    }

    // Nothing may keep pointing into an element that is about to go.
    for (CSubCircuitElementNode *terminal : std::as_const(d->terminals)) {
        if (terminal->internalElement() == element) {
            terminal->setInternalElement(nullptr);
            terminal->setInternalNode(nullptr);
            terminal->setInternalPropertyIndex(-1);
        }
    }
    IEditableProperties *props = ElementCasts::editableProperties(element);
    for (SubCircuitProperty &record : d->properties) {
        if (props && record.target == props) {
            record.target = nullptr;
            record.targetIndex = -1;
        }
    }
    for (SubCircuitOutputVariable &variable : d->exposedOutputVariables) {
        if (variable.element == element)
            variable.element = nullptr;
    }
    for (ICircuitNode *node : std::as_const(d->nodes)) {
        if (auto *internal = qobject_cast<CSubCircuitInternalNode *>(node->containerObject()))
            internal->forgetElement(element);
    }
}

void CSubCircuit::removeElement(ICircuitElement *element)
{
    ICircuitOwner *owner = circuitOwner();
    if (!owner || !element || !d->elementObjects.contains(element)
        || element->circuit() != static_cast<ICircuit *>(this)) {
        return;
    }
    owner->elementAboutToBeRemoved(element);
    const QPointer<QObject> object = d->elementObjects.value(element);
    forgetElement(element);
    if (ICircuitElementEx *ex = ElementCasts::elementEx(element))
        ex->setCircuit(nullptr);
    emit elementRemoved(element);
    if (object)
        disposeElement(element, true);
}

int CSubCircuit::elementCount() const
{
    return d->elements.size();
}

ICircuitElement *CSubCircuit::element(int index) const
{
    return d->elements.value(index, nullptr);
}

void CSubCircuit::addNode(ICircuitNode *node)
{
    if (!node || d->nodeSet.contains(node))
        return;
    QObject *object = node->containerObject();
    if (!object || !object->qt_metacast("CSubCircuitInternalNode"))
        return;
    node->setNodeName(QStringLiteral("%1_%2").arg(d->caption, node->nodeName()));
    insertNode(node);
}

void CSubCircuit::insertNode(ICircuitNode *node)
{
    d->nodes.append(node);
    d->nodeSet.insert(node, true);
    emit nodeAdded(node);
}

void CSubCircuit::removeNode(ICircuitNode *node)
{
    if (!circuitOwner() || !node || !d->nodeSet.contains(node))
        return;
    QObject *object = node->containerObject();
    if (!object || !object->qt_metacast("CSubCircuitInternalNode"))
        return;
    d->nodes.removeAll(node);
    d->nodeSet.remove(node);
    emit nodeRemoved(node);
}

int CSubCircuit::nodeCount() const
{
    return d->nodes.size();
}

ICircuitNode *CSubCircuit::node(int index) const
{
    return d->nodes.value(index, nullptr);
}

QList<ICircuitNode *> CSubCircuit::findNodes(const QString &name)
{
    QList<ICircuitNode *> found;
    if (name.isEmpty())
        return found;
    QList<int> positions;
    for (int i = 0; i < d->nodes.size(); ++i) {
        if (d->nodes.at(i)->nodeName() == name) {
            found.append(d->nodes.at(i));
            positions.append(i);
        }
    }
    const int n = positions.size();
    if (n > 1 && positions.at(n - 1) - positions.at(n - 2) != 1) {
        QList<ICircuitNode *> reordered;
        reordered.reserve(d->nodes.size());
        for (int i = n - 1; i >= 0; --i)
            reordered.append(found.at(i));
        int next = 0;
        for (int i = 0; i < d->nodes.size(); ++i) {
            if (next < n && positions.at(next) == i) {
                ++next;
                continue;
            }
            reordered.append(d->nodes.at(i));
        }
        d->nodes = reordered;
    }
    return found;
}

void CSubCircuit::clear()
{
    ICircuitOwner *owner = circuitOwner();
    if (!owner)
        return;

    // From the front, one at a time: what listeners see stays as removeNode
    // leaves it, without searching the list for each node.
    while (!d->nodes.isEmpty()) {
        ICircuitNode *node = d->nodes.takeFirst();
        QObject *object = node->containerObject();
        if (d->nodeSet.remove(node) && object && object->qt_metacast("CSubCircuitInternalNode"))
            emit nodeRemoved(node);
        delete node->containerObject();
    }

    while (!d->elements.isEmpty()) {
        ICircuitElement *element = d->elements.first();
        const QPointer<QObject> object = d->elementObjects.value(element);
        owner->elementAboutToBeRemoved(element);
        removeElement(element);
        if (d->elementObjects.contains(element)) {
            // Not ours to remove by the rules above (it names another
            // circuit); it still leaves this one.
            forgetElement(element);
        }
        // removeElement handed it to a factory or scheduled its deletion;
        // whatever still lives is destroyed here, once.
        delete object.data();
    }
}

// ---- global variables -----------------------------------------------------

void CSubCircuit::addGlobalVariable(const QString &name, const QVariant &value, bool typeFlag)
{
    SubCircuitGlobalVariable variable;
    variable.name = name;
    variable.typeFlag = typeFlag;
    variable.isString = false;
    variable.valueIndex = d->globalVariableProperties.size();
    d->globalVariables.append(variable);

    SubCircuitProperty record;
    record.name = name;
    record.group = QStringLiteral("Global Variables");
    record.value = value;
    d->globalVariableProperties.append(record);
    emit propertyConfigurationChanged();
}

void CSubCircuit::addStringGlobalVariable(const QString &name, const QString &value)
{
    addGlobalVariable(name, QVariant(value), false);
    d->globalVariables.last().isString = true;
}

bool CSubCircuit::isStringGlobalVariable(int index) const
{
    return index >= 0 && index < d->globalVariables.size() && d->globalVariables.at(index).isString;
}

void CSubCircuit::removeGlobalVariable(const QString &name)
{
    int position = -1;
    for (int i = 0; i < d->globalVariables.size(); ++i) {
        if (d->globalVariables.at(i).name == name) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return;
    d->globalVariables.removeAt(position);
    for (int i = position; i < d->globalVariables.size(); ++i)
        --d->globalVariables[i].valueIndex;
    for (int i = 0; i < d->globalVariableProperties.size(); ++i) {
        if (d->globalVariableProperties.at(i).name == name) {
            d->globalVariableProperties.removeAt(i);
            break;
        }
    }
    emit propertyConfigurationChanged();
}

void CSubCircuit::setGlobalVariableValue(const QString &name, const QString &value)
{
    for (const SubCircuitGlobalVariable &variable : std::as_const(d->globalVariables)) {
        if (variable.name != name)
            continue;
        if (variable.valueIndex >= 0 && variable.valueIndex < d->globalVariableProperties.size())
            d->globalVariableProperties[variable.valueIndex].value = QVariant(value);
        emit propertyChanged(name);
        return;
    }
}

QVariant CSubCircuit::globalVariableValue(int index) const
{
    if (index < 0 || index >= d->globalVariables.size())
        return QVariant();
    const int valueIndex = d->globalVariables.at(index).valueIndex;
    if (valueIndex < 0 || valueIndex >= d->globalVariableProperties.size())
        return QVariant();
    return d->globalVariableProperties.at(valueIndex).value;
}

QVariant CSubCircuit::globalVariableValueByName(const QString &name) const
{
    for (int i = 0; i < d->globalVariables.size(); ++i) {
        if (d->globalVariables.at(i).name == name)
            return globalVariableValue(i);
    }
    return QVariant();
}

int CSubCircuit::globalVariableCount() const
{
    return d->globalVariables.size();
}

QString CSubCircuit::globalVariableName(int index) const
{
    return index >= 0 && index < d->globalVariables.size() ? d->globalVariables.at(index).name : QString();
}

bool CSubCircuit::isGlobalVariableFlagged(int index) const
{
    return index >= 0 && index < d->globalVariables.size() && d->globalVariables.at(index).typeFlag;
}

int CSubCircuit::inertOperationA(int) { return 0; }
int CSubCircuit::inertOperationB(int, int) { return 0; }
int CSubCircuit::inertOperationC(const QString &) { return 0; }
void CSubCircuit::inertOperationD(int) {}
int CSubCircuit::inertOperationE() { return 0; }
int CSubCircuit::inertOperationF(int) { return 0; }

// ---- output variable entries ----------------------------------------------

void CSubCircuit::setOutputVariable(const QString &name, const QString &definition)
{
    for (CircuitOutputVariableEntry &entry : d->circuitOutputVariables) {
        if (entry.name == name) {
            entry.definition = definition;
            return;
        }
    }
    for (CircuitOutputVariableEntry &entry : d->circuitOutputVariables) {
        if (entry.definition == definition) {
            entry.name = name;
            return;
        }
    }
    d->circuitOutputVariables.append({name, definition});
}

void CSubCircuit::removeOutputVariable(const QString &name)
{
    for (int i = 0; i < d->circuitOutputVariables.size(); ++i) {
        if (d->circuitOutputVariables.at(i).name == name) {
            d->circuitOutputVariables.removeAt(i);
            return;
        }
    }
}

int CSubCircuit::outputVariableCount() const
{
    return d->circuitOutputVariables.size();
}

QString CSubCircuit::outputVariableName(int index) const
{
    return index >= 0 && index < d->circuitOutputVariables.size() ? d->circuitOutputVariables.at(index).name
                                                                  : QString();
}

QString CSubCircuit::outputVariableExpression(int index) const
{
    return index >= 0 && index < d->circuitOutputVariables.size()
               ? d->circuitOutputVariables.at(index).definition
               : QString();
}
