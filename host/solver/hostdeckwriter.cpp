#include "hostdeckwriter.h"

#include "hostanalysis.h"
#include "hostcircuit.h"
#include "hostoutputvariable.h"
#include "hostspicevalue.h"

#include <icircuitblockoutputvariablespartwriter.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitoutputvariable.h>
#include <ieditableproperties.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

const QString nodesGroup = QStringLiteral("Nodes");
constexpr int subCircuitKind = 5;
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

ICircuitBlockOutputVariablesPartWriter *outputWriterOf(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    return object ? static_cast<ICircuitBlockOutputVariablesPartWriter *>(
               object->qt_metacast("com.tarnwick.ICircuitBlockOutputVariablesPartWriter/1.0"))
                  : nullptr;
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

QString elementInfoText(ICircuitElement *element, const QString &key)
{
    IElementDesc *desc = element->elementDesc();
    return desc ? desc->elementInfo().value(key).toString() : QString();
}

// Letters, digits and "_" only: ngspice takes "$" for a variable and stops
// names at "," "(" "=" and blanks.
QString safeName(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        result += (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'))) ? c : QLatin1Char('_');
    return result;
}

// text with each match of pattern replaced by what replace makes of it.
QString substitute(const QString &text, const QRegularExpression &pattern,
                   const std::function<QString(const QRegularExpressionMatch &)> &replace)
{
    QString result;
    qsizetype last = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        result += replace(m);
        last = m.capturedEnd();
    }
    return result + text.mid(last);
}

bool breaksLine(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool breaksLine(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return breaksLine(c); });
}

// Names the user typed, in a comment: whatever would end the line there
// becomes a blank, so the rest cannot reach the solver as lines of its own.
QString commentText(QString text)
{
    for (QChar &c : text) {
        if (breaksLine(c))
            c = QLatin1Char(' ');
    }
    return text;
}

// A 0 V source put between a terminal and its node: it measures the
// terminal's current in every analysis.
struct Ammeter
{
    QString source;
    QString outerNode;
    QString innerNode; // the terminal's own node now
};

struct DeckElement
{
    ICircuitElement *element = nullptr;
    QString lineTemplate;
    QString base;                     // stands for {caption}
    QString name;                     // the deck name: the template's letter and base
    QMap<QString, Ammeter> ammeters; // by terminal
};

} // namespace

class HostDeckWriterPrivate
{
public:
    HostCircuit *circuit = nullptr;
    const HostAnalysis *analysis = nullptr;
    QSet<QString> groundNodes;
    QList<DeckElement> elements;
    QHash<QString, int> byCaption;        // caption -> index in elements
    QHash<QString, QString> nodeNames;    // host node -> deck node
    QSet<QString> takenNodes, takenNames; // lower case: ngspice ignores case
    QStringList globals;                  // global variables a value may name
    QStringList comments;                 // elements that write no line
    QStringList problems, notes;
    QList<HostDeckVector> vectors;
    QSet<QString> vectorNames;
    QString scaleUnit;

    void reset();
    void collectGround(ICircuit *c, int depth);
    void collectElements(ICircuit *c, int depth);
    QString unique(QSet<QString> &taken, const QString &prefix, const QString &base) const;
    QString deckNode(const QString &hostNode);
    QString terminalNode(const DeckElement &e, const QString &terminal);
    QString parameterText(const DeckElement &e, const QString &name);
    QString line(const DeckElement &e);
    QString expression(DeckElement &e, const QString &solver);
    void addVector(const QString &name, ICircuitElement *element, const QString &variable, bool ac);
    void collectVectors();
    void writeCircuit(QTextStream &stream);
};

void HostDeckWriterPrivate::reset()
{
    groundNodes.clear();
    elements.clear();
    byCaption.clear();
    nodeNames.clear();
    takenNodes.clear();
    takenNames.clear();
    globals.clear();
    comments.clear();
    problems.clear();
    notes.clear();
    vectors.clear();
    vectorNames.clear();
    scaleUnit.clear();
    takenNodes.insert(QStringLiteral("0"));
}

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

QString HostDeckWriterPrivate::unique(QSet<QString> &taken, const QString &prefix, const QString &base) const
{
    QString candidate = base;
    for (int n = 2; taken.contains((prefix + candidate).toLower()); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);
    taken.insert((prefix + candidate).toLower());
    return candidate;
}

