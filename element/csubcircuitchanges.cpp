/*
 * Compares two versions of a sub-circuit entry's file and reports how its interface changed. It
 * covers terminals, parameters and output variables that were added, removed or renamed,
 * parameters moved to another group, and whether the internal circuit differs. Each exposed item
 * under SubCircuitInfo is read into an Exposed record. match pairs old records with new ones by
 * name first, then by exact binding, then by loose binding; whatever stays unpaired counts as
 * added or removed. The constructor does this once per kind, every query reads the stored results,
 * and reversed gives the same changes from after back to before.
 */
#include "csubcircuitchanges.h"

#include <QHash>

namespace {

// One exposed terminal or parameter of an entry.
struct Exposed
{
    QString name;
    QString binding; // what it is bound to inside; empty when bound to nothing
    QString looseBinding; // the same without the element's ID, which shifts when elements go
    // Parsed from "Group" as a decimal number; 0 when the attribute is missing or not a number.
    int group = 0;
};

// Gives a null element when the root, SubCircuitInfo or the list is missing. The loops that use it
// then run zero times, so a missing list reads as empty.
QDomElement infoList(const QDomDocument &doc, const QString &list)
{
    return doc.documentElement().firstChildElement(QStringLiteral("SubCircuitInfo")).firstChildElement(list);
}

QList<Exposed> terminalsOf(const QDomDocument &doc)
{
    QList<Exposed> result;
    for (QDomElement n = infoList(doc, QStringLiteral("Nodes")).firstChildElement(QStringLiteral("Node"));
         !n.isNull(); n = n.nextSiblingElement(QStringLiteral("Node"))) {
        Exposed e;
        e.name = n.attribute(QStringLiteral("ElementNodeName"));
        const QString original = n.attribute(QStringLiteral("ElementNodeOriginalName"));
        // Example: ElementID "7" and original "R1_p" give binding "7\nR1_p" and loose binding
        // "R1_p". Without either attribute both stay empty, so the terminal can match only by
        // name.
        if (n.hasAttribute(QStringLiteral("ElementID")) && !original.isEmpty()) {
            e.looseBinding = original;
            e.binding = n.attribute(QStringLiteral("ElementID")) + QLatin1Char('\n') + original;
        }
        result.append(e);
    }
    return result;
}

// Parameters and output variables: bound to an element's own item, named
// by kind and name ("ParameterType"/"ElementParameter" or
// "OutVarType"/"OutVarName").
QList<Exposed> boundItemsOf(const QDomDocument &doc, const QString &list, const QString &item,
                            const QString &kindAttribute, const QString &nameAttribute)
{
    QList<Exposed> result;
    for (QDomElement p = infoList(doc, list).firstChildElement(item); !p.isNull(); p = p.nextSiblingElement(item)) {
        Exposed e;
        e.name = p.attribute(QStringLiteral("Name"));
        // Example: ElementID "3", kind "T" and name "R" give binding "3\nT\nR". The loose binding
        // puts OriginalName where the ID was, so it still matches after the ID shifts. An empty
        // name attribute leaves both bindings empty.
        const QString own = p.attribute(kindAttribute) + QLatin1Char('\n') + p.attribute(nameAttribute);
        if (!p.attribute(nameAttribute).isEmpty()) {
            e.binding = p.attribute(QStringLiteral("ElementID")) + QLatin1Char('\n') + own;
            e.looseBinding = p.attribute(QStringLiteral("OriginalName")) + QLatin1Char('\n') + own;
        }
        e.group = p.attribute(QStringLiteral("Group")).toInt(nullptr, 10);
        result.append(e);
    }
    return result;
}

QList<Exposed> parametersOf(const QDomDocument &doc)
{
    return boundItemsOf(doc, QStringLiteral("Parameters"), QStringLiteral("Parameter"),
                        QStringLiteral("ParameterType"), QStringLiteral("ElementParameter"));
}

QList<Exposed> outputVariablesOf(const QDomDocument &doc)
{
    return boundItemsOf(doc, QStringLiteral("OutputVariables"), QStringLiteral("OutputVariable"),
                        QStringLiteral("OutVarType"), QStringLiteral("OutVarName"));
}

// Elements written with their attributes in name order: the same content
// gives the same text whatever order the attributes were set in.
void canonical(const QDomElement &e, QString &out)
{
    // Example: attributes set as b="2" then a="1" write "<E a=1 b=2>", the same as when set in the
    // other order. Only child elements are walked, so text content is not compared. The closing
    // "/" marks where each element's children end, so different nestings give different text.
    out += QLatin1Char('<') + e.tagName();
    const QDomNamedNodeMap attributes = e.attributes();
    QStringList pairs;
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        pairs.append(a.name() + QLatin1Char('=') + a.value());
    }
    pairs.sort();
    out += QLatin1Char(' ') + pairs.join(QLatin1Char(' ')) + QLatin1Char('>');
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        canonical(c, out);
    out += QLatin1Char('/');
}

