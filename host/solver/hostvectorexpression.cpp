/*
 * Recognises a few ngspice output expressions and computes their values from vectors already read.
 * The constructor tries three anchored, case-insensitive patterns in turn: a plain difference,
 * mag() or db() of one, and ph() scaled to degrees. It keeps the function and the lower-cased
 * operand names, with ground held as an empty entry. operands() returns the distinct names other
 * than ground, and evaluate() expects its vectors in exactly that order. rawNames() stands apart
 * and lists the names a raw file may use for one vector.
 */
#include "hostvectorexpression.h"

#include "hostsimulationresult.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

class HostVectorExpressionPrivate
{
public:
    // Applied after the subtraction; None keeps the difference itself.
    enum class Function { None, Magnitude, PhaseDegrees, Decibels };

    // False when no pattern matched, or when every operand is ground.
    bool recognised = false;
    Function function = Function::None;
    // Holds one entry, or two for a difference. Duplicates and empty ground entries are kept here,
    // so evaluate() knows whether to subtract.
    QStringList operands; // the minuend, then the subtrahend; empty for ground
};

namespace {

// ngspice's own vectors as the deck names them, and ground.
const QString operand = QStringLiteral("\\s*([vi]\\([A-Za-z0-9_.]+\\)|0)\\s*");
// The operand group is captured twice, so the subtrahend is the next capture after the minuend; it
// is empty when there is no "-".
const QString difference = operand + QStringLiteral("(?:-") + operand + QStringLiteral(")?");

} // namespace

