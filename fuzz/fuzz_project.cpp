// The project file reader: any bytes as a project file, read and applied to
// the host's circuit, then cleared again.
#include "fuzzhost.h"

#include "hostprojectfile.h"
#include "iqobjectloadsave.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzHost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzHost::scratchDirectory() + QStringLiteral("/input.vmproj");
    FuzzHost::writeInput(path, data, size);
    HostCircuit *circuit = PluginHost::circuit();
    const QDomDocument document = HostProjectFile::read(path);
    if (!document.isNull()) {
        HostProjectFile::apply(document, circuit,
                               PluginHost::service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0"));
    }
    circuit->clear();
    return 0;
}
