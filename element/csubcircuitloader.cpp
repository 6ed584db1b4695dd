#include "csubcircuitloader.h"

#include "compactmap_p.h"
#include "csubcircuit.h"
#include "csubcircuit_p.h"
#include "csubcircuitformernames.h"
#include "csubcircuithostservices.h"
#include "csubcircuitinternalnode.h"
#include "elementcasts_p.h"

#include "domaccess.h"
#include "icircuitelementfactory.h"
#include "ielementdesc.h"
#include "iqobjectloadsave.h"
#include "iqobjectloadsaveext.h"
#include "isubcircuitelementdesc.h"
#include "ixmlutils.h"

#include <QHash>

namespace {

// Shared by every sub-circuit element of the process, whatever its type.
int g_captionCounter = 0;

// Nesting deeper than this is refused like a cycle: the stack would not hold it.
constexpr int MaxNesting = 64;

// The types being loaded, outermost first: one element's load creates its
// internal elements, which load in turn on the same thread.
struct LoadChain
{
    QStringList types;
    QString refusal; // set by the innermost refused load, read by every outer one
};

LoadChain &chain()
{
    static LoadChain c;
    return c;
}

// What a load reads of an entry's document, found once per entry while a
// placement loads: a hierarchy loads each entry thousands of times.
struct DocumentParts
{
    QDomDocument document; // keeps the elements below alive
    QList<SubCircuitInnerElement> elements;
    QList<SubCircuitInnerNode> nodes;
    QList<QDomElement> globals, outputs, parameters;
    QList<SubCircuitTerminalRecord> terminals;
    CSubCircuitFormerNames::Table formerNames;
};

// Filled while a placement loads, emptied when it ends: the document of an
// entry may change between placements, never within one.
QHash<ISubCircuitElementDesc *, DocumentParts> &partsCache()
{
    static QHash<ISubCircuitElementDesc *, DocumentParts> cache;
    return cache;
}

QList<SubCircuitTerminalRecord> readTerminals(const Dorn::DomAccess &access)
{
    QList<SubCircuitTerminalRecord> terminals;
    for (QDomElement n = access.query(QStringLiteral("SubCircuitInfo.Nodes.Node")).element(); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node"))) {
        auto *look = new CSubCircuitTerminalLook;
        look->name = n.attribute(QStringLiteral("ElementNodeName"));
        look->description = n.attribute(QStringLiteral("ElementNodeType"));
        const QString colorName = n.attribute(QStringLiteral("Color"));
        if (!colorName.isEmpty())
            look->color.setNamedColor(colorName);
        look->basePosition = QPointF(n.attribute(QStringLiteral("X")).toDouble(),
                                     n.attribute(QStringLiteral("Y")).toDouble());
        SubCircuitTerminalRecord terminal;
        terminal.look = QSharedDataPointer<CSubCircuitTerminalLook>(look);
        terminal.elementId = n.attribute(QStringLiteral("ElementID")).toInt(nullptr, 10);
        terminal.originalName = n.attribute(QStringLiteral("ElementNodeOriginalName"));
        terminals.append(terminal);
    }
    return terminals;
}

int wholeNumber(const QDomElement &e, const QString &attribute)
{
    return e.attribute(attribute).toInt(nullptr, 10);
}

SubCircuitInnerElement readInnerElement(const QDomElement &e)
{
    SubCircuitInnerElement element;
    element.dom = e;
    element.type = e.attribute(QStringLiteral("ElementType"));
    element.id = wholeNumber(e, QStringLiteral("ID"));
    element.hasModel = e.hasAttribute(QStringLiteral("ModelName"));
    element.model = e.attribute(QStringLiteral("ModelName"));
    element.saved = SavedObjectRecord::fromDom(e);
    return element;
}

SubCircuitInnerNode readInnerNode(const QDomElement &n)
{
    SubCircuitInnerNode node;
    node.dom = n;
    node.name = n.attribute(QStringLiteral("Name"));
    const QString tag = QStringLiteral("ElementNode");
    for (QDomElement ref = n.firstChildElement(tag); !ref.isNull(); ref = ref.nextSiblingElement(tag))
        node.terminals.append({wholeNumber(ref, QStringLiteral("ElementID")), ref.attribute(QStringLiteral("ElementNodeName"))});
    node.saved = SavedObjectRecord::fromDom(n);
    return node;
}

DocumentParts readParts(ISubCircuitElementDesc *desc)
{
    DocumentParts parts;
    parts.document = desc->subCircuitDocument();
    const Dorn::DomAccess access(parts.document);
    // What each element and net saved, read once here rather than from the
    // document at every load.
    const QList<QDomElement> elements = access.query(QStringLiteral("CircuitInfo.Elements.Element")).elements();
    parts.elements.reserve(elements.size());
    for (const QDomElement &e : elements)
        parts.elements.append(readInnerElement(e));
    const QList<QDomElement> nodes = access.query(QStringLiteral("CircuitInfo.Nodes.Node")).elements();
    parts.nodes.reserve(nodes.size());
    for (const QDomElement &n : nodes)
        parts.nodes.append(readInnerNode(n));
    parts.globals = access.query(QStringLiteral("CircuitInfo.GlobalVariables.GlobalVariable")).elements();
    parts.outputs = access.query(QStringLiteral("SubCircuitInfo.OutputVariables.OutputVariable")).elements();
    parts.parameters = access.query(QStringLiteral("SubCircuitInfo.Parameters.Parameter")).elements();
    parts.terminals = readTerminals(access);
    parts.formerNames = CSubCircuitFormerNames::read(parts.document);
    return parts;
}

const DocumentParts &partsOf(ISubCircuitElementDesc *desc)
{
    auto &cache = partsCache();
    auto it = cache.find(desc);
    if (it == cache.end())
        it = cache.insert(desc, readParts(desc));
    return it.value();
}

ISubCircuitElementDesc *subCircuitDesc(IElementDesc *desc)
{
    void *self = nullptr;
    void *iface = nullptr;
    if (!desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &self))
        return nullptr;
    if (!desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &iface))
        return nullptr;
    return static_cast<ISubCircuitElementDesc *>(iface);
}

} // namespace

