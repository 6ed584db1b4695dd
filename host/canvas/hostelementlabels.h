#pragma once

#include "subckthost_export.h"

#include <QString>

class ICircuitElement;

// The words the canvas shows beside an element besides its name. A type
// whose description names what to show ("Shown", from the catalog) shows
// that: "{R}" for a resistor's resistance, "DC {DC}|AC {AC}" for a source,
// where a part after the first "|" is left out while its values are empty or
// zero. Any other type (a sub-circuit) shows each parameter it exposes as
// name=value, one a line. A line longer than 28 characters ends in "…".
class SUBCKTHOST_EXPORT HostElementLabels final
{
public:
    static QString valueText(ICircuitElement *element);
};