void HostDeckWriterPrivate::collectElements(ICircuit *c, int depth)
{
    for (int i = 0; i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        const QString lineTemplate = elementInfoText(element, QStringLiteral("LineTemplate"));
        if (!lineTemplate.isEmpty()) {
            DeckElement e;
            e.element = element;
            e.lineTemplate = lineTemplate;
            const qsizetype at = lineTemplate.indexOf(QLatin1String("{caption}"));
            const QString prefix = at > 0 && !lineTemplate.startsWith(QLatin1Char('*')) ? lineTemplate.left(at) : QString();
            QString base = safeName(element->caption());
            if (base.isEmpty())
                base = QStringLiteral("x");
            e.base = prefix.isEmpty() ? base : unique(takenNames, prefix, base);
            e.name = prefix + e.base;
            byCaption.insert(element->caption(), elements.size());
            elements.append(e);
        } else if (ICircuit *inner = innerCircuitOf(element)) {
            if (depth < maxDepth)
                collectElements(inner, depth + 1);
            else
                problems << QStringLiteral("%1: sub-circuits nest deeper than %2 levels").arg(element->caption()).arg(maxDepth);
        } else {
            IElementDesc *desc = element->elementDesc();
            const QString type = desc ? desc->elementTypeName() : QString();
            comments << QStringLiteral("%1: no solver line for type %2").arg(element->caption(), type);
            problems << QStringLiteral("%1: the element type %2 has no solver line").arg(element->caption(), type);
        }
    }
}

QString HostDeckWriterPrivate::deckNode(const QString &hostNode)
{
    if (groundNodes.contains(hostNode) || hostNode == QLatin1String("0"))
        return QStringLiteral("0");
    auto it = nodeNames.constFind(hostNode);
    if (it != nodeNames.constEnd())
        return it.value();
    QString base = safeName(hostNode);
    if (base.isEmpty() || base.at(0).isDigit())
        base.prepend(QLatin1Char('n'));
    const QString name = unique(takenNodes, QString(), base);
    nodeNames.insert(hostNode, name);
    return name;
}

QString HostDeckWriterPrivate::terminalNode(const DeckElement &e, const QString &terminal)
{
    const auto ammeter = e.ammeters.constFind(terminal);
    if (ammeter != e.ammeters.constEnd())
        return ammeter->innerNode;
    const QString node = propertyText(e.element, true, terminal);
    // An open terminal still needs a node of its own.
    return deckNode(node.isEmpty() ? QStringLiteral("nc_%1_%2").arg(e.element->caption(), terminal) : node);
}

QString HostDeckWriterPrivate::parameterText(const DeckElement &e, const QString &name)
{
    const QString value = propertyText(e.element, false, name).trimmed();
    if (breaksLine(value)) {
        problems << QStringLiteral("%1: the value of %2 holds a line break").arg(e.element->caption(), name);
        return QStringLiteral("0");
    }
    if (globals.contains(value))
        return QLatin1Char('{') + value + QLatin1Char('}');
    const QString number = HostSpiceValue::toSpice(value);
    if (!number.isEmpty())
        return number;
    // A waveform or an expression: its numbers are rewritten one by one.
    static const QRegularExpression word(QStringLiteral("[^\\s(),=]+"));
    return substitute(value, word, [](const QRegularExpressionMatch &m) {
        const QString n = HostSpiceValue::toSpice(m.captured());
        return n.isEmpty() ? m.captured() : n;
    });
}

QString HostDeckWriterPrivate::line(const DeckElement &e)
{
    static const QRegularExpression field(QStringLiteral("\\{(caption|node:([^}]*)|param:([^}]*))\\}"));
    return substitute(e.lineTemplate, field, [this, &e](const QRegularExpressionMatch &m) {
               if (m.captured(1) == QLatin1String("caption"))
                   return e.base;
               if (m.capturedStart(2) >= 0)
                   return terminalNode(e, m.captured(2));
               return parameterText(e, m.captured(3));
           })
        .trimmed();
}

