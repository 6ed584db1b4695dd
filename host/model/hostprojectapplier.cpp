#include "hostprojectapplier.h"

#include "hostcircuit.h"
#include "hostnode.h"
#include "hostobjectloadsave.h"

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ieditableproperties.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <iqobjectloadsave.h>

#include <QDomElement>
#include <QHash>
#include <QMetaMethod>
#include <QPointF>
#include <QPolygonF>
#include <QSet>

namespace {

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
QStringList missingTerminalNames(const HostSavedObject &saved, ICircuitElement *element)
{
    QStringList names;
    for (const HostSavedObject::Editable &p : saved.editables) {
        if (p.group == QLatin1String("Nodes") && !element->elementNode(p.name))
            names.append(p.name);
    }
    return names;
}

// Parameters saved with the element that its type no longer has; terminals
// are told of with the nodes that name them.
QStringList missingParameters(const HostSavedObject &saved, ICircuitElement *element)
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
    for (const HostSavedObject::Editable &p : saved.editables) {
        if (p.group != QLatin1String("Nodes") && !names.contains(p.name))
            lines.append(QStringLiteral("parameter %1 removed").arg(p.name));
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

    // What was saved with each renamed property under its name now, so
    // that its value is kept.
    HostSavedObject renamed(const HostSavedObject &saved) const
    {
        if (m_property < 0)
            return saved;
        HostSavedObject copy = saved;
        for (HostSavedObject::Editable &p : copy.editables) {
            const QString now = property(p.group, p.name);
            if (!now.isEmpty())
                p.name = now;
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

// Adds the saved drawing to what the node has (a pasted net joining one
// by its label keeps both drawings).
void readDrawing(const HostSavedNode &n, HostNode *node)
{
    QList<QPolygonF> wires = node->wires();
    for (const QString &w : n.wires) {
        const QPolygonF points = pointsFrom(w);
        if (!points.isEmpty())
            wires.append(points);
    }
    QList<QPointF> labels = node->labels();
    for (const HostSavedNode::Label &l : n.labels) {
        bool xOk = false;
        bool yOk = false;
        const qreal x = l.x.toDouble(&xOk);
        const qreal y = l.y.toDouble(&yOk);
        if (xOk && yOk && qIsFinite(x) && qIsFinite(y) && !labels.contains(QPointF(x, y)))
            labels.append(QPointF(x, y));
    }
    node->setWires(wires);
    node->setLabels(labels);
}


} // namespace

class HostProjectApplierPrivate
{
public:
    HostCircuit *circuit = nullptr;
    IQObjectLoadSave *loadSave = nullptr;
    // The host's own loader takes what was saved as it is; another is
    // handed a DOM element, as its interface asks.
    HostObjectLoadSave *hostLoadSave = nullptr;
    QList<ICircuitElement *> byIndex; // file index -> element, null when not made
    // File index -> terminals and parameters the file names that the element lacks.
    QList<QStringList> missingTerminals;
    QList<QStringList> missingParameterLines;
    // File index -> terminals of its saved properties the element lacks,
    // told of when no node names them.
    QList<QStringList> unjoinedTerminals;
};

HostProjectApplier::HostProjectApplier(HostCircuit *circuit, IQObjectLoadSave *loadSave)
    : d(new HostProjectApplierPrivate)
{
    d->circuit = circuit;
    d->loadSave = loadSave;
    d->hostLoadSave = loadSave ? qobject_cast<HostObjectLoadSave *>(loadSave->containerObject()) : nullptr;
    if (circuit)
        circuit->beginRead();
}

HostProjectApplier::~HostProjectApplier()
{
    if (d->circuit)
        d->circuit->endRead();
    delete d;
}

HostSavedElement HostSavedElement::fromDom(const QDomElement &e)
{
    HostSavedElement saved;
    saved.type = e.attribute(QStringLiteral("Type"));
    saved.x = e.attribute(QStringLiteral("X"));
    saved.y = e.attribute(QStringLiteral("Y"));
    saved.caption = e.attribute(QStringLiteral("Caption"));
    saved.model = e.attribute(QStringLiteral("Model"));
    saved.object = HostSavedObject::fromDom(e);
    return saved;
}

void HostProjectApplier::addElement(const QDomElement &e)
{
    addElement(HostSavedElement::fromDom(e));
}

void HostProjectApplier::addElement(const HostSavedElement &e)
{
    bool xOk = false;
    bool yOk = false;
    const qreal x = e.x.toDouble(&xOk);
    const qreal y = e.y.toDouble(&yOk);
    ICircuitElement *element = xOk && yOk && qIsFinite(x) && qIsFinite(y)
        ? d->circuit->placeElement(e.type, QPointF(x, y))
        : d->circuit->placeElement(e.type);
    d->byIndex.append(element);
    d->missingTerminals.append(QStringList());
    if (!element) {
        d->missingParameterLines.append(QStringList());
        d->unjoinedTerminals.append(QStringList());
        return;
    }
    const HostSavedObject stored = RenamedParts(element).renamed(e.object);
    d->missingParameterLines.append(missingParameters(stored, element));
    d->unjoinedTerminals.append(missingTerminalNames(stored, element));
    if (d->hostLoadSave) {
        d->hostLoadSave->load(element->containerObject(), stored);
    } else if (d->loadSave) {
        QDomDocument doc;
        QDomElement saved = doc.createElement(QStringLiteral("Element"));
        saved.setAttribute(QStringLiteral("Type"), e.type);
        saved.setAttribute(QStringLiteral("Caption"), e.caption);
        stored.appendTo(doc, saved);
        d->loadSave->loadObject(element->containerObject(), doc, saved);
    }
    element->setAssignedModel(e.model);
    // Restoring the properties brought the saved caption back: keep it
    // when it is free, else the unique one the circuit gave.
    d->circuit->setElementCaption(element, e.caption);
}

HostSavedNode HostSavedNode::fromDom(const QDomElement &n)
{
    HostSavedNode saved;
    saved.name = n.attribute(QStringLiteral("Name"));
    saved.bendDistance = n.attribute(QStringLiteral("BendDistance"));
    for (QDomElement t = n.firstChildElement(QStringLiteral("Terminal")); !t.isNull();
         t = t.nextSiblingElement(QStringLiteral("Terminal")))
        saved.terminals.append({t.attribute(QStringLiteral("Element")), t.attribute(QStringLiteral("Name"))});
    for (QDomElement w = n.firstChildElement(QStringLiteral("Wire")); !w.isNull(); w = w.nextSiblingElement(QStringLiteral("Wire")))
        saved.wires.append(w.attribute(QStringLiteral("Points")));
    for (QDomElement l = n.firstChildElement(QStringLiteral("Label")); !l.isNull();
         l = l.nextSiblingElement(QStringLiteral("Label")))
        saved.labels.append({l.attribute(QStringLiteral("X")), l.attribute(QStringLiteral("Y"))});
    return saved;
}

void HostProjectApplier::addNode(const QDomElement &n)
{
    addNode(HostSavedNode::fromDom(n));
}

void HostProjectApplier::addNode(const HostSavedNode &n)
{
    const QString &name = n.name;
    ICircuitNode *node = nullptr;
    for (const HostSavedNode::Terminal &t : n.terminals) {
        bool ok = false;
        const int index = t.element.toInt(&ok);
        ICircuitElement *element = ok ? d->byIndex.value(index) : nullptr;
        ICircuitElementNode *terminal = element ? element->elementNode(t.name) : nullptr;
        if (terminal) {
            node = d->circuit->connectTerminal(terminal, name);
        } else if (element) {
            // Left where it was: the node keeps the terminals still there.
            d->missingTerminals[index].append(QStringLiteral("%1 (was on %2)").arg(missingTerminal(element, t.name), name));
            d->unjoinedTerminals[index].removeAll(t.name);
        }
    }
    bool ok = false;
    const int bend = n.bendDistance.toInt(&ok);
    if (auto *hostNode = qobject_cast<HostNode *>(node ? node->containerObject() : nullptr)) {
        if (ok)
            hostNode->setBendDistance(bend);
        readDrawing(n, hostNode);
    }
}

void HostProjectApplier::addGlobalVariable(const QDomElement &g)
{
    const QString name = g.attribute(QStringLiteral("Name"));
    const QString value = g.attribute(QStringLiteral("Value"));
    if (g.attribute(QStringLiteral("String")).toInt() != 0)
        d->circuit->addStringGlobalVariable(name, value);
    else
        d->circuit->addGlobalVariable(name, value, g.attribute(QStringLiteral("Flagged")).toInt() != 0);
}

void HostProjectApplier::addOutputVariable(const QDomElement &o)
{
    bool ok = false;
    const int index = o.attribute(QStringLiteral("Element")).toInt(&ok);
    if (ICircuitElement *element = ok ? d->byIndex.value(index) : nullptr) {
        QString variable = o.attribute(QStringLiteral("Variable"));
        const bool ac = o.attribute(QStringLiteral("AC")).toInt() != 0;
        if (!hasOutputVariable(element, variable, ac)) {
            const QString now = RenamedParts(element).outputVariable(variable);
            if (now.isEmpty() || !hasOutputVariable(element, now, ac)) {
                // Kept, so that saving does not lose what the user named.
                d->missingParameterLines[index].append(QStringLiteral("output variable %1 removed (was %2)")
                                                        .arg(variable, o.attribute(QStringLiteral("Name"))));
            } else {
                variable = now;
            }
        }
        d->circuit->addOutputVariable(o.attribute(QStringLiteral("Name")), element, variable, ac);
    }
}

QStringList HostProjectApplier::report() const
{
    QStringList report;
    for (int i = 0; i < d->byIndex.size(); ++i) {
        QStringList lines = d->missingTerminals.at(i);
        for (const QString &name : d->unjoinedTerminals.value(i))
            lines.append(missingTerminal(d->byIndex.at(i), name));
        lines += d->missingParameterLines.at(i);
        if (!d->byIndex.at(i) || lines.isEmpty())
            continue;
        report.append(QStringLiteral("%1 (%2, project file): %3")
                          .arg(d->byIndex.at(i)->caption(), typeNameOf(d->byIndex.at(i)), lines.join(QStringLiteral("; "))));
    }
    return report;
}