HostVectorExpression::HostVectorExpression(const QString &expression)
    : d(new HostVectorExpressionPrivate)
{
    using Function = HostVectorExpressionPrivate::Function;
    // ngspice reads names and functions in any case.
    static const QRegularExpression plain(QStringLiteral("^%1$").arg(difference), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression function(QStringLiteral("^\\s*(mag|db)\\s*\\(%1\\)\\s*$").arg(difference),
                                             QRegularExpression::CaseInsensitiveOption);
    // The phase in degrees as the catalog asks for it: ngspice's ph gives radians.
    static const QRegularExpression phase(QStringLiteral("^\\s*ph\\s*\\(%1\\)\\s*\\*\\s*180\\s*/\\s*pi\\s*$").arg(difference),
                                          QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = plain.match(expression);
    // This is the capture index of the minuend; it is 2 for the function pattern, whose first
    // group is the function's name.
    int first = 1;
    if (!m.hasMatch()) {
        m = function.match(expression);
        first = 2;
        if (m.hasMatch())
            d->function = m.captured(1).compare(QLatin1String("mag"), Qt::CaseInsensitive) == 0 ? Function::Magnitude
                                                                                                 : Function::Decibels;
    }
    if (!m.hasMatch()) {
        m = phase.match(expression);
        first = 1;
        // Set before the match is known to succeed; it is reset to None below when the phase
        // pattern fails too.
        d->function = Function::PhaseDegrees;
    }
    if (!m.hasMatch()) {
        d->function = Function::None;
        return;
    }
    const QString minuend = m.captured(first), subtrahend = m.captured(first + 1);
    // For example "0" becomes empty, while "V(Out)" becomes "v(out)".
    const auto name = [](const QString &word) { return word == QLatin1String("0") ? QString() : word.toLower(); };
    d->operands = {name(minuend), name(subtrahend)};
    if (subtrahend.isEmpty())
        d->operands.removeLast();
    // Ground alone is a constant: ngspice's let of it is one number, not a
    // vector along the plot.
    d->recognised = std::any_of(d->operands.cbegin(), d->operands.cend(), [](const QString &o) { return !o.isEmpty(); });
}

HostVectorExpression::~HostVectorExpression()
{
    delete d;
}

bool HostVectorExpression::isWorkable(bool complexPlot) const
{
    // On a real plot only the plain difference counts; a real plot with mag, ph or db is refused.
    return d->recognised && (complexPlot || d->function == HostVectorExpressionPrivate::Function::None);
}

QStringList HostVectorExpression::operands() const
{
    QStringList names;
    // Removes duplicates, so "v(a)-v(a)" needs a single vector that serves both operands.
    for (const QString &o : std::as_const(d->operands)) {
        if (!o.isEmpty() && !names.contains(o))
            names << o;
    }
    return names;
}

QStringList HostVectorExpression::rawNames(const QString &vector)
{
    // Group 1 is captured only by the node or source form, which tells that form from a device's
    // "@name[param]" form.
    static const QRegularExpression own(QStringLiteral("^(v|i)\\(([A-Za-z0-9_.]+)\\)$|^@[A-Za-z0-9_.]+\\[[A-Za-z0-9_]+\\]$"));
    const QRegularExpressionMatch m = own.match(vector);
    const QString lower = vector.toLower();
    // For example "V(out)" gives just "v(out)".
    if (m.hasMatch() && m.capturedStart(1) >= 0)
        return {lower};
    if (m.hasMatch()) // a device's, typed by what it measures
        return {lower, QStringLiteral("i(%1)").arg(lower), QStringLiteral("v(%1)").arg(lower)};
    return {};
}

bool HostVectorExpression::evaluate(const QList<const HostSimulationVector *> &operands, HostSimulationVector *result,
                                    QString *error) const
{
    using Function = HostVectorExpressionPrivate::Function;
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QStringList names = this->operands();
    // Because recognised means at least one name, operands is not empty past this point and
    // constFirst is valid.
    if (!d->recognised || operands.size() != names.size())
        return fail(QStringLiteral("the expression is none the results work out"));
    const qsizetype size = operands.constFirst()->size();
    const bool complex = operands.constFirst()->isComplex();
    for (const HostSimulationVector *v : operands) {
        // Every vector must match the first in length and in being complex, including the
        // imaginary part's length.
        if (v->size() != size || v->isComplex() != complex || (complex && v->imag.size() != size))
            return fail(QStringLiteral("its vectors differ in length or kind"));
    }
    if (!complex && d->function != Function::None)
        return fail(QStringLiteral("a magnitude, phase or dB of real numbers is left to ngspice"));
    // Ground is 0, taken away as ngspice's let takes it: 0 - x, not -x.
    const auto vectorOf = [&](const QString &o) { return o.isEmpty() ? nullptr : operands.at(names.indexOf(o)); };
    const HostSimulationVector *minuend = vectorOf(d->operands.constFirst());
    // Null for ground, while subtracts stays true, so "v(a)-0" subtracts zero.
    const HostSimulationVector *subtrahend = d->operands.size() > 1 ? vectorOf(d->operands.constLast()) : nullptr;
    const bool subtracts = d->operands.size() > 1;
    HostSimulationVector out;
    out.real.resize(size);
    if (complex)
        out.imag.resize(size);
    for (qsizetype i = 0; i < size; ++i) {
        // A ground minuend reads as 0, so "0-v(b)" gives 0 - b point by point.
        double re = minuend ? minuend->real.at(i) : 0.0;
        double im = minuend && complex ? minuend->imag.at(i) : 0.0;
        if (subtracts) {
            re -= subtrahend ? subtrahend->real.at(i) : 0.0;
            if (complex)
                im -= subtrahend ? subtrahend->imag.at(i) : 0.0;
        }
        switch (d->function) {
        case Function::None:
            out.real[i] = re;
            if (complex)
                out.imag[i] = im;
            break;
        case Function::Magnitude:
            // Reached only on complex data, since real data with a function fails above, so
            // out.imag is sized.
            out.real[i] = std::hypot(re, im);
            out.imag[i] = 0.0;
            break;
        case Function::PhaseDegrees:
            // For example re 0 and im 1 give atan2 of pi/2, which is 90 degrees.
            out.real[i] = std::atan2(im, re) * 180.0 / M_PI;
            out.imag[i] = 0.0;
            break;
        case Function::Decibels: {
            const double magnitude = std::hypot(re, im);
            // The negated comparison also catches NaN. A failure at any point leaves result
            // untouched, even though earlier points were computed.
            if (!(magnitude > 0))
                return fail(QStringLiteral("argument out of range for db (a magnitude of 0 at point %1)").arg(i));
            // For example a magnitude of 10 gives 20 dB and 0.1 gives -20 dB.
            out.real[i] = 20.0 * std::log10(magnitude);
            out.imag[i] = 0.0;
            break;
        }
        }
    }
    *result = out;
    return true;
}
