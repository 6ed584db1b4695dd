/*
 * Copies chosen elements by saving the whole circuit to a project document and pruning it.
 * Unchosen elements go and the rest are renumbered in order. Each net keeps only chosen terminals,
 * and its wires are rebuilt from the segment groups that touch chosen terminals and no others.
 * Nets without a kept label are marked Fresh, terminals whose net did not survive are cleared, and
 * variables are dropped. Pasting reverses this: fresh nets get unused names, and wires, labels and
 * elements move by the offset. Terminals naming a net the copy lacks are cleared, and the document
 * is applied to the circuit.
 */
#include "hostcircuitclipboard.h"

#include "hostcircuit.h"
#include "hostobjectloadsave.h"
#include "hostprojectfile.h"
#include "hostwirerouter.h"

#include <domaccess.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QDomDocument>
#include <QSet>

#include <algorithm>

namespace {

const QString nodesGroup = QStringLiteral("Nodes");

// Direct children with that tag only, in document order; the list lets callers remove children
// while walking it.
QList<QDomElement> children(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        list.append(e);
    return list;
}

// Written as space-separated "x,y" pairs, for example (1,2),(3.5,4) gives "1,2 3.5,4"; pointsOf
// reads the same form back.
QString pointsText(const QPolygonF &points)
{
    QStringList text;
    for (const QPointF &p : points)
        text.append(QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y()));
    return text.join(QLatin1Char(' '));
}

QPolygonF pointsOf(const QString &text)
{
    QPolygonF points;
    for (const QString &pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        bool xOk = false;
        bool yOk = false;
        const qreal x = xy.value(0).toDouble(&xOk);
        const qreal y = xy.value(1).toDouble(&yOk);
        // One malformed pair, such as "1,2,3" or "a,4", discards the whole polygon, not just that
        // pair.
        if (xy.size() != 2 || !xOk || !yOk)
            return {};
        points.append(QPointF(x, y));
    }
    return points;
}

void shift(QDomElement e, const QString &x, const QString &y, const QPointF &by)
{
    bool xOk = false;
    bool yOk = false;
    const qreal px = e.attribute(x).toDouble(&xOk);
    const qreal py = e.attribute(y).toDouble(&yOk);
    // An element or label whose position does not parse is left where it is.
    if (xOk && yOk) {
        e.setAttribute(x, px + by.x());
        e.setAttribute(y, py + by.y());
    }
}

// The Nodes properties of a saved element: terminal name -> element.
QList<QDomElement> nodeProperties(const QDomElement &element)
{
    QList<QDomElement> list;
    for (const QDomElement &p : children(element, QStringLiteral("EditableProperty"))) {
        if (p.attribute(QStringLiteral("Group")) == nodesGroup)
            list.append(p);
    }
    return list;
}

} // namespace

QString HostCircuitClipboard::mimeType()
{
    return QStringLiteral("application/x-subckt-host-elements");
}

