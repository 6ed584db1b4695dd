// The one way into XML on any bytes: parseTree() reads what Qt's DOM reads
// and refuses what it refuses, whether pugixml read the bytes alone or the
// DOM's document was copied. A difference aborts. Built from the framework's
// reader sources alone: it needs neither the host nor the plugin.
#include "treelines.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString difference = TreeLines::difference(bytes);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(difference));
        std::abort();
    }
    return 0;
}
