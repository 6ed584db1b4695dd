/*
 * Rebuilds every placed sub-circuit element of one type after its entry's document changed, as one
 * step that can be undone and redone. The constructor prepares each element: it builds new
 * contents beside it, carries over terminal and parameter values by their former names and writes
 * a report. Redo then swaps the insides of each element with its prepared copy and settles the
 * holding circuit onto the new terminals and parameters. Undo swaps back and settles with the
 * terminal map inverted and the changes reversed. The swap must come before settle, because settle
 * reads the contents the element just left from u.other.
 */
#include "csubcircuitupdate.h"

#include "csubcircuit.h"
#include "csubcircuit_p.h"
#include "csubcircuitbuilder.h"
#include "csubcircuitelementnode.h"
#include "csubcircuithostservices.h"
#include "csubcircuitinternalnode.h"
#include "elementcasts_p.h"

#include "icircuitnode.h"
#include "ielementdesc.h"
#include "inameservice.h"
#include "isubcircuitelementdesc.h"

#include <QHash>
#include <QPointer>

namespace {

const QString NodesGroup = QStringLiteral("Nodes");
constexpr int maxDepth = 64; // deeper than any library nests; a cycle otherwise

CSubCircuit *asSubCircuit(ICircuit *circuit)
{
    return circuit ? qobject_cast<CSubCircuit *>(circuit->containerObject()) : nullptr;
}

QDomDocument documentOf(IElementDesc *desc)
{
    void *out = nullptr;
    if (desc && desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &out))
        return static_cast<ISubCircuitElementDesc *>(out)->subCircuitDocument();
    return QDomDocument();
}

// Climbs through the holding sub-circuit elements. It is true once a circuit that is not a
// sub-circuit element is reached. It is false when some level has no circuit, or after maxDepth
// levels. Example: an element in holder H, which is in circuit C, looks at H first, then at C,
// which is no sub-circuit element, so the result is true.
bool isPlaced(CSubCircuit *element)
{
    ICircuit *circuit = element->circuit();
    for (int depth = 0; circuit && depth < maxDepth; ++depth) {
        CSubCircuit *holder = asSubCircuit(circuit);
        if (!holder)
            return true;
        circuit = holder->circuit();
    }
    return false;
}

// Looks only among terminals (group "Nodes") or only among parameters, so a terminal and a
// parameter with the same name never match each other. Returns the first match, or -1.
int indexOf(const QList<SubCircuitProperty> &properties, const QString &name, bool terminal)
{
    for (int i = 0; i < properties.size(); ++i) {
        if ((properties.at(i).group == NodesGroup) == terminal && properties.at(i).name == name)
            return i;
    }
    return -1;
}

// The node the element's terminal is joined to in its holding circuit,
// when that circuit can say (a set-aside circuit cannot).
QString connectedNode(CSubCircuit *element, CSubCircuitElementNode *terminal, const QVariant &value)
{
    ICircuit *circuit = element->circuit();
    if (!circuit)
        return QString();
    // The terminal's value is the node name it was given. A node of that name counts only if it
    // really holds this terminal object.
    const QList<ICircuitNode *> nodes = circuit->findNodes(value.toString());
    for (ICircuitNode *node : nodes) {
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            if (node->elementNode(k) == terminal)
                return node->nodeName();
        }
    }
    return QString();
}

} // namespace

// What rebuilding one element changes, and the contents that the element
// does not show at the moment: the former ones once updated, the new ones
// once taken back.
struct ElementUpdate
{
    QPointer<CSubCircuit> element;
    // Before the first redo this holds the new contents; after each exchange it holds whichever
    // contents the element does not. The destructor deletes it either way.
    CSubCircuit *other = nullptr; // owned
    CSubCircuitChanges changes; // from what the element held to the entry now
    // Terminal that carries on, former -> new; one that went is absent.
    QHash<ICircuitElementNode *, ICircuitElementNode *> terminals;
    CSubCircuitUpdate::ElementReport report;
    // Inside another element, what the update let go of, for undo to join
    // again: nodes and the terminals that left them, the holder's terminals
    // and the terminals they were bound to.
    QList<QPair<QPointer<CSubCircuitInternalNode>, ICircuitElementNode *>> droppedJoins;
    QList<QPair<CSubCircuitElementNode *, ICircuitElementNode *>> droppedBindings;
    // The holder's exposed parameters whose parameter went, by their place
    // in its list, and the index they were bound to.
    QList<QPair<int, int>> droppedParameters;
};