QByteArray HostCircuitClipboard::copy(HostCircuit *circuit, const QList<ICircuitElement *> &elements,
                                      const QHash<ICircuitElementNode *, QPointF> &places)
{
    if (!circuit || elements.isEmpty())
        return {};
    HostObjectLoadSave loadSave;
    QDomDocument doc = HostProjectFile::toDocument(circuit, &loadSave);
    QDomElement root = doc.documentElement();
    // A set, so an element given twice counts once and membership checks are direct.
    const QSet<ICircuitElement *> chosen(elements.cbegin(), elements.cend());

    // Elements: the chosen ones, numbered anew.
    QHash<int, int> newIndex;
    QDomElement elementSection = root.firstChildElement(QStringLiteral("Elements"));
    const QList<QDomElement> saved = children(elementSection, QStringLiteral("Element"));
    // The i-th saved Element is taken to be circuit->element(i). Example: with elements 0 to 3 and
    // elements 1 and 3 chosen, newIndex becomes {1:0, 3:1}.
    for (int i = 0; i < saved.size(); ++i) {
        if (chosen.contains(circuit->element(i)))
            newIndex.insert(i, int(newIndex.size()));
        else
            elementSection.removeChild(saved.at(i));
    }
    // No saved element is among the chosen ones, so nothing is copied.
    if (newIndex.isEmpty())
        return {};

    // Nets: cut to the chosen terminals. Which terminal each one keeps, by
    // new element index and terminal name.
    QHash<QPair<int, QString>, QString> netOf;
    QDomElement nodeSection = root.firstChildElement(QStringLiteral("Nodes"));
    const QList<QDomElement> nets = children(nodeSection, QStringLiteral("Node"));
    for (int k = 0; k < nets.size(); ++k) {
        QDomElement n = nets.at(k);
        // A saved net past the circuit's node count has no node, so it has no terminal places and
        // none of its wires can be kept.
        ICircuitNode *node = k < circuit->nodeCount() ? circuit->node(k) : nullptr;
        QList<QPointF> inside;
        QList<QPointF> outside;
        if (node) {
            for (int t = 0; t < node->elementNodeCount(); ++t) {
                ICircuitElementNode *terminal = node->elementNode(t);
                const auto at = places.constFind(terminal);
                if (at == places.constEnd())
                    continue;
                (terminal->hasElement() && chosen.contains(terminal->element()) ? inside : outside).append(at.value());
            }
        }
        bool any = false;
        for (QDomElement t : children(n, QStringLiteral("Terminal"))) {
            const int index = t.attribute(QStringLiteral("Element")).toInt();
            // A terminal of an element left behind is taken off the net; the others point at their
            // element's new index.
            if (!newIndex.contains(index)) {
                n.removeChild(t);
                continue;
            }
            t.setAttribute(QStringLiteral("Element"), newIndex.value(index));
            netOf.insert({newIndex.value(index), t.attribute(QStringLiteral("Name"))}, n.attribute(QStringLiteral("Name")));
            any = true;
        }
        // No chosen terminal on this net, so the net is not copied.
        if (!any) {
            nodeSection.removeChild(n);
            continue;
        }
        // Wires that reach only chosen terminals go along, with their labels.
        QList<QPolygonF> wires;
        for (QDomElement w : children(n, QStringLiteral("Wire"))) {
            wires.append(pointsOf(w.attribute(QStringLiteral("Points"))));
            n.removeChild(w);
        }
        QList<QPointF> labels;
        for (QDomElement l : children(n, QStringLiteral("Label"))) {
            labels.append(QPointF(l.attribute(QStringLiteral("X")).toDouble(), l.attribute(QStringLiteral("Y")).toDouble()));
            n.removeChild(l);
        }
        // Segments come from every wire of the net, with the places of terminals on both sides and
        // of labels given to the router.
        const QList<QLineF> segments = HostWireRouter::segments(wires, inside + outside + labels);
        QList<QLineF> kept;
        QList<QPointF> keptLabels;
        // A group survives only if it touches a chosen terminal and no terminal left behind, so no
        // copied wire runs towards a missing element.
        for (const QList<int> &group : HostWireRouter::groups(segments)) {
            const auto holds = [&](const QPointF &p) {
                return std::any_of(group.cbegin(), group.cend(),
                                   [&](int i) { return HostWireRouter::touches(segments.at(i), p); });
            };
            if (std::any_of(outside.cbegin(), outside.cend(), holds) || std::none_of(inside.cbegin(), inside.cend(), holds))
                continue;
            for (int i : group)
                kept.append(segments.at(i));
            for (const QPointF &l : std::as_const(labels)) {
                if (holds(l))
                    keptLabels.append(l);
            }
        }
        // The wires are redrawn from the kept segments, with the chosen terminals passed to the
        // router.
        for (const QPolygonF &wire : HostWireRouter::wires(kept, inside)) {
            QDomElement w = doc.createElement(QStringLiteral("Wire"));
            w.setAttribute(QStringLiteral("Points"), pointsText(wire));
            n.appendChild(w);
        }
        for (const QPointF &l : std::as_const(keptLabels)) {
            QDomElement e = doc.createElement(QStringLiteral("Label"));
            e.setAttribute(QStringLiteral("X"), l.x());
            e.setAttribute(QStringLiteral("Y"), l.y());
            n.appendChild(e);
        }
        // A net no label names takes a new name when pasted; one left with
        // a single terminal is no net among the copied elements: open.
        if (keptLabels.isEmpty() && kept.isEmpty() && children(n, QStringLiteral("Terminal")).size() < 2) {
            // Example: a net left with one chosen terminal, no wire and no label is dropped, and
            // that terminal's entry is removed so it is saved open.
            for (const QDomElement &t : children(n, QStringLiteral("Terminal")))
                netOf.remove({t.attribute(QStringLiteral("Element")).toInt(), t.attribute(QStringLiteral("Name"))});
            nodeSection.removeChild(n);
            continue;
        }
        // No label ties this net to its name, so paste gives it a new one.
        if (keptLabels.isEmpty())
            n.setAttribute(QStringLiteral("Fresh"), 1);
    }
    // Terminals whose net stayed behind are open.
    int index = 0;
    // index counts the remaining Elements in document order, matching newIndex's numbering; a
    // terminal absent from netOf gets an empty Value.
    for (const QDomElement &e : children(elementSection, QStringLiteral("Element"))) {
        for (QDomElement p : nodeProperties(e))
            p.setAttribute(QStringLiteral("Value"), netOf.value({index, p.attribute(QStringLiteral("Name"))}));
        ++index;
    }
    // Variables are the circuit's own, not the elements'.
    root.removeChild(root.firstChildElement(QStringLiteral("GlobalVariables")));
    root.removeChild(root.firstChildElement(QStringLiteral("OutputVariables")));
    // Saved with an indent of one space.
    return doc.toByteArray(1);
}

