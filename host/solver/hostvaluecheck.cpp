#include "hostvaluecheck.h"

#include "hostspicevalue.h"

#include <icircuit.h>
#include <icircuitelement.h>
#include <ieditableproperties.h>
#include <ielementdesc.h>

#include <QHash>
#include <QRegularExpression>


namespace {

const QString nodesGroup = QStringLiteral("Nodes");
// As the deck writer: a deeper chain than this is a cycle, reported there.
constexpr int maxDepth = 32;

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<IEditableProperties *>(object->qt_metacast("com.tarnwick.IEditableProperties/1.0"))
                  : nullptr;
}

ICircuit *innerCircuitOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
}

bool breaksLine(const QString &text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

// What ends a word of a value: ASCII blanks and the marks of a waveform
// or an expression.
bool endsWord(QChar c)
{
    switch (c.unicode()) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
    case '(': case ')': case ',': case '=': case '{': case '}':
        return true;
    default:
        return false;
    }
}

// Whether a word of text is one test calls so. Numbers inside a waveform or
// an expression count too: "PULSE(0 1e999)". Split by hand: every value of
// the circuit passes here before each run.
template<typename Test>
bool anyWord(const QString &text, Test test)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size() || endsWord(text.at(i));
        if (!end && start < 0)
            start = i;
        if (end && start >= 0) {
            if (test(text.mid(start, i - start)))
                return true;
            start = -1;
        }
    }
    return false;
}

bool holdsOutOfRange(const QString &text)
{
    return anyWord(text, [](const QString &word) { return HostSpiceValue::isOutOfRange(word); });
}

// A number whose scale letter is written in capitals where a person most
// likely meant another unit than SPICE reads: "1M" or "2.2MOhm" is milli to
// SPICE (mega is "Meg"), "1F" or "2.2Farad" is femto (farads are the number
// alone). "1Meg", "10Mil", "1FF" and "1fF" are meant as SPICE reads them.
bool isCapitalMilli(const QString &word)
{
    if (!word.contains(QLatin1Char('M')))
        return false; // most words: no pattern run for them
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?M(?![eE][gG]|[iI][lL])\\p{L}*$"));
    return pattern.match(word).hasMatch();
}

bool isCapitalFemto(const QString &word)
{
    if (!word.contains(QLatin1Char('F')))
        return false;
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?F(?![fF])\\p{L}*$"));
    return pattern.match(word).hasMatch();
}

QString shown(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\n'), QLatin1String("\\n")).replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return result.size() > 40 ? result.left(37) + QLatin1String("...") : result;
}

} // namespace

class HostValueCheckPrivate
{
public:
    ICircuit *circuit = nullptr;
    QStringList globals; // of the circuit: a value naming one stands for it, at any depth
    // What each distinct value text and element type was found to be, for
    // one check: a circuit holds thousands of elements of a few types, most
    // with the same few values.
    enum TextFlag : quint8 { Read = 1, Global = 2, BreaksLine = 4, OutOfRange = 8, CapitalMilli = 16, CapitalFemto = 32 };
    mutable QHash<QString, quint8> textFlags;
    mutable QHash<const IElementDesc *, bool> lineOfType;

    bool hasSolverLine(ICircuitElement *element) const;
    quint8 flagsOf(const QString &value) const;
    void check(ICircuit *c, const QString &where, int depth, QStringList *problems, QStringList *doubts) const;
};

bool HostValueCheckPrivate::hasSolverLine(ICircuitElement *element) const
{
    IElementDesc *desc = element->elementDesc();
    if (!desc)
        return false;
    auto it = lineOfType.constFind(desc);
    if (it == lineOfType.constEnd())
        it = lineOfType.insert(desc, !desc->elementInfo().value(QStringLiteral("LineTemplate")).toString().isEmpty());
    return it.value();
}

quint8 HostValueCheckPrivate::flagsOf(const QString &value) const
{
    quint8 &flags = textFlags[value];
    if (!flags) {
        flags = Read | (globals.contains(value.trimmed()) ? Global : 0) | (breaksLine(value) ? BreaksLine : 0)
            | (holdsOutOfRange(value) ? OutOfRange : 0) | (anyWord(value, isCapitalMilli) ? CapitalMilli : 0)
            | (anyWord(value, isCapitalFemto) ? CapitalFemto : 0);
    }
    return flags;
}

void HostValueCheckPrivate::check(ICircuit *c, const QString &where, int depth, QStringList *problems,
                                  QStringList *doubts) const
{
    for (int i = 0; i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        if (!element)
            continue;
        if (!hasSolverLine(element)) {
            ICircuit *inner = innerCircuitOf(element);
            if (inner && depth < maxDepth) {
                IElementDesc *desc = element->elementDesc();
                const QString entry = desc ? desc->elementTypeName() : QString();
                check(inner, QStringLiteral("%1in %2 (%3) ").arg(where, entry, element->caption()), depth + 1, problems,
                      doubts);
            }
            continue;
        }
        IEditableProperties *props = propertiesOf(element);
        if (!props)
            continue;
        const QString label = where.isEmpty() ? element->caption()
                                              : QStringLiteral("%1element %2").arg(where, element->caption());
        for (int p = 0; p < props->propertyCount(); ++p) {
            if (props->propertyGroup(p) == nodesGroup)
                continue;
            const QString name = props->propertyName(p);
            const QString value = props->propertyValueString(p);
            const quint8 flags = flagsOf(value);
            if (flags & Global)
                continue;
            if (flags & BreaksLine)
                *problems << QStringLiteral("%1: the value of %2 holds a line break").arg(label, name);
            else if (flags & OutOfRange)
                *problems << QStringLiteral("%1: the value of %2, \"%3\", is a number outside the range of a double")
                                 .arg(label, name, shown(value));
            else if (!props->propertyValueFromString(p, value).isValid())
                *problems << (value.trimmed().isEmpty()
                                  ? QStringLiteral("%1: %2 has no value").arg(label, name)
                                  : QStringLiteral("%1: the value of %2, \"%3\", is refused by the element").arg(label, name, shown(value)));
            else if (doubts && (flags & CapitalMilli))
                *doubts << QStringLiteral("%1: the value of %2, \"%3\", is read as milli (M is 1e-3 to SPICE); for mega write Meg")
                               .arg(label, name, shown(value));
            else if (doubts && (flags & CapitalFemto))
                *doubts << QStringLiteral("%1: the value of %2, \"%3\", is read as femto (F is 1e-15 to SPICE); for farads write the number alone")
                               .arg(label, name, shown(value));
        }
    }
}

HostValueCheck::HostValueCheck(ICircuit *circuit)
    : d(new HostValueCheckPrivate)
{
    d->circuit = circuit;
}

HostValueCheck::~HostValueCheck()
{
    delete d;
}

QStringList HostValueCheck::problems() const
{
    QStringList problems;
    if (!d->circuit)
        return problems;
    d->globals.clear();
    for (int i = 0; i < d->circuit->globalVariableCount(); ++i)
        d->globals << d->circuit->globalVariableName(i);
    d->textFlags.clear();
    d->lineOfType.clear();
    d->check(d->circuit, QString(), 0, &problems, nullptr);
    return problems;
}

QStringList HostValueCheck::doubts() const
{
    QStringList problems;
    QStringList doubts;
    if (!d->circuit)
        return doubts;
    d->globals.clear();
    for (int i = 0; i < d->circuit->globalVariableCount(); ++i)
        d->globals << d->circuit->globalVariableName(i);
    d->textFlags.clear();
    d->lineOfType.clear();
    d->check(d->circuit, QString(), 0, &problems, &doubts);
    return doubts;
}
