// Element creation from a file: any bytes as a library entry, placed in the
// host's circuit (internal circuit, nodes, parameters, output variables) and
// cleared again.
#include "fuzzhost.h"

#include "icircuitelementnode.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzHost::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString type = QStringLiteral("fuzz.subckt");
    const QString path = PluginHost::libraryDirectory() + QLatin1Char('/') + type;
    FuzzHost::writeInput(path, data, size);
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    HostCircuit *circuit = PluginHost::circuit();
    if (ICircuitElement *element = circuit->placeElement(type)) {
        element->setCaption(QStringLiteral("X1"));
        const QStringList terminals = element->elementNodeNames();
        for (int i = 0; i < terminals.size(); ++i) {
            if (ICircuitElementNode *terminal = element->elementNode(terminals.at(i)))
                circuit->connectTerminal(terminal, QStringLiteral("n%1").arg(i % 2));
        }
    }
    circuit->clear();
    return 0;
}
