/*
 * Reads and writes numbers in SPICE notation. parse() scans the text by hand in this order: sign,
 * digits, fraction and exponent, then a scale suffix through suffixScale(), a "4k7" decimal tail,
 * and finally unit letters. isOutOfRange() reuses parse() on what follows a regex-matched
 * mantissa, to tell a number too large or too small for a double from text that is no number at
 * all. toSpice() rewrites parsed text as a plain number, and toDisplay() picks an engineering
 * suffix for people.
 */
#include "hostspicevalue.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Scale of the suffix at text[pos]; advances pos past it. 0 when none.
double suffixScale(const QString &text, qsizetype &pos)
{
    // Nothing left to read means no suffix, and pos stays where it is.
    if (pos >= text.size())
        return 0;
    const QString rest = text.mid(pos).toLower();
    // The three-letter forms are tested before the single letters, so "meg" is not read as milli
    // "m"; "mil" gives 25.4e-6, a thousandth of an inch in metres.
    if (rest.startsWith(QLatin1String("meg"))) {
        pos += 3;
        return 1e6;
    }
    if (rest.startsWith(QLatin1String("mil"))) {
        pos += 3;
        return 25.4e-6;
    }
    // Only the first character counts from here, so "kOhm" scales by 1e3 and leaves "Ohm" for the
    // unit check.
    const QChar c = rest.at(0);
    double scale = 0;
    switch (c.unicode()) {
    case 't': scale = 1e12; break;
    case 'g': scale = 1e9; break;
    case 'k': scale = 1e3; break;
    case 'm': scale = 1e-3; break;
    case 'u':
    case 0x00b5: // micro sign
    case 0x03bc: // Greek mu
        scale = 1e-6;
        break;
    case 'n': scale = 1e-9; break;
    case 'p': scale = 1e-12; break;
    case 'f': scale = 1e-15; break;
    default: return 0;
    }
    ++pos;
    return scale;
}

bool isDigit(const QString &text, qsizetype pos)
{
    return pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128;
}

} // namespace

bool HostSpiceValue::parse(const QString &input, double *value)
{
    const QString text = input.trimmed();
    qsizetype pos = 0;
    QString number;
    if (pos < text.size() && (text.at(pos) == QLatin1Char('-') || text.at(pos) == QLatin1Char('+')))
        number += text.at(pos++);
    const qsizetype digitsStart = pos;
    while (isDigit(text, pos))
        number += text.at(pos++);
    bool fraction = false;
    if (pos < text.size() && text.at(pos) == QLatin1Char('.')) {
        fraction = true;
        number += text.at(pos++);
        while (isDigit(text, pos))
            number += text.at(pos++);
    }
    // Needs at least one digit or a point consumed, and refuses a bare point: ".5" and "5." pass,
    // while ".", "-." and "k" fail.
    if (pos == digitsStart || number == QLatin1String(".") || number.endsWith(QLatin1String("-."))
        || number.endsWith(QLatin1String("+.")))
        return false;
    // The exponent is taken only when a digit, or a sign followed by a digit, comes after the e.
    // In "2e" the e is left for the unit check and reads as the unit letter.
    if (pos < text.size() && text.at(pos).toLower() == QLatin1Char('e')
        && (isDigit(text, pos + 1)
            || (pos + 2 < text.size() && (text.at(pos + 1) == QLatin1Char('-') || text.at(pos + 1) == QLatin1Char('+'))
                && isDigit(text, pos + 2)))) {
        number += text.at(pos++);
        // Skips over the exponent's sign; the condition above guarantees a digit follows it.
        if (!isDigit(text, pos))
            number += text.at(pos++);
        while (isDigit(text, pos))
            number += text.at(pos++);
    }
    bool ok = false;
    double result = number.toDouble(&ok);
    if (!ok)
        return false;

    // "10 k" as people write it is 10k, not 10 of a unit "k".
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    // The scale comes after any spaces, so "10 k" gives 10000 just as "10k" does.
    double scale = suffixScale(text, pos);
    // "4k7": the suffix stands for the decimal point.
    if (scale != 0 && !fraction && isDigit(text, pos) && !number.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        QString decimals;
        while (isDigit(text, pos))
            decimals += text.at(pos++);
        result = (number + QLatin1Char('.') + decimals).toDouble(&ok);
        if (!ok)
            return false;
    }
    if (scale != 0)
        result *= scale;
    // Anything left must be a unit: letters only ("F", "Hz", "ohm", "Ω").
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    // For "10 kΩ": after the k the space is skipped and Ω is a letter, so the result is 10000; any
    // digit or mark left here refuses the whole text.
    for (; pos < text.size(); ++pos) {
        if (!text.at(pos).isLetter())
            return false;
    }
    // Overflow shows up here, for example "1e308k" becomes infinity after scaling, so it is
    // refused.
    if (!std::isfinite(result))
        return false;
    if (value)
        *value = result;
    return true;
}

bool HostSpiceValue::isOutOfRange(const QString &input)
{
    static const QRegularExpression mantissa(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = mantissa.match(input);
    if (!m.hasMatch())
        return false;
    // What follows the number must make a number of 1 too: a suffix, a unit.
    double scale = 0;
    // Prefixing "1" checks that the rest is a valid suffix and unit, and it yields the scale:
    // "1e308k" gives "1k", so scale is 1000. A rest that parse() refuses means no number, not out
    // of range.
    if (!parse(QLatin1Char('1') + input.mid(m.capturedEnd(1)), &scale))
        return false;
    const QByteArray number = m.captured(1).toLatin1();
    // C-locale reading; out of range it gives infinity or zero.
    const double value = number.toDouble() * scale;
    if (!std::isfinite(value))
        return true;
    // An underflow: digits that are not all zero, read as zero.
    const qsizetype exponent = number.indexOf('e') >= 0 ? number.indexOf('e') : number.indexOf('E');
    const QByteArray digits = exponent >= 0 ? number.left(exponent) : number;
    const bool nonZero = std::any_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '1' && c <= '9'; });
    // "1e-999": digits "1", value 0, so true. "0e-999": no nonzero digit, so false, since a
    // written zero is a true zero.
    return nonZero && value == 0;
}

QString HostSpiceValue::toSpice(const QString &text)
{
    double value = 0;
    return parse(text, &value) ? toSpice(value) : QString();
}

QString HostSpiceValue::toSpice(double value)
{
    // Fifteen significant digits, with trailing zeros dropped: 4700 becomes "4700" and 1e-7
    // becomes "1e-07".
    return QString::number(value, 'g', 15);
}

QString HostSpiceValue::toDisplay(double value, int digits)
{
    // Zero, infinity and NaN take no suffix.
    if (value == 0 || !std::isfinite(value))
        return QString::number(value);
    static const struct { double scale; const char *suffix; } steps[] = {
        {1e12, "T"}, {1e9, "G"}, {1e6, "meg"}, {1e3, "k"}, {1, ""},
        {1e-3, "m"}, {1e-6, "u"}, {1e-9, "n"}, {1e-12, "p"}, {1e-15, "f"}};
    const double magnitude = std::fabs(value);
    for (const auto &step : steps) {
        // The tolerance lets a value just under a step round up into it. With 4 digits, 999.9999
        // is at least 999.9995, so it prints as "1k" rather than "1000".
        if (magnitude >= step.scale * 0.9999995)
            return QString::number(value / step.scale, 'g', digits) + QLatin1String(step.suffix);
    }
    // Reached only for magnitudes below about 1e-15, which are printed without a suffix.
    return QString::number(value, 'g', digits);
}