class CSubCircuitUpdatePrivate
{
public:
    QString typeName;
    CSubCircuitChanges changes;
    QList<ElementUpdate> updates;
    // Makes undo and redo alternate; the constructor calls redo, so a new update starts applied.
    bool applied = false;

    static CSubCircuitData *data(CSubCircuit *element) { return element->d; }
    void prepare(ElementUpdate &u, IElementDesc *desc, const QDomDocument &before);
    static void exchange(CSubCircuit *a, CSubCircuit *b);
    static void adopt(CSubCircuit *element, const QList<CSubCircuitInternalNode *> &nodes);
    static void settle(ElementUpdate &u, bool forward);
};

// Builds the new contents beside the element and carries over what it keeps.
void CSubCircuitUpdatePrivate::prepare(ElementUpdate &u, IElementDesc *desc, const QDomDocument &before)
{
    CSubCircuit *element = u.element;
    // An element taken back to contents older than the entry's last version
    // compares with those.
    if (element->d->rebuiltFrom.isNull())
        element->d->rebuiltFrom = before;
    const QDomDocument now = documentOf(desc);
    u.changes = CSubCircuitChanges(element->d->rebuiltFrom, now);
    const CSubCircuitChanges &changes = u.changes;
    ICircuitElement *built = CSubCircuitBuilder::build(desc, element->elementFactory(), nullptr);
    CSubCircuit *fresh = built ? qobject_cast<CSubCircuit *>(built->containerObject()) : nullptr;
    // A failed build leaves u.other null, and the constructor then drops this element from the
    // update.
    if (!fresh) {
        if (built)
            delete built->containerObject();
        return;
    }
    u.other = fresh;
    fresh->d->rebuiltFrom = now;
    const QList<SubCircuitProperty> &former = element->d->properties;
    QList<SubCircuitProperty> &after = fresh->d->properties;

    // Terminals: the outer connection goes on through the new binding.
    for (int i = 0; i < after.size(); ++i) {
        if (after.at(i).group != NodesGroup)
            continue;
        const QString formerName = changes.oldTerminalName(after.at(i).name);
        const int j = formerName.isEmpty() ? -1 : indexOf(former, formerName, true);
        if (j < 0)
            continue;
        u.terminals.insert(former.at(j).terminal, after.at(i).terminal);
        const QString placeholder = after.at(i).value.toString();
        if (INameService *names = CSubCircuitHostServices::cachedNameService(); names && !placeholder.isEmpty())
            names->releaseName(placeholder);
        fresh->setPropertyValue(i, former.at(j).value);
    }

    // Parameters: values go on; a group keeps one value, the first found.
    QHash<QString, QVariant> groupValues;
    QList<int> grouped;
    for (int i = 0; i < after.size(); ++i) {
        if (after.at(i).group == NodesGroup)
            continue;
        // A parameter counts as grouped when its group label contains "Group", as in "R - Group
        // 1".
        const bool inGroup = after.at(i).group.contains(QLatin1String("Group"));
        if (inGroup)
            grouped.append(i);
        const QString formerName = changes.oldParameterName(after.at(i).name);
        const int j = formerName.isEmpty() ? -1 : indexOf(former, formerName, false);
        if (j < 0)
            continue;
        // Grouped members only collect here; the loop below writes them. Example: members a and b
        // of one group had 10 and 20 before; both get 10, the first found, and so does a new
        // member with no former name.
        if (inGroup) {
            if (!groupValues.contains(after.at(i).group))
                groupValues.insert(after.at(i).group, former.at(j).value);
            continue;
        }
        after[i].value = former.at(j).value;
        // Pushes the value down to the internal element property the record is bound to, when it
        // is bound to one.
        if (after.at(i).target && after.at(i).targetIndex >= 0)
            after.at(i).target->setPropertyValue(after.at(i).targetIndex, former.at(j).value);
    }
    // Every member reaches its own internal element.
    for (int i : std::as_const(grouped)) {
        const auto it = groupValues.constFind(after.at(i).group);
        if (it == groupValues.constEnd())
            continue;
        after[i].value = it.value();
        if (after.at(i).target && after.at(i).targetIndex >= 0)
            after.at(i).target->setPropertyValue(after.at(i).targetIndex, it.value());
    }

    // What the user is told, while the former terminals are still joined.
    CSubCircuitUpdate::ElementReport &report = u.report;
    report.caption = element->caption();
    if (CSubCircuit *holder = asSubCircuit(element->circuit())) {
        report.place = QStringLiteral("inside %1").arg(holder->caption());
    } else {
        ICircuit *circuit = element->circuit();
        bool shown = false;
        // An element listed among its circuit's elements is shown. One that has a circuit but is
        // not listed, or has none, is reported as set aside.
        for (int i = 0; circuit && i < circuit->elementCount() && !shown; ++i)
            shown = circuit->element(i) == static_cast<ICircuitElement *>(element);
        report.place = shown ? QStringLiteral("circuit") : QStringLiteral("set-aside circuit");
    }
    for (const QString &line : changes.describe()) {
        QString text = line;
        if (line.startsWith(QLatin1String("terminal ")) && line.endsWith(QLatin1String(" removed"))) {
            // Strips "terminal " (9 characters) and " removed" (8 characters). Example: "terminal
            // in removed" has 19 characters, so mid(9, 2) gives "in".
            const QString name = line.mid(9, line.size() - 9 - 8);
            const int j = indexOf(former, name, true);
            CSubCircuitElementNode *terminal = j >= 0 ? former.at(j).terminal : nullptr;
            const QString node = terminal ? connectedNode(element, terminal, former.at(j).value) : QString();
            if (!node.isEmpty()) {
                text += QStringLiteral(" (was on %1)").arg(node);
                report.removedConnections.append({terminal->position(), name, node});
            }
        }
        report.changes.append(text);
    }
}

