#pragma once

#include "subckthost_export.h"

#include "hostsimulationresult.h"

class QIODevice;
struct HostDeckVector;

// Reads the ASCII raw file that ngspice's "write" makes: a header naming
// the vectors, then the values point by point ("re,im" for complex ones).
// Damaged or cut files read as failures, never out of range.
class SUBCKTHOST_EXPORT HostRawFile final
{
public:
    // Every vector in file order; the first is the plot's scale. False, with
    // error set, when the file is no complete raw file.
    static bool read(QIODevice *device, QList<HostSimulationVector> *vectors, QString *error);
    // The vectors a deck asked for (HostDeckWriter::vectors()), in its order
    // and under its names, each found among those read by the names ngspice
    // gives it; one the deck left to the results (HostDeckVector::worked)
    // worked out from the vectors it is made of. False, with error set,
    // when one is missing or when two of the file's could be it: never
    // another vector's numbers.
    static bool pick(const QList<HostSimulationVector> &found, const QList<HostDeckVector> &asked,
                     QList<HostSimulationVector> *picked, QString *error);
};
