/*
 * Gathers the chosen elements in the circuit's order, takes the middle of their positions snapped
 * to the grid, and turns each net that runs from the part to an element outside it into a named
 * terminal with the side it leaves by. All of this is found once, in the constructor, so
 * elements(), terminals() and centre() describe the circuit as it was then. project() writes the
 * whole circuit as a project document and prunes it down to the part. replace() swaps the part for
 * one placed element wired to the given nets, then empties the element list, so a second replace()
 * returns null.
 */
#include "hostselectionextraction.h"

#include "hostcircuit.h"
#include "hostelementplacement.h"
#include "hostprojectfile.h"

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QHash>
#include <QSet>

#include <cmath>

namespace {

const qreal grid = 10;

QPointF snapped(const QPointF &p)
{
    // Rounds each coordinate to the nearest multiple of grid, halves away from zero: (23, 47)
    // gives (20, 50), 15 gives 20 and -15 gives -20.
    return QPointF(std::round(p.x() / grid) * grid, std::round(p.y() / grid) * grid);
}

QList<ICircuitElementNode *> terminalsOf(ICircuitElement *element)
{
    QList<ICircuitElementNode *> found;
    // A name the element answers with no terminal object is skipped.
    const QStringList names = element->elementNodeNames();
    for (const QString &name : names) {
        if (ICircuitElementNode *t = element->elementNode(name))
            found.append(t);
    }
    return found;
}

// Names the name service makes end their base in "$" ("N$3"): they say
// nothing to the user, so the terminal gets a plain one instead.
bool isGenerated(const QString &net)
{
    // A '$' anywhere in the name counts, not only at the end of its base.
    return net.contains(QLatin1Char('$'));
}

QString sideOf(const QPointF &from, const QPointF &to)
{
    const QPointF d = to - from;
    // The larger offset picks the axis, and a tie goes to left/right: from (0,0) to (-30,20) gives
    // "left", to (10,-10) gives "right".
    if (std::abs(d.x()) >= std::abs(d.y()))
        return d.x() < 0 ? QStringLiteral("left") : QStringLiteral("right");
    return d.y() < 0 ? QStringLiteral("top") : QStringLiteral("bottom");
}

} // namespace

class HostSelectionExtractionPrivate
{
public:
    HostCircuit *circuit = nullptr;
    IQObjectLoadSave *loadSave = nullptr;
    QList<ICircuitElement *> elements;  // the part, in the circuit's order
    QList<HostSelectionExtraction::Terminal> terminals;
    // The snapped middle of the part's bounding box; stays (0,0) for an empty part.
    QPointF centre;

    void findTerminals();
};

void HostSelectionExtractionPrivate::findTerminals()
{
    const QSet<ICircuitElement *> part(elements.cbegin(), elements.cend());
    // Each net is handled once, at the part's first terminal on it, so terminals come in element
    // order and then in the element's terminal order.
    QSet<ICircuitNode *> seen;
    QSet<QString> names;
    // One counter for every fallback name, so T1, T2, ... never repeat within one extraction.
    int unnamed = 0;
    for (int index = 0; index < elements.size(); ++index) {
        for (ICircuitElementNode *t : terminalsOf(elements.at(index))) {
            ICircuitNode *node = circuit->nodeOf(t);
            // A terminal on no net crosses nothing.
            if (!node || seen.contains(node))
                continue;
            seen.insert(node);
            // Where the net goes outside: the middle of the elements it reaches there.
            QPointF outside;
            int count = 0;
            for (int k = 0; k < node->elementNodeCount(); ++k) {
                ICircuitElementNode *other = node->elementNode(k);
                ICircuitElement *owner = other && other->hasElement() ? other->element() : nullptr;
                // Ends with no element, and ends on the part's own elements, say nothing about
                // where the net goes outside.
                if (!owner || part.contains(owner))
                    continue;
                outside += HostElementPlacement::position(owner);
                ++count;
            }
            // A net that joins only elements of the part stays inside it: no terminal.
            if (count == 0)
                continue;
            HostSelectionExtraction::Terminal terminal;
            terminal.net = node->nodeName();
            if (terminal.net == QLatin1String("0"))
                terminal.name = QStringLiteral("gnd");
            else if (!isGenerated(terminal.net))
                terminal.name = terminal.net;
            // A generated or already taken name gets the next free T<n>. If a user's net was named
            // T1 earlier, a later generated net tries T1, finds it taken, and gets T2. Two nets of
            // the same name also split here, the second getting a T<n>.
            while (terminal.name.isEmpty() || names.contains(terminal.name))
                terminal.name = QStringLiteral("T%1").arg(++unnamed);
            names.insert(terminal.name);
            // An index into elements, which matches project()'s numbering: both keep the part in
            // the circuit's order.
            terminal.element = index;
            terminal.terminal = t->nodeName();
            // From the part's centre towards the average position of the outside elements on the
            // net.
            terminal.side = sideOf(centre, outside / count);
            terminals.append(terminal);
        }
    }
}

