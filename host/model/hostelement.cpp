/*
 * An element of a catalog type. The constructor makes one HostTerminal per type terminal and
 * copies the type's property list and default values, which the editable-properties methods then
 * serve by index. Setters for caption, comment, rotation, flip and property values emit only when
 * the value really changes: first propertyChanged with the property's name, then elementChanged.
 * Writing a property whose index falls among the terminals also emits nodeNameChanged for that
 * terminal, between the two. propertyValueFromString checks text for the numeric groups with the
 * solver-number tests in the anonymous namespace, and also accepts the name of one of the
 * circuit's global variables.
 */
#include "hostelement.h"

#include "hostelementtype.h"
#include "hostterminal.h"

#include <icircuit.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Groups whose values the solver reads as numbers.
bool isNumericGroup(const QString &group)
{
    // Only these three groups are checked; values of "sparams" and "stparams" are only trimmed.
    return group == QLatin1String("rparams") || group == QLatin1String("iparams")
        || group == QLatin1String("igparams");
}

// The plain forms (1000, 4.7k, 1e-3, 10uF, 4k7) without the expression
// below: a placement restores thousands of values. True only where the
// expression matches too; anything else is left to it.
bool isPlainSolverNumber(QStringView text)
{
    // Traces: "4k7" reads one mantissa digit, the letter k, then the trailing 7, and ends at n.
    // "1e-3" takes e, sign and digit as an exponent. "10uF" ends with the letters uF.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digit = [&](qsizetype at) { return at < n && text.at(at) >= u'0' && text.at(at) <= u'9'; };
    auto letter = [&](qsizetype at) {
        if (at >= n)
            return false;
        // This is the same letter set as the expression's class [a-zA-Z\x{00B5}], so both tests
        // agree on which suffixes they allow.
        const char16_t c = text.at(at).unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == 0x00B5;
    };
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    qsizetype mantissaDigits = 0;
    for (; digit(i); ++i)
        ++mantissaDigits;
    if (i < n && text.at(i) == u'.') {
        for (++i; digit(i); ++i)
            ++mantissaDigits;
    }
    // A lone sign or a lone "." has no digits, so it is left to the expression, which refuses it
    // too.
    if (mantissaDigits == 0)
        return false;
    // An 'e' counts as an exponent only when a digit, or a sign and then a digit, follows it.
    // Otherwise it falls through to the letter suffix, so "1e" and "1eV" are read as a number with
    // a suffix.
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E') && (digit(i + 1) || ((i + 1 < n) && (text.at(i + 1) == u'+' || text.at(i + 1) == u'-') && digit(i + 2)))) {
        // Skips the 'e', and the sign if there is one, to land on the first exponent digit.
        i += digit(i + 1) ? 1 : 2;
        while (digit(i))
            ++i;
    }
    // An optional run of letters and then optional digits: the "4k7" form, where the digits follow
    // the suffix.
    if (letter(i)) {
        while (letter(i))
            ++i;
        while (digit(i))
            ++i;
    }
    // Anything left over, such as a blank, a second '.' or a brace, makes this false. The caller
    // then tries the full expression.
    return i == n;
}

// A number as the solver reads it: 4.7k, 4k7, 1e-3, 10uF; or an expression
// in braces.
// "1e999" and "1e-999" have the form of a number but no double holds them:
// ngspice would read another value.
bool fitsDouble(const QString &text)
{
    // No exponent, nothing to overflow: most values, and a placement
    // restores thousands of them.
    if (!text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
        return true;
    // The expression is anchored only at the start, so "1e999k" still matches its numeric prefix
    // "1e999".
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)[eE][+-]?\\d+"));
    const QRegularExpressionMatch m = number.match(text);
    // Text with an 'e' that does not start like a number with an exponent (a brace expression, or
    // a suffix such as "meg") has nothing to overflow here.
    if (!m.hasMatch())
        return true;
    bool ok = false;
    const double value = m.captured().toDouble(&ok);
    const QString mantissa = m.captured(1);
    // zero is true when the mantissa has no digit from 1 to 9, as in "0.00". Then "0e-999" is
    // accepted, but "1e-999" is refused if it reads back as 0.
    const bool zero = std::none_of(mantissa.cbegin(), mantissa.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return std::isfinite(value) && (zero || value != 0);
}

bool isSolverNumber(const QString &text)
{
    // The overflow test runs first, so "1e999" is refused even though the plain scan and the
    // expression both accept its form.
    const QString trimmed = text.trimmed();
    if (!fitsDouble(trimmed))
        return false;
    if (isPlainSolverNumber(trimmed))
        return true;
    // The second alternative accepts any non-empty text in braces without checking what is inside.
    static const QRegularExpression number(QStringLiteral(
        "^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?([a-zA-Z\\x{00B5}]+\\d*)?$|^\\{.+\\}$"));
    return number.match(trimmed).hasMatch();
}

} // namespace

