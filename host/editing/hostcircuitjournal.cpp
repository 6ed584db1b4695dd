/*
 * Records what changed in the circuit between undo steps and plays such changes back. The
 * constructor and the watch helpers connect to the circuit's add, remove and caption signals and
 * to each element's and net's change signals, and mark what they report as touched. reset() keeps
 * a form of every element and net and the variables as the starting point; take() compares each
 * touched item's form now with its kept form and returns the difference as a before side and an
 * after side, then keeps the forms now. apply() writes one side into the circuit and calls take()
 * or reset(), so the kept forms again match the circuit. reset() must run before the first take();
 * after stop() nothing is followed, and reset, take and apply do nothing.
 */
#include "hostcircuitjournal.h"

#include "hostcircuit.h"
#include "hostelement.h"
#include "hostelementplacement.h"
#include "hostnode.h"
#include "hostobjectloadsave.h"
#include "hostprojectapplier.h"
#include "hostprojectfile.h"
#include "hostsavedobject.h"

#include <domaccess.h>
#include <domwriter.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <icircuitoutputvariable.h>
#include <ielementdesc.h>
#include <iqobjectloadsave.h>

#include <QDomDocument>
#include <QDynamicPropertyChangeEvent>
#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QSet>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>

namespace {

// The editable-property group whose entries pair a terminal name with the net name it joins;
// elementForm collects them into connections, and take reads the net names from them.
const QString nodesGroup = QStringLiteral("Nodes");
// Name of the dynamic property that holds the canvas position; eventFilter compares
// property-change events against it.
const char positionProperty[] = "_HostCanvasPosition_"; // HostElementPlacement's

// An element's form after the last step. The host's object loader's
// record of it is kept as it is, and written out only when a step holds
// it: a project opened keeps a form per element, and few are ever written.
// Another loader's form is written at once.
struct ElementForm
{
    QString caption;
    QString type;
    QString model;
    QStringList connections; // "terminal", "node" of each "Nodes" property
    // The position in at is compared and written only when placed is true, so an unplaced form's
    // at is ignored.
    bool placed = false;
    QPointF at;
    bool recorded = false; // saved holds it; else xml does
    HostSavedObject saved;
    QByteArray xml;
};

// Compares property by property and editable by editable in list order, so the same entries listed
// in another order count as a change.
bool sameSaved(const HostSavedObject &a, const HostSavedObject &b)
{
    if (a.properties.size() != b.properties.size() || a.editables.size() != b.editables.size())
        return false;
    for (qsizetype i = 0; i < a.properties.size(); ++i) {
        const HostSavedObject::Property &p = a.properties.at(i);
        const HostSavedObject::Property &o = b.properties.at(i);
        if (p.name != o.name || p.value != o.value)
            return false;
    }
    for (qsizetype i = 0; i < a.editables.size(); ++i) {
        const HostSavedObject::Editable &p = a.editables.at(i);
        const HostSavedObject::Editable &o = b.editables.at(i);
        if (p.group != o.group || p.name != o.name || p.value != o.value)
            return false;
    }
    return true;
}

// A net's form after the last step; its terminals by element.
struct NodeForm
{
    QString name;
    int bendDistance = 0;
    // Terminals are held by element pointer, not caption, so an element renamed in the same step
    // still matches; saved() turns them into captions.
    QList<QPair<ICircuitElement *, QString>> terminals;
    QList<QPolygonF> wires;
    QList<QPointF> labels;
};

// An output variable as followed between steps; operator== lets whole lists be compared with != in
// take.
struct OutputForm
{
    QString name;
    ICircuitElement *element = nullptr;
    QString variable;
    bool ac = false;
    bool operator==(const OutputForm &o) const
    {
        return name == o.name && element == o.element && variable == o.variable && ac == o.ac;
    }
};

// An empty type name when the element has no description.
QString typeNameOf(ICircuitElement *element)
{
    IElementDesc *desc = element->elementDesc();
    return desc ? desc->elementTypeName() : QString();
}

// Null for a null net or one whose container is not a HostNode; such nets make reset and take fall
// back to whole-project steps.
HostNode *hostNodeOf(ICircuitNode *node)
{
    return qobject_cast<HostNode *>(node ? node->containerObject() : nullptr);
}

// The attributes the project file writes of an element.
QDomElement attributesOf(QDomDocument &doc, const ElementForm &form)
{
    // X and Y are written only for a placed form; loadInPlace moves an element only when both
    // parse, so an unplaced form leaves its position as it is.
    QDomElement e = doc.createElement(QStringLiteral("Element"));
    e.setAttribute(QStringLiteral("Type"), form.type);
    e.setAttribute(QStringLiteral("Caption"), form.caption);
    e.setAttribute(QStringLiteral("Model"), form.model);
    if (form.placed) {
        e.setAttribute(QStringLiteral("X"), form.at.x());
        e.setAttribute(QStringLiteral("Y"), form.at.y());
    }
    return e;
}

// These bytes are what sameForm compares for forms not recorded and what a step keeps of an
// element.
QByteArray bytesOf(const QDomElement &e)
{
    Dorn::DocumentStream stream(QString(), -1);
    stream.write(e);
    return stream.finish();
}

} // namespace