// Swaps what two elements hold inside; what the element is to its circuit
// (caption, rotation, flip, circuit, connection count) stays with the object.
void CSubCircuitUpdatePrivate::exchange(CSubCircuit *a, CSubCircuit *b)
{
    // Internal nodes are QObject children, not data. They are collected before the swap so that
    // adopt can reparent each set to the object that now holds its data.
    const auto nodesA = a->findChildren<CSubCircuitInternalNode *>(QString(), Qt::FindDirectChildrenOnly);
    const auto nodesB = b->findChildren<CSubCircuitInternalNode *>(QString(), Qt::FindDirectChildrenOnly);
    CSubCircuitData &x = *a->d;
    CSubCircuitData &y = *b->d;
    // The whole data is swapped, then each field that makes up the element's identity is swapped
    // again, which returns it to its own object.
    std::swap(x, y);
    std::swap(x.flip, y.flip);
    std::swap(x.rotation, y.rotation);
    std::swap(x.elementDesc, y.elementDesc);
    std::swap(x.elementFactory, y.elementFactory);
    std::swap(x.caption, y.caption);
    std::swap(x.symbolObject, y.symbolObject);
    std::swap(x.circuit, y.circuit);
    std::swap(x.owner, y.owner);
    // The connection count is swapped back by hand with relaxed loads and stores.
    const int count = x.connectionCount.loadRelaxed();
    x.connectionCount.storeRelaxed(y.connectionCount.loadRelaxed());
    y.connectionCount.storeRelaxed(count);
    adopt(a, nodesB);
    adopt(b, nodesA);
}

void CSubCircuitUpdatePrivate::adopt(CSubCircuit *element, const QList<CSubCircuitInternalNode *> &nodes)
{
    // After the swap, the moved terminals, nodes and internal elements still point at the other
    // object. Reparenting also makes each node be freed with its new owner, and applyFlip applies
    // the kept flip and rotation to the moved contents.
    for (CSubCircuitElementNode *terminal : std::as_const(element->d->terminals))
        terminal->setElement(element);
    for (CSubCircuitInternalNode *node : nodes) {
        node->setParent(element);
        node->setCircuit(element);
    }
    for (ICircuitElement *internal : std::as_const(element->d->elements)) {
        if (ICircuitElementEx *ex = ElementCasts::elementEx(internal))
            ex->setCircuit(element);
    }
    element->applyFlip();
}

