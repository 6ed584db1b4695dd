#include "hostprojectfile.h"

#include "hostcircuit.h"
#include "hostelementplacement.h"
#include "hostnode.h"

#include <domaccess.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <icircuitoutputvariable.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <ieditableproperties.h>
#include <iqobjectloadsave.h>

#include <domwriter.h>

#include <QFile>
#include <QMetaMethod>
#include <QPolygonF>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

namespace {

const QString rootTag = QStringLiteral("VelmarProject");

QString typeNameOf(ICircuitElement *element)
{
    IElementDesc *desc = element->elementDesc();
    return desc ? desc->elementTypeName() : QString();
}

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<IEditableProperties *>(object->qt_metacast("com.tarnwick.IEditableProperties/1.0"))
                  : nullptr;
}

// How a terminal the element does not have is told of; names are matched
// in their case, and one that differs only in case is named.
QString missingTerminal(ICircuitElement *element, const QString &name)
{
    QString line = QStringLiteral("terminal %1 removed").arg(name);
    for (const QString &own : element->elementNodeNames()) {
        if (own.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("terminal %1 not found (the entry has %2)").arg(name, own);
    }
    return line;
}

// Terminals the saved element names that it does not have, in file order.
QStringList missingTerminalNames(const QDomElement &e, ICircuitElement *element)
{
    QStringList names;
    for (QDomElement p = e.firstChildElement(QStringLiteral("EditableProperty")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("EditableProperty"))) {
        const QString name = p.attribute(QStringLiteral("Name"));
        if (p.attribute(QStringLiteral("Group")) == QLatin1String("Nodes") && !element->elementNode(name))
            names.append(name);
    }
    return names;
}

// Parameters saved with the element that its type no longer has; terminals
// are told of with the nodes that name them.
QStringList missingParameters(const QDomElement &e, ICircuitElement *element)
{
    IEditableProperties *props = propertiesOf(element);
    if (!props)
        return {};
    QSet<QString> names;
    for (int i = 0; i < props->propertyCount(); ++i) {
        if (props->propertyGroup(i) != QLatin1String("Nodes"))
            names.insert(props->propertyName(i));
    }
    QStringList lines;
    for (QDomElement p = e.firstChildElement(QStringLiteral("EditableProperty")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("EditableProperty"))) {
        const QString group = p.attribute(QStringLiteral("Group"));
        const QString name = p.attribute(QStringLiteral("Name"));
        if (group != QLatin1String("Nodes") && !names.contains(name))
            lines.append(QStringLiteral("parameter %1 removed").arg(name));
    }
    return lines;
}

// An element that was renamed parts of since the project was saved (a
// library entry edited) answers, by signature, the name each has now;
// empty for a name it never had.
class RenamedParts
{
public:
    explicit RenamedParts(ICircuitElement *element)
        : m_object(element ? element->containerObject() : nullptr)
    {
        if (!m_object)
            return;
        // Looked up once per class: a large circuit holds thousands of elements of a few.
        static QHash<const QMetaObject *, QPair<int, int>> known;
        const QMetaObject *meta = m_object->metaObject();
        auto it = known.constFind(meta);
        if (it == known.constEnd()) {
            it = known.insert(meta, {meta->indexOfMethod("currentPropertyName(QString,QString)"),
                                     meta->indexOfMethod("currentOutputVariableName(QString)")});
        }
        m_property = it->first;
        m_output = it->second;
    }

    QString property(const QString &group, const QString &name) const
    {
        QString now;
        if (m_property >= 0)
            m_object->metaObject()->method(m_property).invoke(m_object, Qt::DirectConnection, Q_RETURN_ARG(QString, now),
                                                              Q_ARG(QString, group), Q_ARG(QString, name));
        return now;
    }

    QString outputVariable(const QString &name) const
    {
        QString now;
        if (m_output >= 0)
            m_object->metaObject()->method(m_output).invoke(m_object, Qt::DirectConnection, Q_RETURN_ARG(QString, now),
                                                            Q_ARG(QString, name));
        return now;
    }

    // The saved element with each renamed property under its name now, so
    // that its value is kept: a copy, the caller's document stays as read.
    QDomElement renamed(const QDomElement &e) const
    {
        if (m_property < 0)
            return e;
        QDomElement copy;
        for (QDomElement p = e.firstChildElement(QStringLiteral("EditableProperty")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("EditableProperty"))) {
            if (!property(p.attribute(QStringLiteral("Group")), p.attribute(QStringLiteral("Name"))).isEmpty()) {
                copy = e.cloneNode(true).toElement();
                break;
            }
        }
        if (copy.isNull())
            return e;
        for (QDomElement p = copy.firstChildElement(QStringLiteral("EditableProperty")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("EditableProperty"))) {
            const QString now = property(p.attribute(QStringLiteral("Group")), p.attribute(QStringLiteral("Name")));
            if (!now.isEmpty())
                p.setAttribute(QStringLiteral("Name"), now);
        }
        return copy;
    }

private:
    QObject *m_object;
    int m_property = -1;
    int m_output = -1;
};

// Whether the element's type has an output variable of that name; true
// when the type does not list its variables.
bool hasOutputVariable(ICircuitElement *element, const QString &name, bool ac)
{
    IElementDesc *desc = element->elementDesc();
    void *found = nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &found))
        return true;
    auto *parameters = static_cast<IElementBasicParametersDesc *>(found);
    return (ac ? parameters->acOutputVariables() : parameters->outputVariables()).contains(name);
}

