#include "hostdeckwriter.h"

#include "hostcircuit.h"

#include <icircuitblockoutputvariablespartwriter.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitoutputvariable.h>
#include <ieditableproperties.h>
#include <ielementdesc.h>

#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

namespace {

const QString nodesGroup = QStringLiteral("Nodes");
// Sub-circuits nest; a deeper chain than this is a cycle.
constexpr int maxDepth = 32;

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<IEditableProperties *>(
               object->qt_metacast("com.tarnwick.IEditableProperties/1.0"))
                  : nullptr;
}

ICircuit *innerCircuitOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
}

QString propertyText(ICircuitElement *element, bool nodes, const QString &name)
{
    IEditableProperties *props = propertiesOf(element);
    if (!props)
        return {};
    for (int i = 0; i < props->propertyCount(); ++i) {
        if ((props->propertyGroup(i) == nodesGroup) == nodes && props->propertyName(i) == name)
            return props->propertyValueString(i);
    }
    return {};
}

} // namespace

class HostDeckWriterPrivate
{
public:
    HostCircuit *circuit = nullptr;
    QSet<QString> groundNodes;

    void collectGround(ICircuit *c, int depth);
    QString nodeName(ICircuitElement *element, const QString &terminal) const;
    void writeElements(QTextStream &stream, ICircuit *c, int depth) const;
    QString line(ICircuitElement *element, const QString &lineTemplate) const;
};

void HostDeckWriterPrivate::collectGround(ICircuit *c, int depth)
{
    if (depth > maxDepth)
        return;
    for (int i = 0; i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        for (const QString &name : element->elementNodeNames()) {
            ICircuitElementNode *t = element->elementNode(name);
            if (t && t->nodeDescription() == QLatin1String("g")) {
                const QString node = propertyText(element, true, name);
                if (!node.isEmpty())
                    groundNodes.insert(node);
            }
        }
        if (ICircuit *inner = innerCircuitOf(element))
            collectGround(inner, depth + 1);
    }
}

QString HostDeckWriterPrivate::nodeName(ICircuitElement *element, const QString &terminal) const
{
    const QString node = propertyText(element, true, terminal);
    if (node.isEmpty())
        return QStringLiteral("nc_%1_%2").arg(element->caption(), terminal); // unconnected
    return groundNodes.contains(node) ? QStringLiteral("0") : node;
}

QString HostDeckWriterPrivate::line(ICircuitElement *element, const QString &lineTemplate) const
{
    static const QRegularExpression field(QStringLiteral("\\{(caption|node:([^}]*)|param:([^}]*))\\}"));
    QString result;
    qsizetype last = 0;
    for (auto it = field.globalMatch(lineTemplate); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += lineTemplate.mid(last, m.capturedStart() - last);
        if (m.captured(1) == QLatin1String("caption"))
            result += element->caption();
        else if (m.capturedStart(2) >= 0)
            result += nodeName(element, m.captured(2));
        else
            result += propertyText(element, false, m.captured(3));
        last = m.capturedEnd();
    }
    result += lineTemplate.mid(last);
    return result;
}

void HostDeckWriterPrivate::writeElements(QTextStream &stream, ICircuit *c, int depth) const
{
    for (int i = 0; i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        IElementDesc *desc = element->elementDesc();
        const QString lineTemplate =
            desc ? desc->elementInfo().value(QStringLiteral("LineTemplate")).toString() : QString();
        if (!lineTemplate.isEmpty()) {
            stream << line(element, lineTemplate).trimmed() << '\n';
        } else if (ICircuit *inner = innerCircuitOf(element); inner && depth < maxDepth) {
            stream << "* begin " << element->caption() << '\n';
            writeElements(stream, inner, depth + 1);
            stream << "* end " << element->caption() << '\n';
        } else {
            stream << "* " << element->caption() << ": no solver line for type "
                   << (desc ? desc->elementTypeName() : QString()) << '\n';
        }
    }
}

HostDeckWriter::HostDeckWriter(HostCircuit *circuit)
    : d(new HostDeckWriterPrivate)
{
    d->circuit = circuit;
}

HostDeckWriter::~HostDeckWriter()
{
    delete d;
}

bool HostDeckWriter::write(QTextStream &stream)
{
    if (!d->circuit)
        return false;
    d->groundNodes.clear();
    d->collectGround(d->circuit, 0);

    stream << "* circuit written by the reference host\n";
    d->writeElements(stream, d->circuit, 0);
    for (int i = 0; i < d->circuit->outputVariableCount(); ++i) {
        ICircuitOutputVariable *var = d->circuit->outputVariable(i);
        ICircuitElement *element = var->element();
        QObject *object = element ? element->containerObject() : nullptr;
        auto *writer = object ? static_cast<ICircuitBlockOutputVariablesPartWriter *>(object->qt_metacast(
                           "com.tarnwick.ICircuitBlockOutputVariablesPartWriter/1.0"))
                              : nullptr;
        if (writer)
            writer->writeOutputVariablesPart(stream, var);
        else
            stream << var->variableName() << '=' << var->elementVariableName() << "_of_"
                   << (element ? element->caption() : QString());
        stream << '\n';
    }
    stream << ".end\n";
    stream.flush();
    return stream.status() == QTextStream::Ok;
}
