/*
 * Reads what a placed library entry's file says about its contents and matches it against the
 * placed element's inner circuit. Internal elements are found by the "_UniqueId_" property on
 * their container objects (elementId, elementById). The file's parsed records come from a
 * HostEntryFileCache, and a local one is made for the call when the caller passes none.
 * terminals() binds each symbol terminal to an internal terminal through boundTerminal and
 * terminalName, which follows renames the file records. joinedTerminals() merges the file's nets
 * over those same keys and groups the symbol terminals that land on one net.
 */
#include "hostentryfile.h"

#include "hostentryfilecache.h"

#include <icircuit.h>
#include <icircuitelement.h>
#include <ielementdesc.h>
#include <isubcircuitelementdesc.h>

#include <QDomElement>
#include <QHash>
#include <QMetaObject>
#include <QStringList>

#include <algorithm>

namespace {

// The container object is asked for the ICircuit interface through qt_metacast; the result is null
// when there is no container object or it does not implement that interface.
ICircuit *innerCircuitOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
}

// The internal terminal a symbol terminal stands for: its original name is
// the element's caption when it was saved, "_", and the terminal's name.
QString boundTerminal(ICircuitElement *element, const QString &originalName, const QString &savedCaption,
                      HostEntryFileCache *cache)
{
    const QStringList names = element->elementNodeNames();
    const QString prefix = savedCaption + QLatin1Char('_');
    // The caption route needs a non-empty caption, since an empty one would make the prefix "_"
    // alone. Example: caption "R1" and original name "R1_p" look up terminal "p".
    if (!savedCaption.isEmpty() && originalName.startsWith(prefix)) {
        const QString now = HostEntryFile::terminalName(element, originalName.mid(prefix.size()), cache);
        if (!now.isEmpty())
            return now;
    }
    // Saved without its caption: the longest terminal name that ends it.
    QString best;
    // Fallback example: with terminals "p" and "in_p", the original "U1_in_p" ends with both "_p"
    // and "_in_p", and the longer one, "in_p", wins. The result is empty when no terminal matches.
    for (const QString &name : names) {
        if ((originalName == name || originalName.endsWith(QLatin1Char('_') + name)) && name.size() > best.size())
            best = name;
    }
    return best;
}

} // namespace

QString HostEntryFile::terminalName(ICircuitElement *element, const QString &savedName, HostEntryFileCache *cache)
{
    const QStringList names = element ? element->elementNodeNames() : QStringList();
    // A name the element still has wins before any former names are consulted.
    if (names.contains(savedName))
        return savedName;
    // A nested entry keeps the names of terminals it renamed since its
    // holder was saved.
    ISubCircuitElementDesc *entry = entryOf(element);
    // An element that is not a placed sub-circuit, or an empty saved name, gets no answer.
    if (!entry || savedName.isEmpty())
        return QString();
    // Without a caller's cache the document is parsed for this call alone.
    HostEntryFileCache once;
    const HostEntryFileCache::Version &file = (cache ? cache : &once)->version(entry, entry->subCircuitDocument());
    // A name still current in the file is kept; otherwise it is mapped through the file's former
    // names. The result counts only if the placed element has that terminal now, so a rename its
    // contents do not carry yet gives empty.
    const QString now = file.terminalNames.contains(savedName) ? savedName : file.formerTerminalNames.value(savedName);
    return names.contains(now) ? now : QString();
}

QDomElement HostEntryFile::namedItem(const QDomElement &list, const QString &nameAttribute, const QString &name)
{
    // This is the first item that once had the name. It is kept while the scan goes on, because a
    // later item may hold the name now.
    QDomElement formerly;
    for (QDomElement item = list.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        if (item.attribute(nameAttribute) == name)
            return item;
        // The loop stops once a former holder is found, so the first item in file order that had
        // the name wins.
        for (QDomElement former = item.firstChildElement(QStringLiteral("FormerName")); !former.isNull() && formerly.isNull();
             former = former.nextSiblingElement(QStringLiteral("FormerName"))) {
            if (former.attribute(QStringLiteral("Name")) == name)
                formerly = item;
        }
    }
    // A name in use now is that item's, whatever another had before.
    return formerly;
}