// Tells the holding circuit that the element's terminals changed, after
// its contents were exchanged with those kept in u.other: the update's
// (forward) or back to the former ones.
void CSubCircuitUpdatePrivate::settle(ElementUpdate &u, bool forward)
{
    CSubCircuit *element = u.element;
    CSubCircuit *former = u.other;
    QHash<ICircuitElementNode *, ICircuitElementNode *> terminals = u.terminals;
    // Taken back, the map runs from new terminal to former terminal, and the changes are reversed,
    // so the same code below serves both directions.
    if (!forward) {
        terminals.clear();
        for (auto it = u.terminals.cbegin(); it != u.terminals.cend(); ++it)
            terminals.insert(it.value(), it.key());
    }
    const CSubCircuitChanges changes = forward ? u.changes : u.changes.reversed();

    CSubCircuit *holder = asSubCircuit(element->circuit());
    // At top level, only the two signals are emitted; the host rejoins the terminals from the
    // notice.
    if (!holder) {
        // The host follows an element's terminals by this notice.
        emit element->propertyConfigurationChanged();
        emit element->elementChanged();
        return;
    }

    // Inside another sub-circuit element: its bindings and nodes follow.
    if (forward)
        u.droppedBindings.clear();
    // Each holder terminal bound inside this element is rebound through the map. Going forward, a
    // binding whose terminal went is recorded before it is cleared.
    for (CSubCircuitElementNode *t : std::as_const(holder->d->terminals)) {
        if (t->internalElement() != static_cast<ICircuitElement *>(element))
            continue;
        ICircuitElementNode *now = terminals.value(t->internalNode());
        if (forward && !now && t->internalNode())
            u.droppedBindings.append({t, t->internalNode()});
        t->setInternalNode(now);
        t->setInternalPropertyIndex(now ? indexOf(element->d->properties, now->nodeName(), true) : -1);
    }
    if (!forward) {
        // Undo puts back the bindings that the forward pass cleared.
        for (const auto &[t, bound] : std::as_const(u.droppedBindings)) {
            t->setInternalNode(bound);
            t->setInternalPropertyIndex(indexOf(element->d->properties, bound->nodeName(), true));
        }
    }
    IEditableProperties *props = ElementCasts::editableProperties(element);
    if (forward)
        u.droppedParameters.clear();
    for (int i = 0; i < holder->d->properties.size(); ++i) {
        SubCircuitProperty &record = holder->d->properties[i];
        // The editable-properties pointer of the object does not change in the exchange, so
        // records bound to this element still match it by target.
        if (record.group == NodesGroup || record.target != props || record.targetIndex < 0)
            continue;
        // The target index is translated by name: the property name at the old index in the
        // contents just left, then its new name, then that name's index in the current list. The
        // holder's value is pushed again.
        const QString name = changes.newParameterName(former->propertyName(record.targetIndex));
        const int before = record.targetIndex;
        record.targetIndex = name.isEmpty() ? -1 : indexOf(element->d->properties, name, false);
        if (forward && record.targetIndex < 0)
            u.droppedParameters.append({i, before});
        if (record.targetIndex >= 0)
            element->setPropertyValue(record.targetIndex, record.value);
    }
    // Taken back, the holder's parameter reaches its element's again.
    if (!forward) {
        for (const auto &[i, index] : std::as_const(u.droppedParameters)) {
            SubCircuitProperty &record = holder->d->properties[i];
            // Skips records no longer bound to this element, and indexes past the end of the
            // current property list.
            if (record.target != props || index >= element->d->properties.size())
                continue;
            record.targetIndex = index;
            element->setPropertyValue(index, record.value);
        }
    }
    if (forward)
        u.droppedJoins.clear();
    // Joins in the holder's internal nodes follow the same map. A terminal with no counterpart is
    // replaced by null, and going forward the join is recorded first.
    for (ICircuitNode *node : std::as_const(holder->d->nodes)) {
        auto *internal = qobject_cast<CSubCircuitInternalNode *>(node->containerObject());
        if (!internal)
            continue;
        for (CSubCircuitElementNode *t : std::as_const(former->d->terminals)) {
            ICircuitElementNode *now = terminals.value(t);
            if (forward && !now && internal->elementNodeIndex(t) >= 0)
                u.droppedJoins.append({internal, t});
            internal->replaceElementNode(t, now);
        }
    }
    if (!forward) {
        for (const auto &[internal, t] : std::as_const(u.droppedJoins)) {
            // The QPointer is null once the node has been destroyed, and that join is skipped.
            if (internal)
                internal->replaceElementNode(nullptr, t);
        }
    }
    emit element->elementChanged();
}

