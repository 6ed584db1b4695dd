#pragma once

#include "subckthost_export.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;
class HostCircuit;
struct HostAnalysis;
class HostDeckWriterPrivate;

// One result the deck asks ngspice for: an exposed output variable of a
// sub-circuit ("X1.Vout") or an output variable of the circuit, with the
// ngspice expression it stands for and its unit.
struct SUBCKTHOST_EXPORT HostDeckVector
{
    QString name;
    QString unit;
    QString expression;
    QString deckName; // the vector's name in the deck
};

// Writes the solver's input, an ngspice deck: one line per element from its
// type's line template ("LineTemplate" of the type's elementInfo), elements
// that are circuits themselves (sub-circuits, nested too) flattened through
// their internal elements, nodes joined to a ground terminal as node 0, names
// made unique and safe for ngspice, numbers rewritten with SPICE suffixes.
// With an analysis it adds the control block that runs it and writes every
// exposed output variable of each sub-circuit ("X1.Vout") and every output
// variable of the circuit as a vector of that name into an ASCII raw file.
class SUBCKTHOST_EXPORT HostDeckWriter final
{
public:
    explicit HostDeckWriter(HostCircuit *circuit);
    ~HostDeckWriter();
    HostDeckWriter(const HostDeckWriter &) = delete;
    HostDeckWriter &operator=(const HostDeckWriter &) = delete;

    // The circuit alone, for people to read: the vectors as comments.
    bool write(QTextStream &stream);
    // A batch deck that runs the analysis and writes rawFile (a file name
    // relative to where ngspice runs).
    bool write(QTextStream &stream, const HostAnalysis &analysis, const QString &rawFile);

    // After write: the vectors in the order the raw file holds them.
    QList<HostDeckVector> vectors() const;
    // After write: what keeps the deck from describing the circuit (an
    // element without a solver line, a value that would break the deck).
    // The deck is not fit to run while this is not empty.
    QStringList problems() const;
    // After write: output variables left out, and why.
    QStringList notes() const;
    // After write with an analysis: the unit of the sweep ("s", "Hz", "V").
    QString scaleUnit() const;

private:
    HostDeckWriterPrivate *const d;
};