bool HostEntryFile::matchesFile(ICircuitElement *element)
{
    ISubCircuitElementDesc *entry = entryOf(element);
    ICircuit *inner = element ? innerCircuitOf(element) : nullptr;
    if (!entry || !inner)
        return false;
    const QDomElement root = entry->subCircuitDocument().documentElement();
    int elements = 0;
    const QDomElement list = root.firstChildElement(QStringLiteral("CircuitInfo")).firstChildElement(QStringLiteral("Elements"));
    for (QDomElement e = list.firstChildElement(QStringLiteral("Element")); !e.isNull(); e = e.nextSiblingElement(QStringLiteral("Element")))
        ++elements;
    QStringList terminals;
    const QDomElement nodes = root.firstChildElement(QStringLiteral("SubCircuitInfo")).firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement node = nodes.firstChildElement(QStringLiteral("Node")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("Node")))
        terminals << node.attribute(QStringLiteral("ElementNodeName"));
    // Only the count of Element children and the set of terminal names are compared. Sorting both
    // lists makes the symbol's terminal order irrelevant.
    QStringList placed = element->elementNodeNames();
    terminals.sort();
    placed.sort();
    return elements == inner->elementCount() && terminals == placed;
}

ISubCircuitElementDesc *HostEntryFile::entryOf(ICircuitElement *element)
{
    IElementDesc *desc = element ? element->elementDesc() : nullptr;
    void *found = nullptr;
    // The result is null when the element or its description is missing, when the query fails, or
    // when it yields no pointer.
    return desc && desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &found) && found
        ? static_cast<ISubCircuitElementDesc *>(found)
        : nullptr;
}

int HostEntryFile::elementId(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    bool ok = false;
    // The result is -1 for a null element, a missing container, or a property that does not
    // convert to an int.
    const int id = object ? object->property("_UniqueId_").toInt(&ok) : -1;
    return ok ? id : -1;
}

ICircuitElement *HostEntryFile::elementById(ICircuit *circuit, int id)
{
    // This is a linear scan that returns the first element with that ID; a null circuit or a
    // negative ID gives null.
    for (int i = 0; circuit && id >= 0 && i < circuit->elementCount(); ++i) {
        if (elementId(circuit->element(i)) == id)
            return circuit->element(i);
    }
    return nullptr;
}

QDomDocument HostEntryFile::builtFrom(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    QDomDocument doc;
    // The plugin's elements answer by signature; others are their entry's.
    if (object && object->metaObject()->indexOfMethod("builtFromDocument()") >= 0)
        QMetaObject::invokeMethod(object, "builtFromDocument", Qt::DirectConnection, Q_RETURN_ARG(QDomDocument, doc));
    if (doc.isNull()) {
        if (ISubCircuitElementDesc *entry = entryOf(element))
            doc = entry->subCircuitDocument();
    }
    return doc;
}

QList<HostEntryFile::Terminal> HostEntryFile::terminals(ICircuitElement *element, HostEntryFileCache *cache)
{
    ISubCircuitElementDesc *entry = entryOf(element);
    return entry ? terminals(element, entry->subCircuitDocument(), cache) : QList<Terminal>();
}

QList<HostEntryFile::Terminal> HostEntryFile::terminals(ICircuitElement *element, const QDomDocument &doc,
                                                        HostEntryFileCache *cache)
{
    QList<Terminal> result;
    ICircuit *inner = element ? innerCircuitOf(element) : nullptr;
    // Without a document or an inner circuit the list is empty, even if the symbol has terminals.
    if (doc.isNull() || !inner)
        return result;
    HostEntryFileCache once;
    if (!cache)
        cache = &once;
    const HostEntryFileCache::Version &file = cache->version(entryOf(element), doc);
    for (const HostEntryFileCache::SymbolTerminal &symbol : file.symbolTerminals) {
        Terminal t;
        t.name = symbol.name;
        // A symbol terminal whose ID is invalid or matches no inner element is still appended with
        // elementId -1, so the list keeps the symbol's order and count.
        ICircuitElement *internal = symbol.idValid ? elementById(inner, symbol.id) : nullptr;
        if (internal) {
            // The binding reads the first non-empty caption saved for that ID, not the last one.
            t.internalTerminal = boundTerminal(internal, symbol.originalName, file.firstCaption.value(symbol.id), cache);
            // elementId is set only when an internal terminal was found, so -1 always goes with an
            // empty internalTerminal.
            if (!t.internalTerminal.isEmpty())
                t.elementId = symbol.id;
        }
        result.append(t);
    }
    return result;
}