QString pointsText(const QPolygonF &points)
{
    QStringList text;
    for (const QPointF &p : points)
        text.append(QString::number(p.x()) + QLatin1Char(',') + QString::number(p.y()));
    return text.join(QLatin1Char(' '));
}

bool isOrthogonal(const QPolygonF &wire)
{
    for (int i = 1; i < wire.size(); ++i) {
        if (wire.at(i).x() != wire.at(i - 1).x() && wire.at(i).y() != wire.at(i - 1).y())
            return false;
    }
    return true;
}

// "x,y x,y ...": an empty wire when any point is not two finite numbers or
// a step is neither horizontal nor vertical (the canvas routes it anew).
QPolygonF pointsFrom(const QString &text)
{
    QPolygonF points;
    const QStringList pairs = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const QStringList xy = pair.split(QLatin1Char(','));
        bool xOk = false;
        bool yOk = false;
        const qreal x = xy.value(0).toDouble(&xOk);
        const qreal y = xy.value(1).toDouble(&yOk);
        if (xy.size() != 2 || !xOk || !yOk || !qIsFinite(x) || !qIsFinite(y))
            return {};
        points.append(QPointF(x, y));
    }
    return points.size() >= 2 && isOrthogonal(points) ? points : QPolygonF();
}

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

// Adds the saved drawing to what the node has (a pasted net joining one
// by its label keeps both drawings).
void readDrawing(const QDomElement &n, HostNode *node)
{
    QList<QPolygonF> wires = node->wires();
    for (QDomElement w = n.firstChildElement(QStringLiteral("Wire")); !w.isNull();
         w = w.nextSiblingElement(QStringLiteral("Wire"))) {
        const QPolygonF points = pointsFrom(w.attribute(QStringLiteral("Points")));
        if (!points.isEmpty())
            wires.append(points);
    }
    QList<QPointF> labels = node->labels();
    for (QDomElement l = n.firstChildElement(QStringLiteral("Label")); !l.isNull();
         l = l.nextSiblingElement(QStringLiteral("Label"))) {
        bool xOk = false;
        bool yOk = false;
        const qreal x = l.attribute(QStringLiteral("X")).toDouble(&xOk);
        const qreal y = l.attribute(QStringLiteral("Y")).toDouble(&yOk);
        if (xOk && yOk && qIsFinite(x) && qIsFinite(y) && !labels.contains(QPointF(x, y)))
            labels.append(QPointF(x, y));
    }
    node->setWires(wires);
    node->setLabels(labels);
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
    indexOf.reserve(circuit->elementCount());
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        indexOf.insert(element, i);
        QDomElement e = doc.createElement(QStringLiteral("Element"));
        e.setAttribute(QStringLiteral("Type"), typeNameOf(element));
        e.setAttribute(QStringLiteral("Caption"), element->caption());
        e.setAttribute(QStringLiteral("Model"), element->assignedModel());
        if (HostElementPlacement::isPlaced(element)) {
            const QPointF at = HostElementPlacement::position(element);
            e.setAttribute(QStringLiteral("X"), at.x());
            e.setAttribute(QStringLiteral("Y"), at.y());
        }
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
    explicit DocumentParts(QDomDocument &doc) : m_doc(doc), m_root(doc.documentElement()) {}
    void startSection(const QString &tag) override { m_section = m_root.appendChild(m_doc.createElement(tag)).toElement(); }
    void add(const QDomElement &item) override { m_section.appendChild(item); }
    void endSection() override {}

private:
    QDomDocument &m_doc;
    QDomElement m_root;
    QDomElement m_section;
};

