#include "hostprojectfile.h"

#include "hostcircuit.h"
#include "hostelementplacement.h"
#include "hostnode.h"
#include "hostprojectapplier.h"

#include <domaccess.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <icircuitoutputvariable.h>
#include <ielementdesc.h>
#include <iqobjectloadsave.h>

#include <domwriter.h>

#include <QFile>
#include <QHash>
#include <QPolygonF>
#include <QSaveFile>
#include <QTextStream>

#include <functional>

namespace {

// Used both as the DOCTYPE name and as the root tag; read rejects a document whose root element
// has any other name.
const QString rootTag = QStringLiteral("VelmarProject");

QString typeNameOf(ICircuitElement *element)
{
    // An element without a description is saved with an empty Type attribute.
    IElementDesc *desc = element->elementDesc();
    return desc ? desc->elementTypeName() : QString();
}

// Writes each point as "x,y" and joins the points with spaces. For example, (0,0) and (10,5.5)
// give "0,0 10,5.5", and an empty polygon gives an empty string.
QString pointsText(const QPolygonF &points)
{
    QStringList text;
    for (const QPointF &p : points)
        text.append(QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y()));
    return text.join(QLatin1Char(' '));
}

// Appends one Wire child per polyline and then one Label child per label position, so wires always
// come before labels.
void addDrawing(QDomDocument &doc, QDomElement &n, HostNode *node)
{
    for (const QPolygonF &wire : node->wires()) {
        QDomElement w = doc.createElement(QStringLiteral("Wire"));
        w.setAttribute(QStringLiteral("Points"), pointsText(wire));
        n.appendChild(w);
    }
    for (const QPointF &at : node->labels()) {
        QDomElement l = doc.createElement(QStringLiteral("Label"));
        l.setAttribute(QStringLiteral("X"), at.x());
        l.setAttribute(QStringLiteral("Y"), at.y());
        n.appendChild(l);
    }
}


} // namespace

namespace {

// Where the parts of a project go, in file order: into a document, or
// written out one element at a time (a large circuit's document would hold
// every property of every element at once).
class ProjectParts
{
public:
    virtual ~ProjectParts() = default;
    // makeParts calls startSection, then add for each item, then endSection, once per section in a
    // fixed order; sections never nest.
    virtual void startSection(const QString &tag) = 0;
    virtual void add(const QDomElement &item) = 0;
    virtual void endSection() = 0;
};

// Each element, node and variable is made in doc and handed to parts.
void makeParts(HostCircuit *circuit, IQObjectLoadSave *loadSave, QDomDocument &doc, ProjectParts &parts)
{
    parts.startSection(QStringLiteral("Elements"));
    // Terminals and output variables name their element by its index: looked
    // up once for all, not searched for each.
    QHash<ICircuitElement *, int> indexOf;
    // The index recorded is the element's position in circuit order. This is also its position
    // among the saved Element items, because every element is written, even one without a type
    // name.
    indexOf.reserve(circuit->elementCount());
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        indexOf.insert(element, i);
        QDomElement e = doc.createElement(QStringLiteral("Element"));
        e.setAttribute(QStringLiteral("Type"), typeNameOf(element));
        e.setAttribute(QStringLiteral("Caption"), element->caption());
        e.setAttribute(QStringLiteral("Model"), element->assignedModel());
        // X and Y are written only for placed elements, so an unplaced element has no position
        // attributes.
        if (HostElementPlacement::isPlaced(element)) {
            const QPointF at = HostElementPlacement::position(element);
            e.setAttribute(QStringLiteral("X"), at.x());
            e.setAttribute(QStringLiteral("Y"), at.y());
        }
        // Without a loader only the attributes are saved, and the element's own properties are
        // left out.
        if (loadSave)
            loadSave->saveObject(element->containerObject(), doc, e);
        parts.add(e);
    }
    parts.endSection();

    parts.startSection(QStringLiteral("Nodes"));
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        QDomElement n = doc.createElement(QStringLiteral("Node"));
        n.setAttribute(QStringLiteral("Name"), node->nodeName());
        n.setAttribute(QStringLiteral("BendDistance"), node->bendDistance());
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            ICircuitElementNode *t = node->elementNode(k);
            // A terminal with no element, or whose element is not one of the circuit's, gets -1
            // and is skipped. In that case the node is saved with fewer terminals than it has.
            const int index = t ? indexOf.value(t->element(), -1) : -1;
            if (index < 0)
                continue;
            QDomElement te = doc.createElement(QStringLiteral("Terminal"));
            te.setAttribute(QStringLiteral("Element"), index);
            te.setAttribute(QStringLiteral("Name"), t->nodeName());
            n.appendChild(te);
        }
        // The drawing after the terminals, in elements that readers of
        // projects without it pass over.
        if (auto *hostNode = qobject_cast<HostNode *>(node->containerObject()))
            addDrawing(doc, n, hostNode);
        parts.add(n);
    }
    parts.endSection();

    parts.startSection(QStringLiteral("GlobalVariables"));
    for (int i = 0; i < circuit->globalVariableCount(); ++i) {
        QDomElement g = doc.createElement(QStringLiteral("GlobalVariable"));
        g.setAttribute(QStringLiteral("Name"), circuit->globalVariableName(i));
        // The value is saved as text through QVariant::toString, and the String attribute records
        // whether it was a string variable. Both flags are written as 1 or 0.
        g.setAttribute(QStringLiteral("Value"), circuit->globalVariableValue(i).toString());
        g.setAttribute(QStringLiteral("Flagged"), circuit->isGlobalVariableFlagged(i) ? 1 : 0);
        g.setAttribute(QStringLiteral("String"), circuit->isStringGlobalVariable(i) ? 1 : 0);
        parts.add(g);
    }
    parts.endSection();

    parts.startSection(QStringLiteral("OutputVariables"));
    for (int i = 0; i < circuit->outputVariableCount(); ++i) {
        ICircuitOutputVariable *var = circuit->outputVariable(i);
        QDomElement o = doc.createElement(QStringLiteral("OutputVariable"));
        o.setAttribute(QStringLiteral("Name"), var->variableName());
        // Unlike a terminal, an output variable whose element is not found is still written, with
        // Element -1.
        o.setAttribute(QStringLiteral("Element"), indexOf.value(var->element(), -1));
        o.setAttribute(QStringLiteral("Variable"), var->elementVariableName());
        o.setAttribute(QStringLiteral("AC"), var->isAcVariable() ? 1 : 0);
        parts.add(o);
    }
    parts.endSection();
}

