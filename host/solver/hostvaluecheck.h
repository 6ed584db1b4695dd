#pragma once

#include "subckthost_export.h"

#include <QStringList>

class ICircuit;
class HostValueCheckPrivate;

// The values that would reach the deck, checked before it is written: every
// parameter of every element with a solver line, inside library entries
// too (nested ones included). A value with a line break, an empty or refused
// value (the element's own propertyValueFromString says no) and a number no
// double holds ("1e999") would make ngspice simulate another circuit (it
// reads "R1 a b" as 1 mΩ), so each is a problem naming the entry, the element
// and the parameter.
class SUBCKTHOST_EXPORT HostValueCheck final
{
public:
    explicit HostValueCheck(ICircuit *circuit);
    ~HostValueCheck();
    HostValueCheck(const HostValueCheck &) = delete;
    HostValueCheck &operator=(const HostValueCheck &) = delete;

    QStringList problems() const;
    // Values ngspice takes, but reads otherwise than a person most likely
    // meant ("1M" is 1 milli, not mega): each names the entry, the element
    // and the parameter, for a warning.
    QStringList doubts() const;

private:
    HostValueCheckPrivate *const d;
};