class HostCircuitJournalPrivate
{
public:
    explicit HostCircuitJournalPrivate(HostCircuitJournal *q) : q(q) {}

    HostCircuitJournal *q;
    // Becomes null after stop() or when the circuit is destroyed; reset, take and apply check it
    // first.
    QPointer<HostCircuit> circuit;
    IQObjectLoadSave *loadSave = nullptr;
    HostObjectLoadSave *hostLoadSave = nullptr; // loadSave when it is the host's

    // The forms after the last step, and the lists' order then.
    QHash<ICircuitElement *, ElementForm> elementForms;
    // Kept net forms, and the kept net by its kept name; nodeByName finds the nets an element left
    // from the net names in its kept connections.
    QHash<ICircuitNode *, NodeForm> nodeForms;
    QHash<QString, ICircuitNode *> nodeByName;
    // The circuit's orders after the last step: placeIn on them gives the index an item had
    // before, which the before side records.
    QList<ICircuitElement *> elementOrder;
    QList<ICircuitNode *> nodeOrder;
    QList<HostKeptGlobal> globals;
    QList<OutputForm> outputs;
    // Elements now, by object and by caption (the elements an undo names).
    QHash<QObject *, ICircuitElement *> elementOf;
    // Host nodes already connected, so a net seen again is not connected twice.
    QSet<HostNode *> watchedNodes;
    // Caption to element; a step names elements by caption, so applySides, makeNode and outputs
    // find them here. keep, forget and makeElement maintain it.
    QHash<QString, ICircuitElement *> byCaption;
    // What changed since the last step.
    QSet<ICircuitElement *> touchedElements;
    QSet<ICircuitNode *> touchedNodes;
    // Something the forms cannot follow (a node not the host's, a name
    // twice): steps are the whole project until the next reset.
    bool wholeOnly = false;

    // Where each element and net was last found in the circuit's order: a
    // step touches a few, and a look through the whole order for each grew
    // with the project. A place is trusted only when the order still holds
    // the same item there; a step that shifted it looks again.
    QHash<const void *, int> lastPlace;
    // The hint is used only while it is in range and the order still holds the item there.
    // Example: an item found at 5; a step removes the item at 2, so at(5) is another item, indexOf
    // gives 4, and 4 becomes the hint. The map holds elements and nets, for both the current and
    // the kept orders; with 100 items it is cleared once it passes 4 × 164 = 656 entries. Returns
    // -1 when the item is absent.
    template<typename T>
    int placeIn(const QList<T *> &order, T *item)
    {
        const auto hint = lastPlace.constFind(item);
        if (hint != lastPlace.constEnd() && hint.value() < order.size() && order.at(hint.value()) == item)
            return hint.value();
        const int index = int(order.indexOf(item));
        if (index >= 0) {
            if (lastPlace.size() > 4 * (order.size() + 64))
                lastPlace.clear(); // of items long gone
            lastPlace.insert(item, index);
        }
        return index;
    }

    // Touched sets are sets: many signals from one item in one step touch it once.
    void touch(ICircuitElement *element) { touchedElements.insert(element); }
    void touch(ICircuitNode *node) { touchedNodes.insert(node); }

    void watchElement(ICircuitElement *element);
    void watchNode(ICircuitNode *node);
    ElementForm elementForm(ICircuitElement *element) const;
    // The project file's <Element> of the form, attributes in name order.
    QByteArray xmlOf(const ElementForm &form) const;
    bool sameForm(const ElementForm &a, const ElementForm &b) const;
    NodeForm nodeForm(ICircuitNode *node) const;
    QList<HostKeptGlobal> globalsNow() const;
    QList<OutputForm> outputsNow() const;
    void keep(ICircuitElement *element, const ElementForm &form);
    void forget(ICircuitElement *element);
    void keep(ICircuitNode *node, const NodeForm &form);
    void forget(ICircuitNode *node);
    QString keptCaption(ICircuitElement *element) const;
    HostKeptNode saved(int index, const NodeForm &form, bool kept) const;
    QList<HostKeptOutput> saved(const QList<OutputForm> &list, bool kept) const;
    QByteArray keptProject() const;
    void applyWhole(const QByteArray &form);
    void applySides(const HostCircuitSide &from, const HostCircuitSide &to);
    ICircuitElement *makeElement(const HostKeptElement &saved);
    void loadInPlace(ICircuitElement *element, const HostKeptElement &saved);
    void makeNode(const HostKeptNode &saved);
};