class StreamedParts final : public ProjectParts
{
public:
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
    DocumentParts parts(doc);
    makeParts(circuit, loadSave, doc, parts);
    return doc;
}

bool HostProjectFile::write(HostCircuit *circuit, IQObjectLoadSave *loadSave, const QString &fileName)
{
    if (!circuit)
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The bytes of toDocument's document (attributes in a stable order: one
    // circuit saved twice gives one file), made one part at a time.
    Dorn::DocumentStream stream(rootTag);
    stream.startElement(rootTag, {{versionAttribute, version}});
    QDomDocument scratch(rootTag);
    StreamedParts parts(stream);
    makeParts(circuit, loadSave, scratch, parts);
    stream.endElement();
    const QByteArray bytes = stream.finish();
    return file.write(bytes) == bytes.size() && file.commit();
}

QDomDocument HostProjectFile::read(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDomDocument doc;
    if (!Dorn::DomAccess::parse(file.readAll(), &doc) || doc.documentElement().tagName() != rootTag)
        return {};
    return doc;
}

QStringList HostProjectFile::apply(const QDomDocument &doc, HostCircuit *circuit, IQObjectLoadSave *loadSave)
{
    const QDomElement root = doc.documentElement();
    QList<ICircuitElement *> byIndex; // file index -> element, null when not made
    // File index -> terminals and parameters the file names that the element lacks.
    QList<QStringList> missingTerminals;
    QList<QStringList> missingParameterLines;
    // File index -> terminals of its saved properties the element lacks,
    // told of when no node names them.
    QList<QStringList> unjoinedTerminals;

    const QDomElement elements = root.firstChildElement(QStringLiteral("Elements"));
    for (QDomElement e = elements.firstChildElement(QStringLiteral("Element")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Element"))) {
        bool xOk = false;
        bool yOk = false;
        const qreal x = e.attribute(QStringLiteral("X")).toDouble(&xOk);
        const qreal y = e.attribute(QStringLiteral("Y")).toDouble(&yOk);
        const QString type = e.attribute(QStringLiteral("Type"));
        ICircuitElement *element = xOk && yOk && qIsFinite(x) && qIsFinite(y)
            ? circuit->placeElement(type, QPointF(x, y))
            : circuit->placeElement(type);
        byIndex.append(element);
        missingTerminals.append(QStringList());
        if (!element) {
            missingParameterLines.append(QStringList());
            unjoinedTerminals.append(QStringList());
            continue;
        }
        QDomElement stored = RenamedParts(element).renamed(e);
        missingParameterLines.append(missingParameters(stored, element));
        unjoinedTerminals.append(missingTerminalNames(stored, element));
        if (loadSave)
            loadSave->loadObject(element->containerObject(), doc, stored);
        element->setAssignedModel(e.attribute(QStringLiteral("Model")));
        // Restoring the properties brought the saved caption back: keep it
        // when it is free, else the unique one the circuit gave.
        const QString saved = e.attribute(QStringLiteral("Caption"));
        circuit->setElementCaption(element, saved);
    }

    const QDomElement nodes = root.firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node"))) {
        const QString name = n.attribute(QStringLiteral("Name"));
        ICircuitNode *node = nullptr;
        for (QDomElement t = n.firstChildElement(QStringLiteral("Terminal")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("Terminal"))) {
            bool ok = false;
            const int index = t.attribute(QStringLiteral("Element")).toInt(&ok);
            ICircuitElement *element = ok ? byIndex.value(index) : nullptr;
            ICircuitElementNode *terminal = element ? element->elementNode(t.attribute(QStringLiteral("Name"))) : nullptr;
            if (terminal) {
                node = circuit->connectTerminal(terminal, name);
            } else if (element) {
                // Left where it was: the node keeps the terminals still there.
                const QString terminalName = t.attribute(QStringLiteral("Name"));
                missingTerminals[index].append(
                    QStringLiteral("%1 (was on %2)").arg(missingTerminal(element, terminalName), name));
                unjoinedTerminals[index].removeAll(terminalName);
            }
        }
        bool ok = false;
        const int bend = n.attribute(QStringLiteral("BendDistance")).toInt(&ok);
        if (auto *hostNode = qobject_cast<HostNode *>(node ? node->containerObject() : nullptr)) {
            if (ok)
                hostNode->setBendDistance(bend);
            readDrawing(n, hostNode);
        }
    }

    const QDomElement globals = root.firstChildElement(QStringLiteral("GlobalVariables"));
    for (QDomElement g = globals.firstChildElement(QStringLiteral("GlobalVariable")); !g.isNull();
         g = g.nextSiblingElement(QStringLiteral("GlobalVariable"))) {
        const QString name = g.attribute(QStringLiteral("Name"));
        const QString value = g.attribute(QStringLiteral("Value"));
        if (g.attribute(QStringLiteral("String")).toInt() != 0)
            circuit->addStringGlobalVariable(name, value);
        else
            circuit->addGlobalVariable(name, value, g.attribute(QStringLiteral("Flagged")).toInt() != 0);
    }

    const QDomElement outputs = root.firstChildElement(QStringLiteral("OutputVariables"));
    for (QDomElement o = outputs.firstChildElement(QStringLiteral("OutputVariable")); !o.isNull();
         o = o.nextSiblingElement(QStringLiteral("OutputVariable"))) {
        bool ok = false;
        const int index = o.attribute(QStringLiteral("Element")).toInt(&ok);
        if (ICircuitElement *element = ok ? byIndex.value(index) : nullptr) {
            QString variable = o.attribute(QStringLiteral("Variable"));
            const bool ac = o.attribute(QStringLiteral("AC")).toInt() != 0;
            if (!hasOutputVariable(element, variable, ac)) {
                const QString now = RenamedParts(element).outputVariable(variable);
                if (now.isEmpty() || !hasOutputVariable(element, now, ac)) {
                    // Kept, so that saving does not lose what the user named.
                    missingParameterLines[index].append(QStringLiteral("output variable %1 removed (was %2)")
                                                            .arg(variable, o.attribute(QStringLiteral("Name"))));
                } else {
                    variable = now;
                }
            }
            circuit->addOutputVariable(o.attribute(QStringLiteral("Name")), element, variable, ac);
        }
    }

    QStringList report;
    for (int i = 0; i < byIndex.size(); ++i) {
        QStringList lines = missingTerminals.at(i);
        for (const QString &name : unjoinedTerminals.value(i))
            lines.append(missingTerminal(byIndex.at(i), name));
        lines += missingParameterLines.at(i);
        if (!byIndex.at(i) || lines.isEmpty())
            continue;
        report.append(QStringLiteral("%1 (%2, project file): %3")
                          .arg(byIndex.at(i)->caption(), typeNameOf(byIndex.at(i)), lines.join(QStringLiteral("; "))));
    }
    return report;
}