QString internalCircuitText(const QDomDocument &doc)
{
    QString text;
    // A missing CircuitInfo or list writes the same short placeholder on both sides, so only the
    // lists' presence and content affect the comparison.
    const QDomElement info = doc.documentElement().firstChildElement(QStringLiteral("CircuitInfo"));
    // The stored project is the same circuit once more, for the editor.
    for (const char *tag : {"Elements", "Nodes", "GlobalVariables"})
        canonical(info.firstChildElement(QLatin1String(tag)), text);
    return text;
}

struct Matching
{
    QList<CSubCircuitChanges::Rename> matched; // kept (same name) and renamed
    // Names are in the new version's order for added and the old version's order for removed.
    QStringList added;
    QStringList removed;
};

// Example: old "A" and new "B" both bound to "5\nR1_p" match as A renamed to B. If the new ID were
// "6", the exact pass misses and the loose "R1_p" pairs them. pairs receives (old index, new
// index) for every matched item.
Matching match(const QList<Exposed> &before, const QList<Exposed> &after, QList<QPair<int, int>> *pairs)
{
    QList<int> partner(after.size(), -1);
    QList<bool> taken(before.size(), false);
    QHash<QString, int> byName;
    // The insertion runs back to front so that, among duplicate old names, the first one is what
    // the hash keeps. A second new item with that name finds it taken and can match only by
    // binding.
    for (int i = before.size() - 1; i >= 0; --i)
        byName.insert(before.at(i).name, i);
    for (int j = 0; j < after.size(); ++j) {
        const int i = byName.value(after.at(j).name, -1);
        if (i >= 0 && !taken.at(i)) {
            taken[i] = true;
            partner[j] = i;
        }
    }
    // A new name bound to what an old name was bound to is that one renamed.
    for (bool loose : {false, true}) {
        // The exact pass runs over every new item before the loose pass, so a loose match cannot
        // claim an old item that a later exact match would need.
        for (int j = 0; j < after.size(); ++j) {
            const QString key = loose ? after.at(j).looseBinding : after.at(j).binding;
            if (partner.at(j) >= 0 || key.isEmpty())
                continue;
            for (int i = 0; i < before.size(); ++i) {
                // The first untaken old item with the key wins.
                if (!taken.at(i) && (loose ? before.at(i).looseBinding : before.at(i).binding) == key) {
                    taken[i] = true;
                    partner[j] = i;
                    break;
                }
            }
        }
    }
    Matching m;
    for (int j = 0; j < after.size(); ++j) {
        if (partner.at(j) < 0) {
            m.added.append(after.at(j).name);
            continue;
        }
        m.matched.append({before.at(partner.at(j)).name, after.at(j).name});
        if (pairs)
            pairs->append({partner.at(j), j});
    }
    for (int i = 0; i < before.size(); ++i) {
        if (!taken.at(i))
            m.removed.append(before.at(i).name);
    }
    return m;
}