// Starts following an element's changes. Objects already in elementOf are skipped, so calling this
// again for every element in reset is harmless.
void HostCircuitJournalPrivate::watchElement(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    if (!object || elementOf.contains(object))
        return;
    elementOf.insert(object, element);
    // The canvas position is a dynamic property: its change is an event.
    object->installEventFilter(q);
    // A HostElement is connected through its typed signals. Model and configuration changes only
    // touch the element: they join the next step without scheduling one of their own.
    if (auto *host = qobject_cast<HostElement *>(object)) {
        QObject::connect(host, &HostElement::elementChanged, q, [this, element] {
            touch(element);
            emit q->edited();
        });
        QObject::connect(host, &HostElement::propertyChanged, q, [this, element] {
            touch(element);
            emit q->edited();
        });
        QObject::connect(host, &HostElement::assignedModelChanged, q, [this, element] { touch(element); });
        QObject::connect(host, &HostElement::propertyConfigurationChanged, q, [this, element] { touch(element); });
        return;
    }
    // Another loader's element is connected by signature through the meta-object: each of the four
    // signals it lacks is skipped, and UniqueConnection keeps a repeated call from connecting
    // twice.
    const QMetaObject *meta = object->metaObject();
    const QMetaObject *own = q->metaObject();
    const QMetaMethod edited = own->method(own->indexOfSlot("onElementEdited()"));
    const QMetaMethod touched = own->method(own->indexOfSlot("onElementTouched()"));
    for (const auto &[signal, slot] : {std::pair<const char *, QMetaMethod>{"elementChanged()", edited},
                                       {"propertyChanged(QString)", edited},
                                       {"assignedModelChanged()", touched},
                                       {"propertyConfigurationChanged()", touched}}) {
        const int index = meta->indexOfSignal(signal);
        if (index >= 0)
            QObject::connect(object, meta->method(index), q, slot, Qt::UniqueConnection);
    }
}

// Only host nets are followed; a wiring change touches the net without emitting edited.
void HostCircuitJournalPrivate::watchNode(ICircuitNode *node)
{
    HostNode *hostNode = hostNodeOf(node);
    if (!hostNode || watchedNodes.contains(hostNode))
        return;
    watchedNodes.insert(hostNode);
    QObject::connect(hostNode, &HostNode::nodeChanged, q, [this, node] {
        touch(node);
        emit q->edited();
    });
    QObject::connect(hostNode, &HostNode::drawingChanged, q, [this, node] { touch(node); });
}

// With the host's loader the saved record is kept as it is and turned into bytes only by xmlOf;
// with another loader the object writes its properties into the element at once. Either way
// connections gets terminal, net pairs from the "Nodes" group.
ElementForm HostCircuitJournalPrivate::elementForm(ICircuitElement *element) const
{
    ElementForm form;
    form.caption = element->caption();
    form.type = typeNameOf(element);
    form.model = element->assignedModel();
    form.placed = HostElementPlacement::isPlaced(element);
    if (form.placed)
        form.at = HostElementPlacement::position(element);
    if (hostLoadSave) {
        form.recorded = true;
        form.saved = hostLoadSave->save(element->containerObject());
        for (const HostSavedObject::Editable &p : std::as_const(form.saved.editables)) {
            if (p.group == nodesGroup)
                form.connections << p.name << p.value;
        }
        return form;
    }
    QDomDocument doc;
    QDomElement e = attributesOf(doc, form);
    // Without a loader the bytes hold only the attributes.
    if (loadSave)
        loadSave->saveObject(element->containerObject(), doc, e);
    for (QDomElement p = e.firstChildElement(QStringLiteral("EditableProperty")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("EditableProperty"))) {
        if (p.attribute(QStringLiteral("Group")) == nodesGroup)
            form.connections << p.attribute(QStringLiteral("Name")) << p.attribute(QStringLiteral("Value"));
    }
    form.xml = bytesOf(e);
    return form;
}

// Recorded forms are written only when asked: the attributes, then the saved record appended under
// them.
QByteArray HostCircuitJournalPrivate::xmlOf(const ElementForm &form) const
{
    if (!form.recorded)
        return form.xml;
    QDomDocument doc;
    QDomElement e = attributesOf(doc, form);
    form.saved.appendTo(doc, e);
    return bytesOf(e);
}

// When either form holds bytes, both are compared as bytes; when both are recorded, fields are
// compared directly without writing either, and the position only when placed.
bool HostCircuitJournalPrivate::sameForm(const ElementForm &a, const ElementForm &b) const
{
    if (!a.recorded || !b.recorded)
        return xmlOf(a) == xmlOf(b);
    return a.caption == b.caption && a.type == b.type && a.model == b.model && a.placed == b.placed
        && (!a.placed || a.at == b.at) && sameSaved(a.saved, b.saved);
}

// Terminals that are null or have no element are left out; wires and labels are read only from
// host nets and stay empty otherwise.
NodeForm HostCircuitJournalPrivate::nodeForm(ICircuitNode *node) const
{
    NodeForm form;
    form.name = node->nodeName();
    form.bendDistance = node->bendDistance();
    const int count = node->elementNodeCount();
    form.terminals.reserve(count);
    for (int k = 0; k < count; ++k) {
        ICircuitElementNode *t = node->elementNode(k);
        if (t && t->element())
            form.terminals.append({t->element(), t->nodeName()});
    }
    if (HostNode *hostNode = hostNodeOf(node)) {
        form.wires = hostNode->wires();
        form.labels = hostNode->labels();
    }
    return form;
}

// Values are held as strings, so a value is compared as the text it converts to.
QList<HostKeptGlobal> HostCircuitJournalPrivate::globalsNow() const
{
    QList<HostKeptGlobal> list;
    for (int i = 0; i < circuit->globalVariableCount(); ++i)
        list.append({circuit->globalVariableName(i), circuit->globalVariableValue(i).toString(),
                     circuit->isGlobalVariableFlagged(i), circuit->isStringGlobalVariable(i)});
    return list;
}

