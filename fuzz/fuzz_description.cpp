// The library file reader: any bytes as a .subckt file become an element
// type, whose every answer is asked for once.
#include "fuzzhost.h"

#include "csubcircuitdesc.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzHost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzHost::scratchDirectory() + QStringLiteral("/input.subckt");
    FuzzHost::writeInput(path, data, size);
    CSubCircuitDesc desc(path);
    desc.readError();
    desc.stParams().count();
    desc.iParams().count();
    desc.rParams().count();
    desc.igParams().count();
    desc.sParams().count();
    desc.outputVariables().count();
    desc.acOutputVariables().count();
    for (const QString &node : desc.nodeNames())
        desc.nodeType(node);
    desc.typeENodeNames();
    desc.symbolPixmap().size();
    desc.reload();
    return 0;
}
