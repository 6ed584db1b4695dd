/*
 * Reads a project file with pugixml into a tree kept by HostProjectReaderPrivate, then answers
 * questions about it and replays it into a circuit. The constructor parses the file once and
 * clears the tree unless the root is VelmarProject; the queries walk the sections again on each
 * call. apply feeds a HostProjectApplier in the same section order as HostProjectFile::apply.
 * Elements and nodes are copied straight into HostSavedElement and HostSavedNode values, while
 * global and output variables become small DOM elements of one scratch document.
 */
#include "hostprojectreader.h"

#include "hostprojectapplier.h"

#include <domaccess.h>

#include <QDomDocument>
#include <QFile>

#include <cstring>

#include <pugixml.hpp>

namespace {

QString text(const pugi::char_t *utf8)
{
    return Dorn::DomAccess::text(utf8);
}

// One saved item as a small DOM element of scratch, for the object loader's
// interface. Nesting is bounded by the read's depth limit.
QDomElement toDom(QDomDocument &scratch, const pugi::xml_node &from)
{
    // Copies the name, every attribute and, recursively, element, text and CDATA children. Other
    // kinds of child node are dropped, and CDATA becomes plain text.
    QDomElement to = scratch.createElement(text(from.name()));
    for (const pugi::xml_attribute &a : from.attributes())
        to.setAttribute(text(a.name()), text(a.value()));
    for (const pugi::xml_node &child : from.children()) {
        if (child.type() == pugi::node_element)
            to.appendChild(toDom(scratch, child));
        else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            to.appendChild(scratch.createTextNode(text(child.value())));
    }
    return to;
}

// One saved element as the applier takes it, without a DOM of it: only
// what the object loader reads of its children is kept.
HostSavedElement savedElement(const pugi::xml_node &from)
{
    HostSavedElement saved;
    // pugixml answers an absent attribute with an empty value, so a missing X or Y becomes an
    // empty string.
    saved.type = text(from.attribute("Type").value());
    saved.x = text(from.attribute("X").value());
    saved.y = text(from.attribute("Y").value());
    saved.caption = text(from.attribute("Caption").value());
    saved.model = text(from.attribute("Model").value());
    // Only Property and EditableProperty children are kept, each kind in file order; any other
    // child of the saved element never reaches the loader.
    for (pugi::xml_node p = from.child("Property"); p; p = p.next_sibling("Property"))
        saved.object.properties.append({text(p.attribute("Name").value()), text(p.attribute("Value").value())});
    for (pugi::xml_node p = from.child("EditableProperty"); p; p = p.next_sibling("EditableProperty"))
        saved.object.editables.append(
            {text(p.attribute("Group").value()), text(p.attribute("Name").value()), text(p.attribute("Value").value())});
    return saved;
}

HostSavedNode savedNode(const pugi::xml_node &from)
{
    HostSavedNode saved;
    saved.name = text(from.attribute("Name").value());
    saved.bendDistance = text(from.attribute("BendDistance").value());
    // Terminal indices, wire points and label positions stay as text; no numbers are parsed here.
    for (pugi::xml_node t = from.child("Terminal"); t; t = t.next_sibling("Terminal"))
        saved.terminals.append({text(t.attribute("Element").value()), text(t.attribute("Name").value())});
    for (pugi::xml_node w = from.child("Wire"); w; w = w.next_sibling("Wire"))
        saved.wires.append(text(w.attribute("Points").value()));
    for (pugi::xml_node l = from.child("Label"); l; l = l.next_sibling("Label"))
        saved.labels.append({text(l.attribute("X").value()), text(l.attribute("Y").value())});
    return saved;
}

} // namespace

class HostProjectReaderPrivate
{
public:
    pugi::xml_document tree;
    bool valid = false;

    // A missing section is a null node whose child() is also null, so every loop over it runs zero
    // times. After an invalid read the reset tree answers the same way.
    pugi::xml_node section(const char *tag) const { return tree.document_element().child(tag); }
};

HostProjectReader::HostProjectReader(const QString &fileName)
    : d(new HostProjectReaderPrivate)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    d->valid = Dorn::DomAccess::parseTree(file.readAll(), &d->tree)
        && std::strcmp(d->tree.document_element().name(), "VelmarProject") == 0;
    // Resetting frees a parsed tree that is not a project, so an invalid reader keeps no tree and
    // its queries find no sections.
    if (!d->valid)
        d->tree.reset();
}

HostProjectReader::~HostProjectReader()
{
    delete d;
}

bool HostProjectReader::isValid() const
{
    return d->valid;
}

int HostProjectReader::elementCount() const
{
    int count = 0;
    // Counted afresh on every call by walking the Elements section.
    for (pugi::xml_node e = d->section("Elements").child("Element"); e; e = e.next_sibling("Element"))
        ++count;
    return count;
}

QStringList HostProjectReader::elementTypes() const
{
    QStringList types;
    for (pugi::xml_node e = d->section("Elements").child("Element"); e; e = e.next_sibling("Element")) {
        const QString type = text(e.attribute("Type").value());
        // A linear search over the types found so far keeps each type once, at its first
        // occurrence.
        if (!types.contains(type))
            types.append(type);
    }
    return types;
}

QStringList HostProjectReader::apply(HostCircuit *circuit, IQObjectLoadSave *loadSave) const
{
    HostProjectApplier applier(circuit, loadSave);
    QDomDocument scratch;
    for (pugi::xml_node e = d->section("Elements").child("Element"); e; e = e.next_sibling("Element"))
        applier.addElement(savedElement(e));
    for (pugi::xml_node n = d->section("Nodes").child("Node"); n; n = n.next_sibling("Node"))
        applier.addNode(savedNode(n));
    for (pugi::xml_node g = d->section("GlobalVariables").child("GlobalVariable"); g; g = g.next_sibling("GlobalVariable"))
        applier.addGlobalVariable(toDom(scratch, g));
    for (pugi::xml_node o = d->section("OutputVariables").child("OutputVariable"); o; o = o.next_sibling("OutputVariable"))
        applier.addOutputVariable(toDom(scratch, o));
    return applier.report();
}
