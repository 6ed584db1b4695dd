#pragma once

#include "subckthost_export.h"

#include <QList>
#include <QString>

class HostCircuit;
class HostDeckWriter;
class HostCircuitCheckPrivate;

// One thing the check before simulating found.
struct SUBCKTHOST_EXPORT HostCheckFinding
{
    enum class Severity { Error, Warning };
    Severity severity = Severity::Error;
    QString text;

    // "error: TEXT", "warning: TEXT".
    QString toString() const;
};

// The check before simulating (what other circuit GUIs call an electrical
// rules check). Errors: a value an element refuses (or that would break
// the deck), whatever else keeps the deck from describing the circuit, a
// terminal of a library entry bound to nothing inside it (a wire drawn to
// it goes nowhere), no ground. Warnings: a terminal of a placed sub-circuit
// or of any element inside or outside one that shares its net with no other
// terminal (an open terminal, a net with one connection), a value SPICE
// reads otherwise than a person most likely meant ("1M" is milli).
class SUBCKTHOST_EXPORT HostCircuitCheck final
{
public:
    explicit HostCircuitCheck(HostCircuit *circuit);
    // With the flat deck of circuit as it is now, written for a run: the
    // check reads its nets from it rather than writing one of its own. A
    // deck of another form, or none yet, is not used.
    HostCircuitCheck(HostCircuit *circuit, const HostDeckWriter *written);
    ~HostCircuitCheck();
    HostCircuitCheck(const HostCircuitCheck &) = delete;
    HostCircuitCheck &operator=(const HostCircuitCheck &) = delete;

    // Errors first, then warnings, each in the circuit's order.
    QList<HostCheckFinding> findings() const;
    static bool hasErrors(const QList<HostCheckFinding> &findings);

private:
    HostCircuitCheckPrivate *const d;
};
