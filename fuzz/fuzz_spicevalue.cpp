// The SPICE value parser: any text as a value typed by a user. What it
// accepts is a finite number that its deck form and its display form read
// back as; what it refuses has no deck form.
#include "hostspicevalue.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool near(double a, double b, double relative)
{
    return std::fabs(a - b) <= relative * std::fmax(std::fabs(a), std::fabs(b));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    double value = -7;
    if (!HostSpiceValue::parse(text, &value)) {
        if (value != -7)
            std::abort(); // a refused value leaves the caller's number alone
        if (!HostSpiceValue::toSpice(text).isEmpty())
            std::abort();
        return 0;
    }
    if (!std::isfinite(value))
        std::abort();
    // The deck's form is a plain number that reads back as the value to its
    // fifteen digits.
    const QString spice = HostSpiceValue::toSpice(text);
    double again = 0;
    if (spice.isEmpty() || spice != HostSpiceValue::toSpice(value) || !HostSpiceValue::parse(spice, &again)
        || !near(again, value, 1e-14))
        std::abort();
    for (QChar c : spice) {
        if (!(c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')
              || c == QLatin1Char('e')))
            std::abort(); // nothing but a number reaches the deck
    }
    // The display form reads back as the value to its digits.
    const QString shown = HostSpiceValue::toDisplay(value);
    double read = 0;
    if (!HostSpiceValue::parse(shown, &read) || !near(read, value, 1e-3))
        std::abort();
    return 0;
}