QList<SubCircuitTerminalRecord> CSubCircuitLoader::terminals(ISubCircuitElementDesc *desc)
{
    if (!desc)
        return {};
    if (chain().types.isEmpty())
        return readTerminals(Dorn::DomAccess(desc->subCircuitDocument()));
    return partsOf(desc).terminals;
}

CSubCircuitLoader::CSubCircuitLoader(CSubCircuit *element)
    : m_element(element), d(element->d)
{
}

QString CSubCircuitLoader::load(IElementDesc *desc)
{
    d->elementDesc = desc;
    if (!desc)
        return QString();

    LoadChain &loading = chain();
    const QString type = desc->elementTypeName();
    const qsizetype first = loading.types.indexOf(type);
    if (first >= 0 || loading.types.size() >= MaxNesting) {
        const QStringList path = loading.types.mid(first >= 0 ? first : 0) + QStringList(type);
        loading.refusal = first >= 0
            ? QStringLiteral("recursive: %1").arg(path.join(QLatin1String(" includes ")))
            : QStringLiteral("nested deeper than %1 levels").arg(MaxNesting);
        return loading.refusal;
    }
    const bool outermost = loading.types.isEmpty();
    if (outermost) {
        CSubCircuit::holdInnerNames(true);
        CSubCircuitHostServices::holdDuringLoad(true);
    }
    loading.types.append(type);
    const QString refusal = loadContents(desc);
    loading.types.removeLast();
    if (outermost) {
        m_element->passPendingTerminalsDown();
        CSubCircuit::holdInnerNames(false);
        loading.refusal.clear();
        partsCache().clear();
        CSubCircuitHostServices::holdDuringLoad(false);
    }
    return refusal;
}