QList<OutputForm> HostCircuitJournalPrivate::outputsNow() const
{
    QList<OutputForm> list;
    for (int i = 0; i < circuit->outputVariableCount(); ++i) {
        ICircuitOutputVariable *var = circuit->outputVariable(i);
        list.append({var->variableName(), var->element(), var->elementVariableName(), var->isAcVariable()});
    }
    return list;
}

// The old caption is removed only while it still names this element, so an element already kept
// under that caption in the same pass keeps its entry.
void HostCircuitJournalPrivate::keep(ICircuitElement *element, const ElementForm &form)
{
    const auto old = elementForms.constFind(element);
    if (old != elementForms.constEnd() && byCaption.value(old->caption) == element)
        byCaption.remove(old->caption);
    elementForms.insert(element, form);
    byCaption.insert(form.caption, element);
}

void HostCircuitJournalPrivate::forget(ICircuitElement *element)
{
    const auto old = elementForms.constFind(element);
    if (old == elementForms.constEnd())
        return;
    if (byCaption.value(old->caption) == element)
        byCaption.remove(old->caption);
    elementForms.erase(old);
}

// forget first, so the net's former name no longer maps to it when it was renamed.
void HostCircuitJournalPrivate::keep(ICircuitNode *node, const NodeForm &form)
{
    forget(node);
    nodeForms.insert(node, form);
    nodeByName.insert(form.name, node);
}

void HostCircuitJournalPrivate::forget(ICircuitNode *node)
{
    const auto old = nodeForms.constFind(node);
    if (old == nodeForms.constEnd())
        return;
    if (nodeByName.value(old->name) == node)
        nodeByName.remove(old->name);
    nodeForms.erase(old);
}

// An empty caption for an element with no kept form.
QString HostCircuitJournalPrivate::keptCaption(ICircuitElement *element) const
{
    return elementForms.value(element).caption;
}

// kept: the form after the last step, whose elements are named by the
// captions kept with them; otherwise the circuit now.
HostKeptNode HostCircuitJournalPrivate::saved(int index, const NodeForm &form, bool kept) const
{
    // The index is where the net sits in the order of the side it belongs to.
    HostKeptNode node;
    node.index = index;
    node.name = form.name;
    node.bendDistance = form.bendDistance;
    node.terminals.reserve(form.terminals.size());
    for (const auto &t : form.terminals)
        node.terminals.append({kept ? keptCaption(t.first) : t.first->caption(), t.second});
    node.wires = form.wires;
    node.labels = form.labels;
    return node;
}

// An output with no element gets an empty caption; applySides drops outputs whose caption finds no
// element.
QList<HostKeptOutput> HostCircuitJournalPrivate::saved(const QList<OutputForm> &list, bool kept) const
{
    QList<HostKeptOutput> out;
    for (const OutputForm &o : list)
        out.append({o.name, kept ? keptCaption(o.element) : (o.element ? o.element->caption() : QString()),
                    o.variable, o.ac});
    return out;
}