QString HostEntryFile::shapeOf(ICircuitElement *element)
{
    QString shape;
    ICircuit *inner = element ? innerCircuitOf(element) : nullptr;
    for (int i = 0; inner && i < inner->elementCount(); ++i) {
        ICircuitElement *e = inner->element(i);
        const int id = elementId(e);
        // The fields are separated by \x01, terminal names by \x02, and each element ends with
        // \x03. The caption enters only for elements without an ID, and the entry's address in hex
        // tells which entry an inner element belongs to.
        shape += QString::number(id) + QLatin1Char('\x01') + (id >= 0 ? QString() : e->caption()) + QLatin1Char('\x01')
            + QString::number(quintptr(entryOf(e)), 16) + QLatin1Char('\x01') + e->elementNodeNames().join(QLatin1Char('\x02'))
            + QLatin1Char('\x03');
    }
    return shape;
}

QList<QStringList> HostEntryFile::joinedTerminals(ICircuitElement *element, HostEntryFileCache *cache)
{
    QList<QStringList> groups;
    ISubCircuitElementDesc *entry = entryOf(element);
    if (!entry)
        return groups;
    HostEntryFileCache once;
    if (!cache)
        cache = &once;
    // The file's nets, each terminal of an internal element keyed by its
    // element's ID and its name.
    QHash<QString, QString> parentOf;
    // This is the find step of a union-find over the keys in parentOf. Roots are never inserted,
    // so a key that is absent or maps to itself is a root.
    const auto find = [&parentOf](QString key) {
        while (parentOf.contains(key) && parentOf.value(key) != key)
            key = parentOf.value(key);
        return key;
    };
    ICircuit *inner = innerCircuitOf(element);
    const HostEntryFileCache::Version &file = cache->version(entry, entry->subCircuitDocument());
    // Placed ones alike are joined alike; only a cache kept for a task asks.
    const QString shape = cache != &once ? shapeOf(element) : QString();
    if (cache != &once) {
        if (const QList<QStringList> *known = cache->joinedTerminals(file, shape))
            return *known;
    }
    QString first;
    // Each ElementNode is joined to the first one of its net. A terminal listed in two nets merges
    // them: net A with (3,p),(5,n) and net B with (5,n),(8,x) end as one set.
    for (const HostEntryFileCache::NetTerminal &en : file.netTerminals) {
        if (en.firstOfNet)
            first.clear();
        // Keyed by the terminal's name now, as terminals() gives it.
        ICircuitElement *internal = en.idValid ? elementById(inner, en.id) : nullptr;
        const QString now = internal ? terminalName(internal, en.terminal, cache) : QString();
        // The key uses the current terminal name so that it matches what terminals() yields. When
        // the name cannot be resolved, the saved name still joins terminals within the file.
        const QString key = en.idText + QLatin1Char('\n') + (now.isEmpty() ? en.terminal : now);
        if (first.isEmpty())
            first = key;
        else if (find(key) != find(first))
            parentOf.insert(find(key), find(first));
    }
    QHash<QString, int> groupOf;
    for (const Terminal &t : terminals(element, cache)) {
        if (t.elementId < 0)
            continue;
        // The same key form, ID, newline and internal terminal, is looked up, so a symbol terminal
        // reaches its net's root.
        const QString net = find(QString::number(t.elementId) + QLatin1Char('\n') + t.internalTerminal);
        if (!groupOf.contains(net)) {
            groupOf.insert(net, groups.size());
            groups.append(QStringList());
        }
        QStringList &group = groups[groupOf.value(net)];
        // A symbol terminal is added only once even if it is bound twice to one net.
        if (!group.contains(t.name))
            group.append(t.name);
    }
    // A group of one is dropped: that terminal is joined to no other symbol terminal.
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const QStringList &g) { return g.size() < 2; }), groups.end());
    if (cache != &once)
        cache->keepJoinedTerminals(file, shape, groups);
    return groups;
}