class HostElementPrivate
{
public:
    HostElementType *type = nullptr;
    QString caption;
    QString comment;
    QString model;
    // setRotation keeps this a multiple of 90 in [0, 360).
    int rotation = 0; // degrees
    // setFlip keeps this within 0 to 2.
    int flip = 0;
    // Not owned. It is used only to look up global variable names when text is checked.
    ICircuit *circuit = nullptr;
    QList<HostTerminal *> terminals; // owned
    // Names and groups are the type's, shared by its elements; the first
    // terminals.size() are the terminals', in order.
    QList<HostPropertyInfo> properties;
    // Index i here matches index i in properties.
    QList<QVariant> values; // one per property; shared with the type's until written

    bool valid(int index) const { return index >= 0 && index < properties.size(); }
};

// With a null type the element has no terminals and no properties, so every index is invalid.
HostElement::HostElement(HostElementType *type, QObject *parent)
    : QObject(parent)
    , d(new HostElementPrivate)
{
    d->type = type;
    if (!type)
        return;
    const QList<HostTerminalInfo> infos = type->terminals();
    d->terminals.reserve(infos.size());
    // Each terminal gets the whole list together with its own index.
    for (qsizetype i = 0; i < infos.size(); ++i)
        d->terminals.append(new HostTerminal(this, infos, i));
    // The type lists one "Nodes" property per terminal before its parameters, so property i below
    // terminals.size() belongs to terminal i.
    d->properties = type->propertyInfos();
    d->values = type->initialValues();
}

HostElement::~HostElement()
{
    // Only the terminals made in the constructor are deleted. The type belongs to the catalog.
    qDeleteAll(d->terminals);
    delete d;
}

HostElementType *HostElement::elementType() const
{
    return d->type;
}

QString HostElement::comment() const
{
    return d->comment;
}

void HostElement::setComment(const QString &comment)
{
    if (comment == d->comment)
        return;
    d->comment = comment;
    emit propertyChanged(QStringLiteral("Comment"));
    emit elementChanged();
}

int HostElement::rotationDegrees() const
{
    return d->rotation;
}

void HostElement::setRotation(int degrees)
{
    if (degrees % 90 != 0)
        return;
    // This brings negative and large values into range. For example, -90 gives (-90 + 360) % 360 =
    // 270, and 450 gives 90.
    degrees = ((degrees % 360) + 360) % 360;
    if (degrees == d->rotation)
        return;
    d->rotation = degrees;
    emit propertyChanged(QStringLiteral("Rotation"));
    emit elementChanged();
}

void HostElement::setFlip(int flip)
{
    if (flip < 0 || flip > 2 || flip == d->flip)
        return;
    d->flip = flip;
    emit propertyChanged(QStringLiteral("Flip"));
    emit elementChanged();
}

int HostElement::propertyIndex(const QString &group, const QString &name) const
{
    for (int i = 0; i < d->properties.size(); ++i) {
        if (d->properties.at(i).group == group && d->properties.at(i).name == name)
            return i;
    }
    return -1;
}

bool HostElement::isSpecialElement() const
{
    return false;
}

// Same as caption(): the element's name is its caption.
QString HostElement::elementName() const
{
    return d->caption;
}