// {v:T}, {i:T} and {name} of the catalog's solver expressions.
QString HostDeckWriterPrivate::expression(DeckElement &e, const QString &solver)
{
    static const QRegularExpression field(QStringLiteral("\\{(name|v:([^}]*)|i:([^}]*))\\}"));
    return substitute(solver, field, [this, &e](const QRegularExpressionMatch &m) {
        if (m.captured(1) == QLatin1String("name"))
            return e.name;
        if (m.capturedStart(2) >= 0) {
            const QString node = terminalNode(e, m.captured(2));
            return node == QLatin1String("0") ? node : QStringLiteral("v(%1)").arg(node);
        }
        // The current into a terminal, measured by a 0 V source.
        const QString terminal = m.captured(3);
        if (!e.ammeters.contains(terminal)) {
            Ammeter ammeter;
            ammeter.outerNode = terminalNode(e, terminal);
            const QString base = unique(takenNames, QStringLiteral("vamm_"), e.base + QLatin1Char('_') + safeName(terminal));
            ammeter.source = QStringLiteral("vamm_") + base;
            ammeter.innerNode = deckNode(QStringLiteral("amm_") + base);
            e.ammeters.insert(terminal, ammeter);
        }
        return QStringLiteral("i(%1)").arg(e.ammeters.value(terminal).source);
    });
}

void HostDeckWriterPrivate::addVector(const QString &name, ICircuitElement *element, const QString &variable, bool ac)
{
    if (vectorNames.contains(name.toLower())) {
        notes << QStringLiteral("%1: a vector of that name is written already").arg(name);
        return;
    }
    // A sub-circuit names the element and variable its exposed one stands
    // for, through every level of nesting: "name=VAR_of_CAPTION".
    QString targetCaption = element->caption();
    QString targetVariable = variable;
    if (ICircuitBlockOutputVariablesPartWriter *writer = outputWriterOf(element)) {
        HostOutputVariable probe(circuit, name, element, variable, ac);
        QString text;
        QTextStream stream(&text);
        writer->writeOutputVariablesPart(stream, &probe);
        stream.flush();
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const qsizetype of = text.indexOf(QLatin1String("_of_"), eq + 1);
        if (eq < 0 || of < 0) {
            notes << QStringLiteral("%1: its element names no solver variable for it (%2)").arg(name, text.trimmed());
            return;
        }
        targetVariable = text.mid(eq + 1, of - eq - 1);
        targetCaption = text.mid(of + 4).trimmed();
    }
    const int index = byCaption.value(targetCaption, -1);
    if (index < 0) {
        notes << QStringLiteral("%1: no element %2 in the deck").arg(name, targetCaption);
        return;
    }
    DeckElement &target = elements[index];
    IElementDesc *desc = target.element->elementDesc();
    const Dorn::DataStore info = desc ? desc->elementInfo() : Dorn::DataStore();
    const QString solver = info.value(QStringLiteral("OutputVariableSolver")).toMap().value(targetVariable).toString();
    if (solver.isEmpty()) {
        notes << QStringLiteral("%1: the solver has no expression for %2 of %3").arg(name, targetVariable, targetCaption);
        return;
    }
    HostDeckVector vector;
    vector.name = name;
    vector.unit = info.value(QStringLiteral("OutputVariableUnit")).toMap().value(targetVariable).toString();
    vector.expression = expression(target, solver);
    // "X1.Vout" is a fine ngspice vector name; anything else is made one.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*\\.[A-Za-z0-9_]+$"));
    vector.deckName = plain.match(name).hasMatch() ? name : QStringLiteral("ov_") + safeName(name);
    while (vectorNames.contains(vector.deckName.toLower()))
        vector.deckName += QLatin1Char('_');
    vectorNames.insert(name.toLower());
    vectorNames.insert(vector.deckName.toLower());
    vectors.append(vector);
}

void HostDeckWriterPrivate::collectVectors()
{
    // Without an analysis every variable is listed; AC ones only reach an AC run.
    const bool withAc = !analysis || analysis->kind == HostAnalysis::Ac;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        IElementDesc *desc = element->elementDesc();
        void *found = nullptr;
        if (!desc || desc->elementKind() != subCircuitKind
            || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &found))
            continue;
        auto *parameters = static_cast<IElementBasicParametersDesc *>(found);
        for (const QString &name : parameters->outputVariables().keys())
            addVector(element->caption() + QLatin1Char('.') + name, element, name, false);
        if (withAc) {
            for (const QString &name : parameters->acOutputVariables().keys())
                addVector(element->caption() + QLatin1Char('.') + name, element, name, true);
        }
    }
    for (int i = 0; i < circuit->outputVariableCount(); ++i) {
        ICircuitOutputVariable *var = circuit->outputVariable(i);
        if (!var->element() || (var->isAcVariable() && !withAc))
            continue;
        addVector(var->variableName(), var->element(), var->elementVariableName(), var->isAcVariable());
    }
}

