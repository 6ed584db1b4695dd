// The project file readers: any bytes as a project file, read and applied to
// the host's circuit by the compact reader the application uses and by the
// DOM, each cleared again.
#include "fuzzhost.h"

#include "hostprojectfile.h"
#include "hostprojectreader.h"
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
    auto *loadSave = PluginHost::service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
    const HostProjectReader reader(path);
    reader.elementTypes();
    reader.apply(circuit, loadSave);
    circuit->clear();
    const QDomDocument document = HostProjectFile::read(path);
    if (!document.isNull()) {
        HostProjectFile::apply(document, circuit, loadSave);
    }
    circuit->clear();
    return 0;
}
