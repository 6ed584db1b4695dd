#include "hostentryfile.h"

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

ICircuit *innerCircuitOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
}

// The internal terminal a symbol terminal stands for: its original name is
// the element's caption when it was saved, "_", and the terminal's name.
QString boundTerminal(ICircuitElement *element, const QString &originalName, const QString &savedCaption)
{
    const QStringList names = element->elementNodeNames();
    const QString prefix = savedCaption + QLatin1Char('_');
    if (!savedCaption.isEmpty() && originalName.startsWith(prefix)) {
        const QString now = HostEntryFile::terminalName(element, originalName.mid(prefix.size()));
        if (!now.isEmpty())
            return now;
    }
    // Saved without its caption: the longest terminal name that ends it.
    QString best;
    for (const QString &name : names) {
        if ((originalName == name || originalName.endsWith(QLatin1Char('_') + name)) && name.size() > best.size())
            best = name;
    }
    return best;
}

} // namespace

QString HostEntryFile::terminalName(ICircuitElement *element, const QString &savedName)
{
    const QStringList names = element ? element->elementNodeNames() : QStringList();
    if (names.contains(savedName))
        return savedName;
    // A nested entry keeps the names of terminals it renamed since its
    // holder was saved.
    ISubCircuitElementDesc *entry = entryOf(element);
    if (!entry || savedName.isEmpty())
        return QString();
    const QDomElement nodes = entry->subCircuitDocument().documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"))
                                  .firstChildElement(QStringLiteral("Nodes"));
    const QString now = namedItem(nodes, QStringLiteral("ElementNodeName"), savedName).attribute(QStringLiteral("ElementNodeName"));
    return names.contains(now) ? now : QString();
}

QDomElement HostEntryFile::namedItem(const QDomElement &list, const QString &nameAttribute, const QString &name)
{
    QDomElement formerly;
    for (QDomElement item = list.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        if (item.attribute(nameAttribute) == name)
            return item;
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
    QStringList placed = element->elementNodeNames();
    terminals.sort();
    placed.sort();
    return elements == inner->elementCount() && terminals == placed;
}

ISubCircuitElementDesc *HostEntryFile::entryOf(ICircuitElement *element)
{
    IElementDesc *desc = element ? element->elementDesc() : nullptr;
    void *found = nullptr;
    return desc && desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &found) && found
        ? static_cast<ISubCircuitElementDesc *>(found)
        : nullptr;
}

int HostEntryFile::elementId(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    bool ok = false;
    const int id = object ? object->property("_UniqueId_").toInt(&ok) : -1;
    return ok ? id : -1;
}

ICircuitElement *HostEntryFile::elementById(ICircuit *circuit, int id)
{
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

QList<HostEntryFile::Terminal> HostEntryFile::terminals(ICircuitElement *element)
{
    ISubCircuitElementDesc *entry = entryOf(element);
    return entry ? terminals(element, entry->subCircuitDocument()) : QList<Terminal>();
}

QList<HostEntryFile::Terminal> HostEntryFile::terminals(ICircuitElement *element, const QDomDocument &doc)
{
    QList<Terminal> result;
    ICircuit *inner = element ? innerCircuitOf(element) : nullptr;
    if (doc.isNull() || !inner)
        return result;
    const QDomElement root = doc.documentElement();
    const QDomElement elements = root.firstChildElement(QStringLiteral("CircuitInfo")).firstChildElement(QStringLiteral("Elements"));
    const QDomElement nodes = root.firstChildElement(QStringLiteral("SubCircuitInfo")).firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement node = nodes.firstChildElement(QStringLiteral("Node")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("Node"))) {
        Terminal t;
        t.name = node.attribute(QStringLiteral("ElementNodeName"));
        bool ok = false;
        const int id = node.attribute(QStringLiteral("ElementID")).toInt(&ok);
        ICircuitElement *internal = ok ? elementById(inner, id) : nullptr;
        if (internal) {
            QString caption;
            for (QDomElement e = elements.firstChildElement(QStringLiteral("Element")); !e.isNull() && caption.isEmpty();
                 e = e.nextSiblingElement(QStringLiteral("Element"))) {
                if (e.attribute(QStringLiteral("ID")).toInt() != id)
                    continue;
                for (QDomElement p = e.firstChildElement(QStringLiteral("Property")); !p.isNull();
                     p = p.nextSiblingElement(QStringLiteral("Property"))) {
                    if (p.attribute(QStringLiteral("Name")) == QLatin1String("Caption"))
                        caption = p.attribute(QStringLiteral("Value"));
                }
            }
            t.internalTerminal = boundTerminal(internal, node.attribute(QStringLiteral("ElementNodeOriginalName")), caption);
            if (!t.internalTerminal.isEmpty())
                t.elementId = id;
        }
        result.append(t);
    }
    return result;
}

QList<QStringList> HostEntryFile::joinedTerminals(ICircuitElement *element)
{
    QList<QStringList> groups;
    ISubCircuitElementDesc *entry = entryOf(element);
    if (!entry)
        return groups;
    // The file's nets, each terminal of an internal element keyed by its
    // element's ID and its name.
    QHash<QString, QString> parentOf;
    const auto find = [&parentOf](QString key) {
        while (parentOf.contains(key) && parentOf.value(key) != key)
            key = parentOf.value(key);
        return key;
    };
    ICircuit *inner = innerCircuitOf(element);
    const QDomElement nodes = entry->subCircuitDocument().documentElement().firstChildElement(QStringLiteral("CircuitInfo"))
                                  .firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement node = nodes.firstChildElement(QStringLiteral("Node")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("Node"))) {
        QString first;
        for (QDomElement en = node.firstChildElement(QStringLiteral("ElementNode")); !en.isNull();
             en = en.nextSiblingElement(QStringLiteral("ElementNode"))) {
            // Keyed by the terminal's name now, as terminals() gives it.
            const QString saved = en.attribute(QStringLiteral("ElementNodeName"));
            bool ok = false;
            const int id = en.attribute(QStringLiteral("ElementID")).toInt(&ok);
            ICircuitElement *internal = ok ? elementById(inner, id) : nullptr;
            const QString now = internal ? terminalName(internal, saved) : QString();
            const QString key = en.attribute(QStringLiteral("ElementID")) + QLatin1Char('\n') + (now.isEmpty() ? saved : now);
            if (first.isEmpty())
                first = key;
            else if (find(key) != find(first))
                parentOf.insert(find(key), find(first));
        }
    }
    QHash<QString, int> groupOf;
    for (const Terminal &t : terminals(element)) {
        if (t.elementId < 0)
            continue;
        const QString net = find(QString::number(t.elementId) + QLatin1Char('\n') + t.internalTerminal);
        if (!groupOf.contains(net)) {
            groupOf.insert(net, groups.size());
            groups.append(QStringList());
        }
        QStringList &group = groups[groupOf.value(net)];
        if (!group.contains(t.name))
            group.append(t.name);
    }
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const QStringList &g) { return g.size() < 2; }), groups.end());
    return groups;
}