const QString versionAttribute = QStringLiteral("Version");
const QString version = QStringLiteral("1");

class DocumentParts final : public ProjectParts
{
public:
    // m_root is taken once at construction, so the root must already be appended to doc when the
    // parts are made.
    explicit DocumentParts(QDomDocument &doc) : m_doc(doc), m_root(doc.documentElement()) {}
    // Each section becomes a new child of the root, and later items go into it until the next
    // startSection. add relies on a preceding startSection having set m_section.
    void startSection(const QString &tag) override { m_section = m_root.appendChild(m_doc.createElement(tag)).toElement(); }
    void add(const QDomElement &item) override { m_section.appendChild(item); }
    // Nothing to close: the section element is already in the tree.
    void endSection() override {}

private:
    QDomDocument &m_doc;
    QDomElement m_root;
    QDomElement m_section;
};

class StreamedParts final : public ProjectParts
{
public:
    // The stream is borrowed; the caller keeps it alive and finishes it after makeParts returns.
    explicit StreamedParts(Dorn::DocumentStream &stream) : m_stream(stream) {}
    void startSection(const QString &tag) override { m_stream.startElement(tag); }
    void add(const QDomElement &item) override { m_stream.write(item); }
    void endSection() override { m_stream.endElement(); }

private:
    Dorn::DocumentStream &m_stream;
};

} // namespace

QDomDocument HostProjectFile::toDocument(HostCircuit *circuit, IQObjectLoadSave *loadSave)
{
    QDomDocument doc(rootTag);
    QDomElement root = doc.createElement(rootTag);
    root.setAttribute(versionAttribute, version);
    doc.appendChild(root);
    // The root is appended first because DocumentParts captures documentElement() in its
    // constructor.
    DocumentParts parts(doc);
    makeParts(circuit, loadSave, doc, parts);
    return doc;
}

bool HostProjectFile::write(HostCircuit *circuit, IQObjectLoadSave *loadSave, const QString &fileName)
{
    // A null circuit writes nothing and leaves any existing file as it was.
    if (!circuit)
        return false;
    // QSaveFile writes to a temporary file and replaces fileName only on commit, so a failed save
    // leaves the old project in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The bytes of toDocument's document (attributes in a stable order: one
    // circuit saved twice gives one file), made one part at a time.
    Dorn::DocumentStream stream(rootTag);
    stream.startElement(rootTag, {{versionAttribute, version}});
    // scratch only creates each part's DOM elements; the parts go to the stream and are never
    // added to scratch's tree.
    QDomDocument scratch(rootTag);
    StreamedParts parts(stream);
    makeParts(circuit, loadSave, scratch, parts);
    stream.endElement();
    const QByteArray bytes = stream.finish();
    // Success needs the full byte count written and a successful commit. On a short write commit
    // is never called, and the temporary file is discarded.
    return file.write(bytes) == bytes.size() && file.commit();
}

QDomDocument HostProjectFile::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDomDocument doc;
    // A parse failure and a root with another tag both give a null document, so a caller cannot
    // tell the two apart.
    if (!Dorn::DomAccess::parse(file.readAll(), &doc) || doc.documentElement().tagName() != rootTag)
        return {};
    return doc;
}

QStringList HostProjectFile::apply(const QDomDocument &doc, HostCircuit *circuit, IQObjectLoadSave *loadSave)
{
    // The applier spans the whole call, so the circuit stays reading until report() has been
    // taken.
    HostProjectApplier applier(circuit, loadSave);
    const QDomElement root = doc.documentElement();
    // Visits only the direct children named tag of the first child named section. A missing
    // section gives a null parent whose firstChildElement is null, so nothing is added.
    const auto each = [&root](const QString &section, const QString &tag, const std::function<void(const QDomElement &)> &add) {
        const QDomElement parent = root.firstChildElement(section);
        for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
            add(e);
    };
    // Elements are applied first because nodes and output variables refer to elements by their
    // index among the saved Element items.
    each(QStringLiteral("Elements"), QStringLiteral("Element"), [&](const QDomElement &e) { applier.addElement(e); });
    each(QStringLiteral("Nodes"), QStringLiteral("Node"), [&](const QDomElement &e) { applier.addNode(e); });
    each(QStringLiteral("GlobalVariables"), QStringLiteral("GlobalVariable"),
         [&](const QDomElement &e) { applier.addGlobalVariable(e); });
    each(QStringLiteral("OutputVariables"), QStringLiteral("OutputVariable"),
         [&](const QDomElement &e) { applier.addOutputVariable(e); });
    return applier.report();
}