QList<ICircuitElement *> HostCircuitClipboard::paste(HostCircuit *circuit, const QByteArray &data, const QPointF &offset)
{
    QDomDocument doc;
    // Data that does not parse, or whose root is not VelmarProject, adds nothing.
    if (!circuit || !Dorn::DomAccess::parse(data, &doc) || doc.documentElement().tagName() != QLatin1String("VelmarProject"))
        return {};
    QDomElement root = doc.documentElement();
    // Variables are removed even when the data holds them, so a paste never brings any.
    root.removeChild(root.firstChildElement(QStringLiteral("GlobalVariables")));
    root.removeChild(root.firstChildElement(QStringLiteral("OutputVariables")));
    const QDomElement elementSection = root.firstChildElement(QStringLiteral("Elements"));
    const QList<QDomElement> saved = children(elementSection, QStringLiteral("Element"));
    if (saved.isEmpty())
        return {};
    QHash<QString, QString> renamed;
    for (QDomElement n : children(root.firstChildElement(QStringLiteral("Nodes")), QStringLiteral("Node"))) {
        // Each Fresh net gets a name from the circuit; renamed maps the saved name to it for the
        // terminals below.
        if (n.attribute(QStringLiteral("Fresh")).toInt() != 0) {
            QString name = circuit->freshNodeName();
            // Two nets of one copy never share a new name.
            while (std::find(renamed.cbegin(), renamed.cend(), name) != renamed.cend())
                name = circuit->freshNodeName();
            renamed.insert(n.attribute(QStringLiteral("Name")), name);
            n.setAttribute(QStringLiteral("Name"), name);
        }
        for (QDomElement w : children(n, QStringLiteral("Wire"))) {
            QPolygonF points = pointsOf(w.attribute(QStringLiteral("Points")));
            points.translate(offset);
            w.setAttribute(QStringLiteral("Points"), pointsText(points));
        }
        for (QDomElement l : children(n, QStringLiteral("Label")))
            shift(l, QStringLiteral("X"), QStringLiteral("Y"), offset);
    }
    // Collected after renaming, so a Fresh net is known by its new name.
    QSet<QString> carried;
    for (const QDomElement &n : children(root.firstChildElement(QStringLiteral("Nodes")), QStringLiteral("Node")))
        carried.insert(n.attribute(QStringLiteral("Name")));
    for (QDomElement e : saved) {
        shift(e, QStringLiteral("X"), QStringLiteral("Y"), offset);
        for (QDomElement p : nodeProperties(e)) {
            // The saved net name is first mapped to its new name when that net was Fresh.
            const QString value = renamed.value(p.attribute(QStringLiteral("Value")), p.attribute(QStringLiteral("Value")));
            // A net the copy does not carry stays open, whatever the data says.
            p.setAttribute(QStringLiteral("Value"), carried.contains(value) ? value : QString());
        }
    }
    // The elements added are taken to be those from the old element count onward after apply.
    const int before = circuit->elementCount();
    HostObjectLoadSave loadSave;
    HostProjectFile::apply(doc, circuit, &loadSave);
    QList<ICircuitElement *> added;
    for (int i = before; i < circuit->elementCount(); ++i)
        added.append(circuit->element(i));
    return added;
}