HostSelectionExtraction::HostSelectionExtraction(HostCircuit *circuit, IQObjectLoadSave *loadSave,
                                                 const QList<ICircuitElement *> &selection)
    : d(new HostSelectionExtractionPrivate)
{
    d->circuit = circuit;
    d->loadSave = loadSave;
    // The selection's own order and repeats do not matter; elements not in the circuit are left
    // out.
    const QSet<ICircuitElement *> chosen(selection.cbegin(), selection.cend());
    // With no circuit the part, its centre and its terminals all stay empty.
    for (int i = 0; circuit && i < circuit->elementCount(); ++i) {
        if (chosen.contains(circuit->element(i)))
            d->elements.append(circuit->element(i));
    }
    if (!d->elements.isEmpty()) {
        qreal left = HostElementPlacement::position(d->elements.constFirst()).x(), right = left;
        qreal top = HostElementPlacement::position(d->elements.constFirst()).y(), bottom = top;
        for (ICircuitElement *element : std::as_const(d->elements)) {
            const QPointF at = HostElementPlacement::position(element);
            left = qMin(left, at.x());
            right = qMax(right, at.x());
            top = qMin(top, at.y());
            bottom = qMax(bottom, at.y());
        }
        // Positions (0,0) and (35,10) give a middle of (17.5, 5), which snaps to (20, 10).
        d->centre = snapped(QPointF((left + right) / 2, (top + bottom) / 2));
    }
    if (circuit)
        d->findTerminals();
}

HostSelectionExtraction::~HostSelectionExtraction()
{
    delete d;
}

QList<ICircuitElement *> HostSelectionExtraction::elements() const
{
    return d->elements;
}

QList<HostSelectionExtraction::Terminal> HostSelectionExtraction::terminals() const
{
    return d->terminals;
}

QPointF HostSelectionExtraction::centre() const
{
    return d->centre;
}

QByteArray HostSelectionExtraction::project() const
{
    // No circuit, no project: an empty array.
    if (!d->circuit)
        return {};
    // The whole circuit is written and then cut down in place.
    QDomDocument doc = HostProjectFile::toDocument(d->circuit, d->loadSave);
    const QDomElement root = doc.documentElement();
    // File index of each element of the circuit -> its index among the part's.
    QHash<int, int> kept;
    const QSet<ICircuitElement *> part(d->elements.cbegin(), d->elements.cend());
    QDomElement elements = root.firstChildElement(QStringLiteral("Elements"));
    int index = 0;
    // The next sibling is fetched before removal, as a removed node has no siblings left. The n-th
    // Element entry is paired with circuit->element(n).
    for (QDomElement e = elements.firstChildElement(QStringLiteral("Element")); !e.isNull(); ++index) {
        const QDomElement next = e.nextSiblingElement(QStringLiteral("Element"));
        if (part.contains(d->circuit->element(index)))
            kept.insert(index, kept.size());
        else
            elements.removeChild(e);
        e = next;
    }
    // Terminals and output variables name their element by index: renumbered,
    // and those of elements left out dropped with them.
    const auto renumber = [&kept](QDomElement item) {
        // False for a missing or non-numeric attribute, or an element left out; the caller then
        // removes the entry.
        bool ok = false;
        const int was = item.attribute(QStringLiteral("Element")).toInt(&ok);
        if (!ok || !kept.contains(was))
            return false;
        item.setAttribute(QStringLiteral("Element"), kept.value(was));
        return true;
    };
    QDomElement nodes = root.firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();) {
        const QDomElement nextNode = n.nextSiblingElement(QStringLiteral("Node"));
        for (QDomElement t = n.firstChildElement(QStringLiteral("Terminal")); !t.isNull();) {
            const QDomElement next = t.nextSiblingElement(QStringLiteral("Terminal"));
            if (!renumber(t))
                n.removeChild(t);
            t = next;
        }
        // A net with no terminal left joined only other elements, so it goes; nets of the part
        // keep their names.
        if (n.firstChildElement(QStringLiteral("Terminal")).isNull())
            nodes.removeChild(n);
        n = nextNode;
    }
    QDomElement outputs = root.firstChildElement(QStringLiteral("OutputVariables"));
    for (QDomElement o = outputs.firstChildElement(QStringLiteral("OutputVariable")); !o.isNull();) {
        const QDomElement next = o.nextSiblingElement(QStringLiteral("OutputVariable"));
        if (!renumber(o))
            outputs.removeChild(o);
        o = next;
    }
    // Written with an indent of one space.
    return doc.toByteArray(1);
}

ICircuitElement *HostSelectionExtraction::replace(const QString &typeName, const QMap<QString, QString> &connections)
{
    // Nothing to replace: null, circuit untouched.
    if (!d->circuit || d->elements.isEmpty())
        return nullptr;
    // Placed at the centre before the part goes, so a failed placement changes nothing.
    ICircuitElement *element = d->circuit->placeElement(typeName, d->centre);
    if (!element)
        return nullptr;
    // Every named terminal is checked before any part element is removed. On a missing one the new
    // element is taken out again, so the circuit is as before.
    for (auto it = connections.cbegin(); it != connections.cend(); ++it) {
        if (!element->elementNode(it.key())) {
            d->circuit->removeElement(element);
            return nullptr;
        }
    }
    // Nets of the part alone go with it: the circuit drops a node its last
    // terminal leaves.
    for (ICircuitElement *part : std::as_const(d->elements))
        d->circuit->removeElement(part);
    // The part's elements are deleted by the circuit; keeping their pointers would leave them
    // dangling.
    d->elements.clear();
    // The net is found by name or made anew under that name; an empty name leaves the terminal
    // unconnected.
    for (auto it = connections.cbegin(); it != connections.cend(); ++it)
        d->circuit->connectTerminal(element->elementNode(it.key()), it.value());
    return element;
}