QString HostElement::caption() const
{
    return d->caption;
}

void HostElement::setCaption(const QString &caption)
{
    if (caption == d->caption)
        return;
    d->caption = caption;
    emit propertyChanged(QStringLiteral("Caption"));
    emit elementChanged();
}

ICircuit *HostElement::circuit() const
{
    return d->circuit;
}

// Both return the type, so they are null for an element made without one.
ICircuitElementSymbol *HostElement::elementSymbol() const
{
    return d->type;
}

IElementDesc *HostElement::elementDesc() const
{
    return d->type;
}

QStringList HostElement::elementNodeNames() const
{
    QStringList names;
    for (const HostTerminal *t : d->terminals)
        names.append(t->nodeName());
    return names;
}

// Returns the first terminal whose nodeName() equals the name, or null if none does.
ICircuitElementNode *HostElement::elementNode(const QString &name) const
{
    for (HostTerminal *t : d->terminals) {
        if (t->nodeName() == name)
            return t;
    }
    return nullptr;
}

int HostElement::flip() const
{
    return d->flip;
}

int HostElement::rotation() const
{
    // For example, a stored 270 degrees is answered as 3.
    return d->rotation / 90;
}

void HostElement::setAssignedModel(const QString &model)
{
    if (model == d->model)
        return;
    d->model = model;
    emit assignedModelChanged();
}

QString HostElement::assignedModel() const
{
    return d->model;
}

// Only stored: no signal, and the element is not added to the circuit.
void HostElement::setCircuit(ICircuit *circuit)
{
    d->circuit = circuit;
}

int HostElement::propertyCount() const
{
    return d->properties.size();
}

QString HostElement::propertyName(int index) const
{
    return d->valid(index) ? d->properties.at(index).name : QString();
}

QString HostElement::propertyGroup(int index) const
{
    return d->valid(index) ? d->properties.at(index).group : QString();
}

QVariant HostElement::propertyValue(int index) const
{
    return d->valid(index) ? d->values.at(index) : QVariant();
}

void HostElement::setPropertyValue(int index, const QVariant &value)
{
    if (!d->valid(index))
        return;
    // Values are kept as text, the way the solver line and the files use them.
    const QVariant text(value.toString());
    if (d->values.at(index) == text)
        return;
    d->values[index] = text;
    const QString name = d->properties.at(index).name;
    // The terminal is looked up once, before the signals are emitted.
    HostTerminal *terminal = index < d->terminals.size() ? d->terminals.at(index) : nullptr;
    emit propertyChanged(name);
    if (terminal)
        emit nodeNameChanged(terminal, text.toString());
    emit elementChanged();
}

// None of the editor hooks do anything, so the editor's own text handling is used.
bool HostElement::hasEditor(int) const
{
    return false; // plain text values: the property editor's own line edit serves
}

QWidget *HostElement::createEditor(int)
{
    return nullptr;
}

void HostElement::setEditorValue(int, QWidget *, const QVariant &)
{
}

QVariant HostElement::editorValue(int, QWidget *) const
{
    return {};
}

bool HostElement::connectEditor(int, QWidget *, QObject *, const char *)
{
    return false;
}

QString HostElement::propertyValueString(int index) const
{
    return propertyValue(index).toString();
}

QVariant HostElement::propertyValueFromString(int index, const QString &text) const
{
    // An invalid index gives a null QVariant, the same result as refused text.
    if (!d->valid(index))
        return {};
    // A value the solver could not read is refused; a global variable's
    // name stands for its value.
    if (isNumericGroup(d->properties.at(index).group) && !isSolverNumber(text)) {
        bool global = false;
        // Without a circuit the loop never runs, so any text that is not a number is refused.
        for (int i = 0; d->circuit && i < d->circuit->globalVariableCount(); ++i)
            global = global || d->circuit->globalVariableName(i) == text.trimmed();
        if (!global)
            return {};
    }
    // Groups that are not numeric accept any text, trimmed.
    return QVariant(text.trimmed());
}
