#pragma once

#include "subckthost_export.h"

#include "hostsimulationresult.h"

class QIODevice;

// Reads the ASCII raw file that ngspice's "write" makes: a header naming
// the vectors, then the values point by point ("re,im" for complex ones).
// Damaged or cut files read as failures, never out of range.
class SUBCKTHOST_EXPORT HostRawFile final
{
public:
    // Every vector in file order; the first is the plot's scale. False, with
    // error set, when the file is no complete raw file.
    static bool read(QIODevice *device, QList<HostSimulationVector> *vectors, QString *error);
};