QString CSubCircuitLoader::loadContents(IElementDesc *desc)
{
    d->caption = QStringLiteral("%1$%2").arg(desc->elementName(), QString::number(g_captionCounter++));
    d->caption.replace(QLatin1Char('.'), QLatin1Char('_'));

    ISubCircuitElementDesc *subDesc = subCircuitDesc(desc);
    if (!subDesc)
        return QString();

    m_loadSave = CSubCircuitHostServices::cachedLoadSave();
    QObject *loadSaveObject = m_loadSave ? m_loadSave->containerObject() : nullptr;
    m_loadSaveExt = loadSaveObject ? static_cast<IQObjectLoadSaveExt *>(
                        loadSaveObject->qt_metacast("com.tarnwick.IQObjectLoadSaveExt/1.0"))
                                   : nullptr;
    m_xmlUtils = CSubCircuitHostServices::cachedXmlUtils();
    CSubCircuitHostServices::cachedNameService();
    m_factory = CSubCircuitHostServices::elementFactory();
    d->internalFactory = m_factory;
    d->internalFactoryObject = m_factory ? m_factory->containerObject() : nullptr;

    // A copy: loading the elements below adds to the cache.
    const DocumentParts parts = partsOf(subDesc);
    d->formerNames = parts.formerNames;

    for (const SubCircuitInnerElement &e : parts.elements) {
        if (!loadElement(e))
            return chain().refusal;
    }

    for (const SubCircuitInnerNode &n : parts.nodes)
        loadNode(n);

    const QList<ICircuitElement *> loaded = d->elements;
    for (ICircuitElement *element : loaded) {
        QObject *object = element->containerObject();
        if (object && object->metaObject()->indexOfMethod("resolveControlNodesAndBranches()") >= 0)
            QMetaObject::invokeMethod(object, "resolveControlNodesAndBranches", Qt::DirectConnection);
    }

    for (const QDomElement &g : parts.globals) {
        m_element->addGlobalVariable(g.attribute(QStringLiteral("Name")),
                                     QVariant(g.attribute(QStringLiteral("Value"))),
                                     wholeNumber(g, QStringLiteral("Type")) != 0);
    }

    for (const QDomElement &o : parts.outputs)
        loadOutputVariable(o);

    d->parameterGroups.clear();
    for (const QDomElement &p : parts.parameters) {
        if (wholeNumber(p, QStringLiteral("Group")) > 0)
            loadParameter(p);
    }
    for (const QDomElement &p : parts.parameters) {
        if (wholeNumber(p, QStringLiteral("Group")) == 0)
            loadParameter(p);
    }

    // A nested element is named when the circuit holding it adds it (see
    // CSubCircuit::addElement): named here too, its names were drawn and
    // replaced at once.
    if (chain().types.size() > 1)
        d->nodeNamesDeferred = true;
    else
        m_element->makeNodeNamesUnique();
    return QString();
}

