// The ngspice raw-file reader: any bytes as the results file of a run. A
// file it accepts gives every vector one value per announced point; a file
// it refuses says why and hands back nothing.
#include "hostrawfile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<HostSimulationVector> vectors;
    HostSimulationVector untouched;
    untouched.name = QStringLiteral("untouched");
    vectors.append(untouched);
    QString error;
    if (!HostRawFile::read(&buffer, &vectors, &error)) {
        if (error.isEmpty() || vectors.size() != 1 || vectors.first().name != untouched.name)
            std::abort();
        return 0;
    }
    if (vectors.isEmpty())
        std::abort();
    const qsizetype points = vectors.first().size();
    for (const HostSimulationVector &v : std::as_const(vectors)) {
        if (v.size() != points || (v.isComplex() && v.imag.size() != points))
            std::abort();
    }
    // Each point takes at least an index and a value, a character each.
    if (points * (vectors.size() + 1) > qsizetype(size))
        std::abort();
    return 0;
}
