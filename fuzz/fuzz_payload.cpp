// The drag payload decoder: any bytes under the node mime type.
#include "noderef.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), qsizetype(size));
    NodeRef ref;
    ref.kind = -7;
    if (!NodeRef::fromPayload(payload, &ref)) {
        if (ref.kind != -7 || ref.node || ref.elementNode)
            std::abort(); // a refused payload must leave the reference untouched
        return 0;
    }
    // What was accepted encodes back to the very bytes.
    if (ref.toPayload() != payload)
        std::abort();
    return 0;
}
