/*
 * Reads and keeps the "FormerName" children of each item in the entry's SubCircuitInfo lists:
 * terminals, parameters and output variables. read builds one table from kind-prefixed former
 * names to the names the items have now. carryForward compares two versions of an entry through
 * CSubCircuitChanges. For each item in after, it merges the former names it already has, the
 * former names of the item it came from in before, and that item's old name. Both functions drop
 * any former name that an item in the same list currently uses.
 */
#include "csubcircuitformernames.h"

#include "csubcircuitchanges.h"

#include <QSet>

namespace {

const QString formerTag = QStringLiteral("FormerName");
const QString nameAttribute = QStringLiteral("Name");

// Describes one list: its kind, the container tag under SubCircuitInfo, the item tag, and the
// attribute that holds an item's current name.
struct List
{
    CSubCircuitFormerNames::Kind kind;
    const char *list;
    const char *item;
    const char *nameAttribute;
};

// Terminals carry their name in "ElementNodeName"; parameters and output variables use "Name".
constexpr List lists[] = {
    {CSubCircuitFormerNames::Terminal, "Nodes", "Node", "ElementNodeName"},
    {CSubCircuitFormerNames::Parameter, "Parameters", "Parameter", "Name"},
    {CSubCircuitFormerNames::OutputVariable, "OutputVariables", "OutputVariable", "Name"},
};

// Returns the items in document order, or an empty list when SubCircuitInfo or the list element is
// absent.
QList<QDomElement> itemsOf(const QDomDocument &doc, const List &list)
{
    QList<QDomElement> items;
    const QDomElement info = doc.documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"));
    for (QDomElement e = info.firstChildElement(QLatin1String(list.list)).firstChildElement(QLatin1String(list.item));
         !e.isNull(); e = e.nextSiblingElement(QLatin1String(list.item))) {
        items.append(e);
    }
    return items;
}

// An element without a Name attribute contributes an empty string, which callers discard. A null
// item, such as a before item that was never found, yields an empty list.
QStringList formerNamesOf(const QDomElement &item)
{
    QStringList names;
    for (QDomElement f = item.firstChildElement(formerTag); !f.isNull(); f = f.nextSiblingElement(formerTag))
        names.append(f.attribute(nameAttribute));
    return names;
}

// An empty result means no earlier item; carryForward then adds nothing from before.
QString oldName(const CSubCircuitChanges &changes, CSubCircuitFormerNames::Kind kind, const QString &name)
{
    switch (kind) {
    case CSubCircuitFormerNames::Terminal:
        return changes.oldTerminalName(name);
    case CSubCircuitFormerNames::Parameter:
        return changes.oldParameterName(name);
    case CSubCircuitFormerNames::OutputVariable:
        return changes.oldOutputVariableName(name);
    }
    return QString();
}

} // namespace

// Prefixing the kind keeps the three lists apart in one table; for example, Parameter (1) with
// "R1" gives "1:R1".
QString CSubCircuitFormerNames::key(Kind kind, const QString &formerName)
{
    return QString::number(int(kind)) + QLatin1Char(':') + formerName;
}

CSubCircuitFormerNames::Table CSubCircuitFormerNames::read(const QDomDocument &entry)
{
    Table table;
    for (const List &list : lists) {
        const QList<QDomElement> items = itemsOf(entry, list);
        // The current names are gathered first so that a former name some item uses now is
        // skipped, whichever item declares it. When two items list the same former name, the later
        // one overwrites the earlier, so the last in document order wins.
        QSet<QString> current;
        for (const QDomElement &e : items)
            current.insert(e.attribute(QLatin1String(list.nameAttribute)));
        for (const QDomElement &e : items) {
            for (const QString &former : formerNamesOf(e)) {
                // A name in use now is that item's, whatever it was before.
                if (!former.isEmpty() && !current.contains(former))
                    table.insert(key(list.kind, former), e.attribute(QLatin1String(list.nameAttribute)));
            }
        }
    }
    return table;
}

bool CSubCircuitFormerNames::carryForward(const QDomDocument &before, QDomDocument &after)
{
    const CSubCircuitChanges changes(before, after);
    bool changed = false;
    for (const List &list : lists) {
        QHash<QString, QDomElement> previous;
        for (const QDomElement &e : itemsOf(before, list)) {
            const QString name = e.attribute(QLatin1String(list.nameAttribute));
            // When before has duplicate names, the first item in document order is the one whose
            // former names are inherited.
            if (!previous.contains(name))
                previous.insert(name, e);
        }
        const QList<QDomElement> items = itemsOf(after, list);
        QSet<QString> current;
        for (const QDomElement &e : items)
            current.insert(e.attribute(QLatin1String(list.nameAttribute)));
        // Taken by value because QDomElement is a handle; edits through e change the after
        // document.
        for (QDomElement e : items) {
            const QString name = e.attribute(QLatin1String(list.nameAttribute));
            const QString old = oldName(changes, list.kind, name);
            const QStringList held = formerNamesOf(e);
            // The order is held names, then the old item's former names, then the old name itself.
            // Example: "B" was renamed from "A", and "A" listed "Z"; with held empty, names
            // becomes ["Z","A"].
            QStringList names = held;
            if (!old.isEmpty()) {
                names += formerNamesOf(previous.value(old));
                names.append(old);
            }
            QStringList kept;
            // Drops empty names, names in use now, and repeats, keeping the first occurrence.
            for (const QString &former : std::as_const(names)) {
                if (!former.isEmpty() && !current.contains(former) && !kept.contains(former))
                    kept.append(former);
            }
            // The comparison includes order, so a reorder alone still rewrites the children and
            // counts as a change.
            if (kept == held)
                continue;
            changed = true;
            // Fetches the first child again after each removal, because the removed node cannot
            // lead to its sibling.
            for (QDomElement f = e.firstChildElement(formerTag); !f.isNull(); f = e.firstChildElement(formerTag))
                e.removeChild(f);
            for (const QString &former : std::as_const(kept)) {
                QDomElement f = after.createElement(formerTag);
                f.setAttribute(nameAttribute, former);
                e.appendChild(f);
            }
        }
    }
    return changed;
}