// matched holds kept names as well as renamed ones, so a kept name maps to itself. A name that was
// added, removed or never present gives an empty string.
QString lookUp(const QList<CSubCircuitChanges::Rename> &pairs, const QString &name, bool forward)
{
    for (const CSubCircuitChanges::Rename &r : pairs) {
        if ((forward ? r.from : r.to) == name)
            return forward ? r.to : r.from;
    }
    return QString();
}

// Keeps only pairs whose names differ, dropping items kept under the same name.
QList<CSubCircuitChanges::Rename> renamesOnly(const QList<CSubCircuitChanges::Rename> &pairs)
{
    QList<CSubCircuitChanges::Rename> result;
    for (const CSubCircuitChanges::Rename &r : pairs) {
        if (r.from != r.to)
            result.append(r);
    }
    return result;
}

} // namespace

// Copied member by member by the copy constructor and assignment, so two CSubCircuitChanges never
// share results.
class CSubCircuitChangesPrivate
{
public:
    Matching terminals;
    Matching parameters;
    Matching outputs;
    QStringList regrouped;
    bool internalChanged = false;
};

CSubCircuitChanges::CSubCircuitChanges()
    : d(new CSubCircuitChangesPrivate)
{
}

CSubCircuitChanges::CSubCircuitChanges(const QDomDocument &before, const QDomDocument &after)
    : d(new CSubCircuitChangesPrivate)
{
    d->terminals = match(terminalsOf(before), terminalsOf(after), nullptr);
    const QList<Exposed> oldParameters = parametersOf(before);
    const QList<Exposed> newParameters = parametersOf(after);
    QList<QPair<int, int>> pairs;
    d->parameters = match(oldParameters, newParameters, &pairs);
    // Only a parameter that was kept or renamed can be regrouped. It is listed under its new name.
    for (const auto &[i, j] : std::as_const(pairs)) {
        if (oldParameters.at(i).group != newParameters.at(j).group)
            d->regrouped.append(newParameters.at(j).name);
    }
    d->outputs = match(outputVariablesOf(before), outputVariablesOf(after), nullptr);
    d->internalChanged = internalCircuitText(before) != internalCircuitText(after);
}

CSubCircuitChanges::CSubCircuitChanges(const CSubCircuitChanges &other)
    : d(new CSubCircuitChangesPrivate(*other.d))
{
}

CSubCircuitChanges &CSubCircuitChanges::operator=(const CSubCircuitChanges &other)
{
    // d is owned by each object, so assignment copies the results into it instead of sharing them.
    if (this != &other)
        *d = *other.d;
    return *this;
}

CSubCircuitChanges::~CSubCircuitChanges()
{
    delete d;
}

QStringList CSubCircuitChanges::addedTerminals() const { return d->terminals.added; }
QStringList CSubCircuitChanges::removedTerminals() const { return d->terminals.removed; }
QList<CSubCircuitChanges::Rename> CSubCircuitChanges::renamedTerminals() const
{
    return renamesOnly(d->terminals.matched);
}
QStringList CSubCircuitChanges::addedParameters() const { return d->parameters.added; }
QStringList CSubCircuitChanges::removedParameters() const { return d->parameters.removed; }
QList<CSubCircuitChanges::Rename> CSubCircuitChanges::renamedParameters() const
{
    return renamesOnly(d->parameters.matched);
}
QStringList CSubCircuitChanges::addedOutputVariables() const { return d->outputs.added; }
QStringList CSubCircuitChanges::removedOutputVariables() const { return d->outputs.removed; }
QList<CSubCircuitChanges::Rename> CSubCircuitChanges::renamedOutputVariables() const
{
    return renamesOnly(d->outputs.matched);
}
QStringList CSubCircuitChanges::regroupedParameters() const { return d->regrouped; }
bool CSubCircuitChanges::internalCircuitChanged() const { return d->internalChanged; }

