#pragma once

#include "subckthost_export.h"

#include <QString>

// Numbers as a user types them ("4k7", "100n", "2.2meg", "10 kΩ", "1µF")
// read and written the way ngspice reads them. ngspice takes "4k7" for 4k
// and stops at the first unknown letter, so a value is always rewritten as a
// plain number before it reaches the deck. Suffixes follow SPICE: m is milli,
// meg is mega.
class SUBCKTHOST_EXPORT HostSpiceValue final
{
public:
    // False when the text is no number (an expression, a waveform, a name).
    static bool parse(const QString &text, double *value);
    // True for a number as a user types it ("1e999", "1e-999", "1e308k")
    // whose value a double cannot hold: parse() refuses it, and ngspice would
    // read it as something else. Zero and numbers that fit answer false.
    static bool isOutOfRange(const QString &text);
    // The number as the deck writes it, "4700" for "4k7"; empty for no number.
    static QString toSpice(const QString &text);
    static QString toSpice(double value);
    // A short engineering form for people: "4.7k", "632.1m", "1.59k".
    static QString toDisplay(double value, int digits = 4);
};