void HostDeckWriterPrivate::writeCircuit(QTextStream &stream)
{
    reset();
    for (int i = 0; i < circuit->globalVariableCount(); ++i) {
        const QString name = circuit->globalVariableName(i);
        if (!circuit->isStringGlobalVariable(i) && safeName(name) == name && !name.isEmpty() && !name.at(0).isDigit())
            globals << name;
    }
    collectGround(circuit, 0);
    collectElements(circuit, 0);
    collectVectors();

    stream << "* circuit written by the reference host\n";
    for (int i = 0; i < circuit->globalVariableCount(); ++i) {
        const QString name = circuit->globalVariableName(i);
        if (!globals.contains(name))
            continue;
        const QString value = HostSpiceValue::toSpice(circuit->globalVariableValue(i).toString());
        if (value.isEmpty())
            problems << QStringLiteral("global variable %1: its value is no number").arg(name);
        else
            stream << ".param " << name << '=' << value << '\n';
    }
    for (const DeckElement &e : std::as_const(elements)) {
        stream << line(e) << '\n';
        for (const Ammeter &a : e.ammeters)
            stream << a.source << ' ' << a.outerNode << ' ' << a.innerNode << " 0\n";
    }
    for (const QString &comment : std::as_const(comments))
        stream << "* " << commentText(comment) << '\n';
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
    d->analysis = nullptr;
    d->writeCircuit(stream);
    for (const HostDeckVector &v : std::as_const(d->vectors))
        stream << "* " << commentText(v.name + QLatin1String(" = ") + v.expression + (v.unit.isEmpty() ? QString() : QLatin1String(" [") + v.unit + QLatin1Char(']'))) << '\n';
    for (const QString &note : std::as_const(d->notes))
        stream << "* left out: " << commentText(note) << '\n';
    stream << ".end\n";
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

bool HostDeckWriter::write(QTextStream &stream, const HostAnalysis &analysis, const QString &rawFile)
{
    if (!d->circuit)
        return false;
    d->analysis = &analysis;
    d->writeCircuit(stream);
    d->analysis = nullptr;

    QString source;
    if (analysis.kind == HostAnalysis::DcSweep) {
        const int index = d->byCaption.value(analysis.source, -1);
        const QString name = index >= 0 ? d->elements.at(index).name : QString();
        if (name.startsWith(QLatin1Char('V'), Qt::CaseInsensitive) || name.startsWith(QLatin1Char('I'), Qt::CaseInsensitive)) {
            source = name;
            d->scaleUnit = name.startsWith(QLatin1Char('V'), Qt::CaseInsensitive) ? QStringLiteral("V") : QStringLiteral("A");
        } else {
            d->problems << QStringLiteral("no voltage or current source %1 to sweep").arg(analysis.source);
        }
    } else {
        d->scaleUnit = analysis.scaleUnit();
    }
    const QString wrong = analysis.check();
    if (!wrong.isEmpty())
        d->problems << wrong;

    stream << ".control\n" << analysis.command(source) << '\n';
    QStringList names;
    for (const HostDeckVector &v : std::as_const(d->vectors)) {
        stream << "let " << v.deckName << " = " << v.expression << '\n';
        names << v.deckName;
    }
    stream << "set filetype=ascii\n"
           << "write " << rawFile;
    for (const QString &name : std::as_const(names))
        stream << ' ' << name;
    stream << "\n.endc\n.end\n";
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

QList<HostDeckVector> HostDeckWriter::vectors() const
{
    return d->vectors;
}

QStringList HostDeckWriter::problems() const
{
    return d->problems;
}

QStringList HostDeckWriter::notes() const
{
    return d->notes;
}

QString HostDeckWriter::scaleUnit() const
{
    return d->scaleUnit;
}