bool CSubCircuitLoader::loadElement(const SubCircuitInnerElement &e)
{
    if (e.type.isEmpty() || !m_factory)
        return true;
    ICircuitElement *element = m_factory->createElement(e.type);
    // An unknown type is left out; a refused one refuses this element too.
    if (!element)
        return chain().refusal.isEmpty();
    QObject *object = element->containerObject();
    IEditableProperties *props = ElementCasts::editableProperties(element);

    // The node names saved with the element belong to the circuit it was
    // saved from; the terminals go back to the names they were created with.
    // Every property of a terminal's name, the last value of a name winning;
    // the usual few on the stack (one allocation per element built adds up
    // in a hierarchy).
    CompactMap<QString, QString, 8> terminalValues;
    if (props) {
        const int count = props->propertyCount();
        for (int i = 0; i < count; ++i) {
            if (props->propertyGroup(i) != QLatin1String("Nodes"))
                continue;
            const QVariant value = props->propertyValue(i);
            if (value.isValid())
                terminalValues.insert(props->propertyName(i), value.toString());
        }
    }

    if (ICircuitElementEx *ex = ElementCasts::elementEx(element))
        ex->setCircuit(m_element);
    if (object)
        object->setProperty("_UniqueId_", QVariant(e.id));
    if (e.hasModel)
        element->setAssignedModel(e.model);
    // A nested element's nodes are named when it is added below: named
    // for the caption restored here too, they were named twice.
    auto *nested = qobject_cast<CSubCircuit *>(object);
    if (nested)
        nested->d->deferNodeNames = true;
    if (m_loadSaveExt && object)
        m_loadSaveExt->loadSavedObject(object, nested ? withCurrentNames(nested, e.saved) : e.saved);
    else if (m_loadSave && object)
        m_loadSave->loadObject(object, e.dom.ownerDocument(), nested ? withCurrentNames(nested, e.dom) : e.dom);
    if (nested)
        nested->d->deferNodeNames = false;
    if (object)
        object->setProperty("__OriginalElementCaption__", QVariant(element->caption()));

    if (props && !terminalValues.isEmpty()) {
        const int count = props->propertyCount();
        for (int i = 0; i < count; ++i) {
            if (const QString *value = terminalValues.lookup(props->propertyName(i)))
                props->setPropertyValue(i, QVariant(*value));
        }
    }

    m_element->addElement(element);
    return true;
}

// The element as saved, with each property the nested entry renamed since
// under its name now, so that its value is kept.
QDomElement CSubCircuitLoader::withCurrentNames(CSubCircuit *nested, const QDomElement &e)
{
    if (nested->d->formerNames.isEmpty())
        return e;
    const auto renamed = [nested](const QDomElement &p) {
        return nested->currentPropertyName(p.attribute(SavedObjectForm::GroupAttribute),
                                           p.attribute(SavedObjectForm::NameAttribute));
    };
    const QString &tag = SavedObjectForm::EditableTag;
    bool any = false;
    for (QDomElement p = e.firstChildElement(tag); !p.isNull() && !any; p = p.nextSiblingElement(tag))
        any = !renamed(p).isEmpty();
    if (!any)
        return e;
    // The entry's document is shared by every load: the copy is renamed.
    QDomElement copy = e.cloneNode(true).toElement();
    for (QDomElement p = copy.firstChildElement(tag); !p.isNull(); p = p.nextSiblingElement(tag)) {
        const QString now = renamed(p);
        if (!now.isEmpty())
            p.setAttribute(SavedObjectForm::NameAttribute, now);
    }
    return copy;
}

// The same for what was read of it.
SavedObjectRecord CSubCircuitLoader::withCurrentNames(CSubCircuit *nested, const SavedObjectRecord &saved)
{
    if (nested->d->formerNames.isEmpty())
        return saved;
    // The entry's record is shared by every load: a renamed one is a copy.
    SavedObjectRecord copy = saved;
    for (SavedObjectRecord::Editable &p : copy.editables) {
        const QString now = nested->currentPropertyName(p.group, p.name);
        if (!now.isEmpty())
            p.name = now;
    }
    return copy;
}