CSubCircuitUpdate::CSubCircuitUpdate(IElementDesc *desc, const QDomDocument &before,
                                     const QList<CSubCircuit *> &elements, QObject *parent)
    : QObject(parent)
    , d(new CSubCircuitUpdatePrivate)
{
    d->typeName = desc ? desc->elementTypeName() : QString();
    // These changes cover the whole type, from the given document to the entry's current one; each
    // element keeps its own as well, since it may have been rebuilt from another document.
    d->changes = CSubCircuitChanges(before, documentOf(desc));
    for (CSubCircuit *element : elements) {
        ElementUpdate u;
        u.element = element;
        d->prepare(u, desc, before);
        if (u.other)
            d->updates.append(u);
    }
    // The update is applied as soon as it is built.
    redo();
}

CSubCircuitUpdate::~CSubCircuitUpdate()
{
    // Frees whichever contents are not in use: the new ones if undone, the former ones if applied.
    for (const ElementUpdate &u : std::as_const(d->updates))
        delete u.other;
    delete d;
}

QList<CSubCircuit *> CSubCircuitUpdate::placedElements(IElementDesc *desc, QObject *owner)
{
    // Only direct children of owner made from desc, and only those isPlaced accepts.
    QList<CSubCircuit *> result;
    if (!desc || !owner)
        return result;
    const auto children = owner->findChildren<CSubCircuit *>(QString(), Qt::FindDirectChildrenOnly);
    for (CSubCircuit *element : children) {
        if (element->elementDesc() == desc && isPlaced(element))
            result.append(element);
    }
    return result;
}

QString CSubCircuitUpdate::typeName() const
{
    return d->typeName;
}

CSubCircuitChanges CSubCircuitUpdate::changes() const
{
    return d->changes;
}

QList<CSubCircuitUpdate::ElementReport> CSubCircuitUpdate::reports() const
{
    QList<ElementReport> result;
    for (const ElementUpdate &u : std::as_const(d->updates))
        result.append(u.report);
    return result;
}

bool CSubCircuitUpdate::isEmpty() const
{
    return d->updates.isEmpty();
}

QStringList CSubCircuitUpdate::summaryLines() const
{
    QStringList lines;
    for (const ElementUpdate &u : std::as_const(d->updates)) {
        const QString what = u.report.changes.isEmpty() ? QStringLiteral("rebuilt, nothing it shows changed")
                                                        : u.report.changes.join(QStringLiteral("; "));
        // Example line: "R1 (Filter, circuit): terminal in removed (was on N3)".
        lines.append(QStringLiteral("%1 (%2, %3): %4").arg(u.report.caption, d->typeName, u.report.place, what));
    }
    return lines;
}

QVariantList CSubCircuitUpdate::removedConnections() const
{
    QVariantList result;
    for (const ElementUpdate &u : std::as_const(d->updates)) {
        for (const CSubCircuitUpdate::RemovedConnection &removed : u.report.removedConnections) {
            QVariantMap entry;
            // The element is null here once it has been destroyed.
            entry.insert(QStringLiteral("element"), QVariant::fromValue<QObject *>(u.element.data()));
            entry.insert(QStringLiteral("position"), removed.position);
            entry.insert(QStringLiteral("terminal"), removed.terminal);
            entry.insert(QStringLiteral("node"), removed.node);
            result.append(entry);
        }
    }
    return result;
}

bool CSubCircuitUpdate::isApplied() const
{
    return d->applied;
}

QStringList CSubCircuitUpdate::lostElements() const
{
    QStringList lost;
    for (const ElementUpdate &u : std::as_const(d->updates)) {
        // Elements destroyed since the update was built.
        if (!u.element)
            lost.append(u.report.caption);
    }
    return lost;
}

void CSubCircuitUpdate::undo()
{
    if (!d->applied)
        return;
    d->applied = false;
    for (ElementUpdate &u : d->updates) {
        // A destroyed element has no contents to swap back; its other copy stays for the
        // destructor.
        if (!u.element)
            continue;
        CSubCircuitUpdatePrivate::exchange(u.element, u.other);
        CSubCircuitUpdatePrivate::settle(u, false);
    }
}

void CSubCircuitUpdate::redo()
{
    if (d->applied)
        return;
    d->applied = true;
    for (ElementUpdate &u : d->updates) {
        if (!u.element)
            continue;
        CSubCircuitUpdatePrivate::exchange(u.element, u.other);
        CSubCircuitUpdatePrivate::settle(u, true);
    }
}