// internalCircuitChanged is not part of this test: an entry whose only change is inside its
// circuit counts as unchanged here.
bool CSubCircuitChanges::interfaceUnchanged() const
{
    return d->terminals.added.isEmpty() && d->terminals.removed.isEmpty() && renamedTerminals().isEmpty()
        && d->parameters.added.isEmpty() && d->parameters.removed.isEmpty() && renamedParameters().isEmpty()
        && d->regrouped.isEmpty() && d->outputs.added.isEmpty() && d->outputs.removed.isEmpty()
        && renamedOutputVariables().isEmpty();
}

// Gives the old name itself when the terminal was kept, and an empty string when it was removed or
// unknown. The other five lookups below follow the same rule.
QString CSubCircuitChanges::newTerminalName(const QString &oldName) const
{
    return lookUp(d->terminals.matched, oldName, true);
}

QString CSubCircuitChanges::newParameterName(const QString &oldName) const
{
    return lookUp(d->parameters.matched, oldName, true);
}

QString CSubCircuitChanges::newOutputVariableName(const QString &oldName) const
{
    return lookUp(d->outputs.matched, oldName, true);
}

QString CSubCircuitChanges::oldOutputVariableName(const QString &newName) const
{
    return lookUp(d->outputs.matched, newName, false);
}

QString CSubCircuitChanges::oldTerminalName(const QString &newName) const
{
    return lookUp(d->terminals.matched, newName, false);
}

QString CSubCircuitChanges::oldParameterName(const QString &newName) const
{
    return lookUp(d->parameters.matched, newName, false);
}

// Added and removed swap, and each pair's from and to swap. The result describes going from the
// newer file back to the older one.
CSubCircuitChanges CSubCircuitChanges::reversed() const
{
    CSubCircuitChanges r;
    for (Matching *m : {&r.d->terminals, &r.d->parameters, &r.d->outputs}) {
        const Matching &from = m == &r.d->terminals ? d->terminals : m == &r.d->parameters ? d->parameters : d->outputs;
        m->added = from.removed;
        m->removed = from.added;
        for (const Rename &pair : from.matched)
            m->matched.append({pair.to, pair.from});
    }
    // Regrouped names are new names in this object, so they are turned back into old names through
    // this object's own matching. A regrouped parameter is always matched, so the lookup always
    // finds it.
    for (const QString &name : std::as_const(d->regrouped))
        r.d->regrouped.append(oldParameterName(name));
    r.d->internalChanged = d->internalChanged;
    return r;
}

// Lines come per kind in the order added, removed, renamed, with regrouped parameters after the
// parameter renames and the internal change last. The result is empty when nothing differs.
QStringList CSubCircuitChanges::describe() const
{
    QStringList lines;
    for (const QString &name : d->terminals.added)
        lines.append(QStringLiteral("terminal %1 added").arg(name));
    for (const QString &name : d->terminals.removed)
        lines.append(QStringLiteral("terminal %1 removed").arg(name));
    for (const Rename &r : renamedTerminals())
        lines.append(QStringLiteral("terminal %1 renamed to %2").arg(r.from, r.to));
    for (const QString &name : d->parameters.added)
        lines.append(QStringLiteral("parameter %1 added").arg(name));
    for (const QString &name : d->parameters.removed)
        lines.append(QStringLiteral("parameter %1 removed").arg(name));
    for (const Rename &r : renamedParameters())
        lines.append(QStringLiteral("parameter %1 renamed to %2").arg(r.from, r.to));
    for (const QString &name : d->regrouped)
        lines.append(QStringLiteral("parameter %1 regrouped").arg(name));
    for (const QString &name : d->outputs.added)
        lines.append(QStringLiteral("output variable %1 added").arg(name));
    for (const QString &name : d->outputs.removed)
        lines.append(QStringLiteral("output variable %1 removed").arg(name));
    for (const Rename &r : renamedOutputVariables())
        lines.append(QStringLiteral("output variable %1 renamed to %2").arg(r.from, r.to));
    if (d->internalChanged)
        lines.append(QStringLiteral("internal circuit changed"));
    return lines;
}