// The project form after the last step, made of the kept forms: a step
// kept whole needs its side before.
QByteArray HostCircuitJournalPrivate::keptProject() const
{
    // Terminals and outputs refer to elements by position in the kept order; an element not in it
    // is written as -1.
    QHash<ICircuitElement *, int> indexOf;
    indexOf.reserve(elementOrder.size());
    // Elements are joined from each kept form's bytes; nets and variables are written by the
    // stream writer into rest.
    QByteArray bytes("<VelmarProject Version=\"1\"><Elements>");
    for (int i = 0; i < elementOrder.size(); ++i) {
        indexOf.insert(elementOrder.at(i), i);
        bytes.append(xmlOf(elementForms.value(elementOrder.at(i))));
    }
    bytes.append("</Elements>");
    QByteArray rest;
    {
    QXmlStreamWriter w(&rest);
    w.writeStartElement(QStringLiteral("Nodes"));
    // A wire as space-separated x,y pairs: points (0,0) and (10,5) give "0,0 10,5".
    const auto points = [](const QPolygonF &wire) {
        QStringList text;
        for (const QPointF &p : wire)
            text.append(QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y()));
        return text.join(QLatin1Char(' '));
    };
    for (ICircuitNode *node : nodeOrder) {
        // A net in the kept order with no kept form is written from an empty form.
        const NodeForm form = nodeForms.value(node);
        w.writeStartElement(QStringLiteral("Node"));
        w.writeAttribute(QStringLiteral("Name"), form.name);
        w.writeAttribute(QStringLiteral("BendDistance"), QString::number(form.bendDistance));
        for (const auto &t : form.terminals) {
            w.writeStartElement(QStringLiteral("Terminal"));
            w.writeAttribute(QStringLiteral("Element"), QString::number(indexOf.value(t.first, -1)));
            w.writeAttribute(QStringLiteral("Name"), t.second);
            w.writeEndElement();
        }
        for (const QPolygonF &wire : form.wires) {
            w.writeStartElement(QStringLiteral("Wire"));
            w.writeAttribute(QStringLiteral("Points"), points(wire));
            w.writeEndElement();
        }
        for (const QPointF &at : form.labels) {
            w.writeStartElement(QStringLiteral("Label"));
            w.writeAttribute(QStringLiteral("X"), QString::number(at.x()));
            w.writeAttribute(QStringLiteral("Y"), QString::number(at.y()));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("GlobalVariables"));
    for (const HostKeptGlobal &g : globals) {
        w.writeStartElement(QStringLiteral("GlobalVariable"));
        w.writeAttribute(QStringLiteral("Name"), g.name);
        w.writeAttribute(QStringLiteral("Value"), g.value);
        w.writeAttribute(QStringLiteral("Flagged"), g.flagged ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("String"), g.isString ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("OutputVariables"));
    for (const OutputForm &o : outputs) {
        w.writeStartElement(QStringLiteral("OutputVariable"));
        w.writeAttribute(QStringLiteral("Name"), o.name);
        w.writeAttribute(QStringLiteral("Element"), QString::number(indexOf.value(o.element, -1)));
        w.writeAttribute(QStringLiteral("Variable"), o.variable);
        w.writeAttribute(QStringLiteral("AC"), o.ac ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeEndElement();
    }
    w.writeEndElement();
    }
    return bytes + rest + QByteArrayLiteral("</VelmarProject>");
}

// A form that does not parse leaves the circuit untouched; otherwise the circuit is cleared and
// the whole project read back into it.
void HostCircuitJournalPrivate::applyWhole(const QByteArray &form)
{
    QDomDocument doc;
    if (!Dorn::DomAccess::parse(form, &doc))
        return;
    circuit->clear();
    HostProjectFile::apply(doc, circuit, loadSave);
}

// As a project file's element is read, at the place it had.
ICircuitElement *HostCircuitJournalPrivate::makeElement(const HostKeptElement &saved)
{
    QDomDocument doc;
    if (!Dorn::DomAccess::parse(saved.xml, &doc))
        return nullptr;
    const int before = circuit->elementCount();
    HostProjectApplier applier(circuit, loadSave);
    applier.addElement(doc.documentElement());
    if (circuit->elementCount() != before + 1)
        return nullptr;
    ICircuitElement *element = circuit->element(before);
    circuit->moveElement(element, saved.index);
    byCaption.insert(element->caption(), element);
    return element;
}

// Same caption: its position, model and saved properties; its "Nodes"
// properties move its terminals to the nets of those names.
void HostCircuitJournalPrivate::loadInPlace(ICircuitElement *element, const HostKeptElement &saved)
{
    QDomDocument doc;
    // An element not found by caption arrives here null and is skipped.
    if (!element || !Dorn::DomAccess::parse(saved.xml, &doc))
        return;
    const QDomElement e = doc.documentElement();
    bool xOk = false;
    bool yOk = false;
    const qreal x = e.attribute(QStringLiteral("X")).toDouble(&xOk);
    const qreal y = e.attribute(QStringLiteral("Y")).toDouble(&yOk);
    if (xOk && yOk)
        HostElementPlacement::setPosition(element, QPointF(x, y));
    // The loader reads the properties first; the model is then set from the attribute.
    if (loadSave)
        loadSave->loadObject(element->containerObject(), doc, e);
    element->setAssignedModel(e.attribute(QStringLiteral("Model")));
}

// The net with its terminals in their former order, at its former place.
void HostCircuitJournalPrivate::makeNode(const HostKeptNode &saved)
{
    // Elements made anew joined it by name as they were read, in their order.
    if (HostNode *made = circuit->nodeNamed(saved.name))
        circuit->dissolveNode(made);
    // Each terminal joins the net of this name; node ends as the net returned by the last join.
    // When no terminal is found, node stays null and nothing is placed or drawn.
    ICircuitNode *node = nullptr;
    for (const auto &t : saved.terminals) {
        ICircuitElement *element = byCaption.value(t.first);
        ICircuitElementNode *terminal = element ? element->elementNode(t.second) : nullptr;
        if (terminal)
            node = circuit->connectTerminal(terminal, saved.name);
    }
    HostNode *hostNode = hostNodeOf(node);
    if (!hostNode)
        return;
    // Moved to the index it had, then its drawing is restored over whatever the joins left.
    circuit->moveNode(node, saved.index);
    hostNode->setBendDistance(saved.bendDistance);
    hostNode->setWires(saved.wires);
    hostNode->setLabels(saved.labels);
}

// Turns the circuit from one side to the other: undo passes after as from and before as to. The
// order matters: elements go out, elements kept in place are reloaded, old nets are dissolved,
// elements are made in index order, nets are made from their terminals, drawings are restored, and
// the variables come last because outputs name elements.
void HostCircuitJournalPrivate::applySides(const HostCircuitSide &from, const HostCircuitSide &to)
{
    // Out first, so that every caption and net name the other side holds is free.
    for (const HostKeptElement &e : from.rebuilt) {
        // Elements are found by the caption the from side recorded; each removed one also leaves
        // byCaption.
        if (ICircuitElement *element = byCaption.value(e.caption)) {
            byCaption.remove(e.caption);
            circuit->removeElement(element);
        }
    }
    // In place before the nets are made anew, which puts their terminals in order.
    for (const HostKeptElement &e : to.changed)
        loadInPlace(byCaption.value(e.caption), e);
    // The nets of the from side are dissolved by name, leaving their terminals free for the nets
    // to be made.
    for (const HostKeptNode &n : from.nodes) {
        if (HostNode *node = circuit->nodeNamed(n.name))
            circuit->dissolveNode(node);
    }
    // By index: each goes where it was, the ones before it being in place.
    for (const HostKeptElement &e : to.rebuilt)
        makeElement(e);
    for (const HostKeptNode &n : to.nodes)
        makeNode(n);
    for (const HostKeptNode &n : to.redrawn) {
        if (HostNode *node = circuit->nodeNamed(n.name)) {
            node->setBendDistance(n.bendDistance);
            node->setWires(n.wires);
            node->setLabels(n.labels);
        }
    }
    // Only a step that holds the variables touches them; otherwise they stay as they are.
    if (!to.hasVariables)
        return;
    // Removes by the name of the first until none are left, then adds the side's list in its
    // order.
    while (circuit->globalVariableCount() > 0)
        circuit->removeGlobalVariable(circuit->globalVariableName(0));
    for (const HostKeptGlobal &g : to.globals) {
        if (g.isString)
            circuit->addStringGlobalVariable(g.name, g.value);
        else
            circuit->addGlobalVariable(g.name, g.value, g.flagged);
    }
    while (circuit->outputVariableCount() > 0)
        circuit->removeOutputVariable(circuit->outputVariableName(0));
    // Outputs whose element cannot be found by caption are not added.
    for (const HostKeptOutput &o : to.outputs) {
        if (ICircuitElement *element = byCaption.value(o.caption))
            circuit->addOutputVariable(o.name, element, o.variable, o.ac);
    }
}

HostCircuitJournal::HostCircuitJournal(HostCircuit *circuit, IQObjectLoadSave *loadSave, QObject *parent)
    : QObject(parent)
    , d(new HostCircuitJournalPrivate(this))
{
    d->circuit = circuit;
    d->loadSave = loadSave;
    // The host loader is recognised through the object behind the loader; elementForm keeps
    // records only then.
    d->hostLoadSave = loadSave ? qobject_cast<HostObjectLoadSave *>(loadSave->containerObject()) : nullptr;
    connect(circuit, &HostCircuit::elementAdded, this, [this](ICircuitElement *element) {
        d->watchElement(element);
        d->touch(element);
        emit edited();
    });
    // A removed element stops being watched, but is still touched so that take sees it gone.
    connect(circuit, &HostCircuit::elementRemoved, this, [this](ICircuitElement *element) {
        if (QObject *object = element ? element->containerObject() : nullptr) {
            d->elementOf.remove(object);
            object->removeEventFilter(this);
            disconnect(object, nullptr, this, nullptr);
        }
        d->touch(element);
        emit edited();
    });
    connect(circuit, &HostCircuit::nodeAdded, this, [this](ICircuitNode *node) {
        d->watchNode(node);
        d->touch(node);
        emit edited();
    });
    connect(circuit, &HostCircuit::nodeRemoved, this, [this](ICircuitNode *node) {
        if (HostNode *hostNode = hostNodeOf(node)) {
            d->watchedNodes.remove(hostNode);
            disconnect(hostNode, nullptr, this, nullptr);
        }
        d->touch(node);
        emit edited();
    });
    // A caption change only touches the element; byCaption follows once take keeps the new form.
    connect(circuit, &HostCircuit::elementCaptionChanged, this, [this](ICircuitElement *element) {
        d->touch(element);
        emit edited();
    });
    // The variables are compared whole at each step.
    connect(circuit, &HostCircuit::globalVariableAdded, this, &HostCircuitJournal::edited);
    connect(circuit, &HostCircuit::globalVariableRemoved, this, &HostCircuitJournal::edited);
    connect(circuit, &HostCircuit::outputVariableAdded, this, &HostCircuitJournal::edited);
    connect(circuit, &HostCircuit::outputVariableRemoved, this, &HostCircuitJournal::edited);
    connect(circuit, &HostCircuit::outputVariableEdited, this, &HostCircuitJournal::edited);
    // Existing elements and nets are only watched here; no form is kept until reset() runs.
    for (int i = 0; i < circuit->elementCount(); ++i)
        d->watchElement(circuit->element(i));
    for (int i = 0; i < circuit->nodeCount(); ++i)
        d->watchNode(circuit->node(i));
}

HostCircuitJournal::~HostCircuitJournal()
{
    delete d;
}

// Keeps the circuit as it is as the starting point. Steps fall back to whole-project forms when
// two elements share a caption or a net is not a host net or its name finds another net. Example:
// two elements both called "R1" leave byCaption with 1 entry for 2 elements, so wholeOnly is set.
// elementOf is not cleared, so watching elements kept before is not repeated.
void HostCircuitJournal::reset()
{
    d->touchedElements.clear();
    d->touchedNodes.clear();
    d->elementForms.clear();
    d->nodeForms.clear();
    d->nodeByName.clear();
    d->byCaption.clear();
    d->lastPlace.clear();
    d->wholeOnly = false;
    if (!d->circuit)
        return;
    d->elementOrder = d->circuit->elements();
    d->nodeOrder = d->circuit->nodes();
    d->elementForms.reserve(d->elementOrder.size());
    for (ICircuitElement *element : std::as_const(d->elementOrder)) {
        d->keep(element, d->elementForm(element));
        d->watchElement(element); // a project brought back: its elements were out of sight
    }
    if (d->byCaption.size() != d->elementOrder.size())
        d->wholeOnly = true;
    d->nodeForms.reserve(d->nodeOrder.size());
    for (ICircuitNode *node : std::as_const(d->nodeOrder)) {
        d->keep(node, d->nodeForm(node));
        d->watchNode(node);
        if (!hostNodeOf(node) || d->circuit->nodeNamed(node->nodeName()) != hostNodeOf(node))
            d->wholeOnly = true;
    }
    d->globals = d->globalsNow();
    d->outputs = d->outputsNow();
}

// Turns the touched elements and nets into one change and keeps the circuit now as the next step's
// start. An empty change is returned when nothing differs or nothing is followed.
HostCircuitChange HostCircuitJournal::take()
{
    HostCircuitChange change;
    if (!d->circuit)
        return change;
    // Taken and cleared at once, so touches made while this runs count toward the next step; nodes
    // stays open because touched elements add the nets they left and joined.
    const QSet<ICircuitElement *> elements = std::exchange(d->touchedElements, {});
    QSet<ICircuitNode *> nodes = std::exchange(d->touchedNodes, {});
    const QList<ICircuitElement *> elementOrder = d->circuit->elements();
    const QList<ICircuitNode *> nodeOrder = d->circuit->nodes();

    // Elements: in place, or out and in again with their nets.
    QSet<ICircuitElement *> rebuilt;
    QHash<ICircuitElement *, ElementForm> formsNow;
    for (ICircuitElement *element : elements) {
        const auto kept = d->elementForms.constFind(element);
        const bool wasThere = kept != d->elementForms.constEnd();
        const int index = d->placeIn(elementOrder, element);
        if (!wasThere && index < 0)
            continue; // came and went within the step
        ElementForm now;
        if (index >= 0)
            now = formsNow.insert(element, d->elementForm(element)).value();
        // Touched, but its form is the same: nothing for the step.
        if (wasThere && index >= 0 && d->sameForm(*kept, now))
            continue;
        // Reconnected in place too: its properties name its nets, and the
        // nets it left and joined changed, so they are made anew in order.
        if (wasThere && index >= 0 && kept->caption == now.caption && kept->type == now.type
            && kept->placed == now.placed) {
            change.before.changed.append({d->placeIn(d->elementOrder, element), kept->caption, d->xmlOf(*kept)});
            change.after.changed.append({index, now.caption, d->xmlOf(now)});
            continue;
        }
        // Otherwise (new, removed, or caption, type or placement differ) it is taken out and made
        // again, and so are the nets it was in and is in now.
        rebuilt.insert(element);
        if (wasThere) {
            change.before.rebuilt.append({d->placeIn(d->elementOrder, element), kept->caption, d->xmlOf(*kept)});
            // connections alternates terminal and net name, so odd entries are the nets it left,
            // found by their kept names.
            for (int i = 1; i < kept->connections.size(); i += 2) {
                if (ICircuitNode *node = d->nodeByName.value(kept->connections.at(i)))
                    nodes.insert(node);
            }
        }
        if (index >= 0) {
            change.after.rebuilt.append({index, now.caption, d->xmlOf(now)});
            for (const QString &name : element->elementNodeNames()) {
                ICircuitElementNode *t = element->elementNode(name);
                if (ICircuitNode *node = t ? d->circuit->nodeOf(t) : nullptr)
                    nodes.insert(node);
            }
        }
    }

    // Nets: redrawn in place, or made anew.
    QHash<ICircuitNode *, NodeForm> nodeFormsNow;
    for (ICircuitNode *node : std::as_const(nodes)) {
        const auto kept = d->nodeForms.constFind(node);
        const bool wasThere = kept != d->nodeForms.constEnd();
        const int index = d->placeIn(nodeOrder, node);
        if (!wasThere && index < 0)
            continue;
        // A net now that is not a host net, or whose name finds another net, makes this and later
        // steps whole until the next reset.
        if (index >= 0 && (!hostNodeOf(node) || d->circuit->nodeNamed(node->nodeName()) != hostNodeOf(node)))
            d->wholeOnly = true;
        NodeForm now;
        if (index >= 0)
            now = nodeFormsNow.insert(node, d->nodeForm(node)).value();
        // A net with a terminal of a rebuilt element, before or now, is made anew, since taking
        // the element out takes its terminals out of the net.
        bool touchesRebuilt = false;
        for (const auto &t : now.terminals)
            touchesRebuilt = touchesRebuilt || rebuilt.contains(t.first);
        if (wasThere)
            for (const auto &t : kept->terminals)
                touchesRebuilt = touchesRebuilt || rebuilt.contains(t.first);
        // Same name and terminals: only a drawing change is recorded, and nothing when the drawing
        // is the same too.
        if (wasThere && index >= 0 && !touchesRebuilt && kept->name == now.name && kept->terminals == now.terminals) {
            if (kept->bendDistance != now.bendDistance || kept->wires != now.wires || kept->labels != now.labels) {
                change.before.redrawn.append(d->saved(d->placeIn(d->nodeOrder, node), *kept, true));
                change.after.redrawn.append(d->saved(index, now, false));
            }
            continue;
        }
        // Otherwise the net is dissolved and made again: before only when it existed, after only
        // when it exists now.
        if (wasThere)
            change.before.nodes.append(d->saved(d->placeIn(d->nodeOrder, node), *kept, true));
        if (index >= 0)
            change.after.nodes.append(d->saved(index, now, false));
    }

    // The variables, whole; an element made anew takes its outputs with it.
    const QList<HostKeptGlobal> globalsNow = d->globalsNow();
    const QList<OutputForm> outputsNow = d->outputsNow();
    // The variables join the step when they differ, or when an element is rebuilt while either
    // side has outputs, since taking the element out drops its outputs.
    if (globalsNow != d->globals || outputsNow != d->outputs
        || (!rebuilt.isEmpty() && (!outputsNow.isEmpty() || !d->outputs.isEmpty()))) {
        change.before.hasVariables = change.after.hasVariables = true;
        change.before.globals = d->globals;
        change.after.globals = globalsNow;
        change.before.outputs = d->saved(d->outputs, true);
        change.after.outputs = d->saved(outputsNow, false);
    }

    // Sorted by index so that applySides inserts each item after those before it.
    const auto byIndex = [](const auto &a, const auto &b) { return a.index < b.index; };
    for (HostCircuitSide *side : {&change.before, &change.after}) {
        std::sort(side->rebuilt.begin(), side->rebuilt.end(), byIndex);
        std::sort(side->nodes.begin(), side->nodes.end(), byIndex);
    }

    // The parts cannot hold this change: each side becomes a whole project, the one before built
    // from the kept forms and the one after from the circuit now.
    if (d->wholeOnly && !change.isEmpty()) {
        // The whole form of each side; the kept forms are the side before.
        change.whole = true;
        change.wholeBefore = d->keptProject();
        change.wholeAfter = HostProjectFile::toDocument(d->circuit, d->loadSave).toByteArray(-1);
        change.before = {};
        change.after = {};
    }

    // The circuit now is where the next step starts.
    for (ICircuitElement *element : elements) {
        const auto now = formsNow.constFind(element);
        if (now != formsNow.constEnd())
            d->keep(element, *now);
        else
            d->forget(element);
    }
    for (ICircuitNode *node : std::as_const(nodes)) {
        const auto now = nodeFormsNow.constFind(node);
        if (now != nodeFormsNow.constEnd())
            d->keep(node, *now);
        else
            d->forget(node);
    }
    d->elementOrder = elementOrder;
    d->nodeOrder = nodeOrder;
    d->globals = globalsNow;
    d->outputs = outputsNow;
    return change;
}

// undo writes the before side, otherwise the after side. A whole step is read back in full and the
// forms rebuilt by reset, which also decides again whether steps stay whole.
void HostCircuitJournal::apply(const HostCircuitChange &change, bool undo)
{
    if (!d->circuit)
        return;
    if (change.whole) {
        d->applyWhole(undo ? change.wholeBefore : change.wholeAfter);
        reset();
        return;
    }
    // Writing the side fires the circuit's own signals; take() then records that difference and
    // throws it away, so the kept forms match what was written.
    d->applySides(undo ? change.after : change.before, undo ? change.before : change.after);
    // What the change made is the starting point now.
    take();
}

// Disconnects from the circuit, each element and each net and drops the forms; with circuit null
// afterwards, reset, take and apply return at once.
void HostCircuitJournal::stop()
{
    if (d->circuit)
        d->circuit->disconnect(this);
    for (auto it = d->elementOf.cbegin(); it != d->elementOf.cend(); ++it) {
        it.key()->removeEventFilter(this);
        disconnect(it.key(), nullptr, this, nullptr);
    }
    for (HostNode *node : std::as_const(d->watchedNodes))
        disconnect(node, nullptr, this, nullptr);
    d->watchedNodes.clear();
    d->circuit = nullptr;
    d->elementOf.clear();
    d->elementForms.clear();
    d->nodeForms.clear();
    d->touchedElements.clear();
    d->touchedNodes.clear();
}

// Every event is passed on; only a change of the position property touches the element, without
// emitting edited.
bool HostCircuitJournal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == positionProperty) {
        if (ICircuitElement *element = d->elementOf.value(watched))
            d->touch(element);
    }
    return QObject::eventFilter(watched, event);
}

// Reached from elements connected by signature; a sender not in elementOf is ignored.
void HostCircuitJournal::onElementEdited()
{
    if (ICircuitElement *element = d->elementOf.value(sender())) {
        d->touch(element);
        emit edited();
    }
}

// Like onElementEdited, but only touches: the change joins the next step without scheduling one.
void HostCircuitJournal::onElementTouched()
{
    if (ICircuitElement *element = d->elementOf.value(sender()))
        d->touch(element);
}