void CSubCircuitLoader::loadNode(const SubCircuitInnerNode &n)
{
    if (!m_xmlUtils)
        return;
    const QList<SubCircuitInnerNode::Terminal> &refs = n.terminals;
    if (refs.size() < 2)
        return;

    auto resolve = [this](const SubCircuitInnerNode::Terminal &ref) -> ICircuitElementNode * {
        ICircuitElement *element = m_element->elementByUniqueId(ref.elementId);
        return element ? element->elementNode(ref.name) : nullptr;
    };

    ICircuitElementNode *first = resolve(refs.at(0));
    ICircuitElementNode *second = resolve(refs.at(1));
    if (!first || !second)
        return;

    auto *node = new CSubCircuitInternalNode(m_element);
    node->setCircuit(m_element);
    node->connectElementNode(first);
    node->connectElementNode(second);
    for (int i = 2; i < refs.size(); ++i) {
        ICircuitElementNode *terminal = resolve(refs.at(i));
        // The node keeps what it joined so far but stays out of the circuit;
        // it is freed with the element.
        if (!terminal)
            return;
        node->connectElementNode(terminal);
    }

    if (m_loadSaveExt)
        m_loadSaveExt->loadSavedObject(node, n.saved);
    else if (m_loadSave)
        m_loadSave->loadObject(node, n.dom.ownerDocument(), n.dom);
    // Named as saved at once: the name addNode would give it first (the
    // caption and the name) was replaced on the next line, after every
    // terminal on the node had been written with it.
    m_element->insertNode(node);
    node->setNodeName(n.name);
}

void CSubCircuitLoader::loadOutputVariable(const QDomElement &o)
{
    SubCircuitOutputVariable variable;
    variable.name = o.attribute(QStringLiteral("Name"));
    variable.element = m_element->elementByUniqueId(wholeNumber(o, QStringLiteral("ElementID")));
    variable.outVarName = o.attribute(QStringLiteral("OutVarName"));
    d->exposedOutputVariables.append(variable);
}

void CSubCircuitLoader::loadParameter(const QDomElement &p)
{
    const int elementId = wholeNumber(p, QStringLiteral("ElementID"));
    const QString elementParameter = p.attribute(QStringLiteral("ElementParameter"));
    const QString type = p.attribute(QStringLiteral("ParameterType"));
    const int group = wholeNumber(p, QStringLiteral("Group"));

    SubCircuitProperty record;
    record.name = p.attribute(QStringLiteral("Name"));
    record.group = type;
    record.value = QVariant(p.attribute(QStringLiteral("ParameterValue")));
    record.targetIndex = -1;

    if (group > 0) {
        auto it = d->parameterGroups.find(group);
        if (it == d->parameterGroups.end())
            it = d->parameterGroups.insert(group, d->parameterGroups.size() + 1);
        record.group = QStringLiteral("%1 - Group %2").arg(type, QString::number(it.value()));
        // A group shares one value: a file whose members differ gets the
        // first member's for all, or the element would simulate values its
        // one group does not show, and a reopening would change them.
        for (const SubCircuitProperty &member : std::as_const(d->properties)) {
            if (member.group == record.group) {
                record.value = member.value;
                break;
            }
        }
    }

    ICircuitElement *element = m_element->elementByUniqueId(elementId);
    record.target = ElementCasts::editableProperties(element);
    if (record.target) {
        // A nested sub-circuit shows a grouped parameter in "rparams - Group
        // 1", its file says "rparams"; and it may have renamed the parameter
        // since this file was written.
        auto *nested = element ? qobject_cast<CSubCircuit *>(element->containerObject()) : nullptr;
        const QString renamed = nested ? nested->currentPropertyName(type, elementParameter) : QString();
        const QString groupPrefix = type + QLatin1String(" - Group ");
        const int count = record.target->propertyCount();
        for (const QString &wanted : {elementParameter, renamed}) {
            for (int i = 0; i < count && record.targetIndex < 0 && !wanted.isEmpty(); ++i) {
                const QString group = record.target->propertyGroup(i);
                if ((group == type || (nested && group.startsWith(groupPrefix)))
                    && record.target->propertyName(i) == wanted) {
                    record.targetIndex = i;
                }
            }
        }
        if (group > 0 && record.targetIndex >= 0 && record.target->propertyValue(record.targetIndex) != record.value)
            record.target->setPropertyValue(record.targetIndex, record.value);
    }
    d->properties.append(record);
}
