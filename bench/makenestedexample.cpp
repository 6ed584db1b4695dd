// Remakes the example that nests another library entry: two RC low-pass
// sections in a row, their middle and output exposed.
//
//     subckt-nested-example [OUTPUT_DIR]   (default: the current directory)
//
// The nested type, rc_lowpass.subckt, must be in the program's library
// (<app dir>/SubCircuits), where the build copies the examples.

#include "pluginhost.h"

#include "csubcircuitwriter.h"

#include "icircuitelementnode.h"

#include <QApplication>
#include <QDir>
#include <QHashFunctions>

// Exits 0 when the entry is written, and 1 when the host does not start, has no circuit, lacks the
// nested type, or the write fails.
int main(int argc, char *argv[])
{
    // The offscreen platform lets the program run without a display unless the caller chose a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Attribute order follows the hash seed; a fixed seed remakes identical files.
    QHashSeed::setDeterministicGlobalSeed();
    QApplication app(argc, argv);
    QTextStream err(stderr);
    // The first argument names the output directory, else the current one; either is made
    // absolute.
    const QString output = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();

    // The plugin's refusal, if any, is printed by the host start.
    if (!PluginHost::start())
        return 1;
    HostCircuit *circuit = PluginHost::circuit();
    if (!circuit) {
        err << "subckt-nested-example: the host has no circuit\n";
        return 1;
    }
    circuit->clear();
    const QString nestedType = QStringLiteral("rc_lowpass.subckt");
    ICircuitElement *first = circuit->placeElement(nestedType);
    ICircuitElement *second = circuit->placeElement(nestedType);
    // Either placement failing is reported as the type missing from the library directory.
    if (!first || !second) {
        err << "subckt-nested-example: " << nestedType << " is not in "
            << CSubCircuitComponent::subCircuitsDirectory() << '\n';
        return 1;
    }
    const QString in = QStringLiteral("in");
    const QString out = QStringLiteral("out");
    const QString gnd = QStringLiteral("gnd");
    // The first section's out feeds the second's in, forming the middle node; their grounds are
    // joined so one gnd serves both.
    circuit->connectTerminals(first->elementNode(out), second->elementNode(in));
    circuit->connectTerminals(first->elementNode(gnd), second->elementNode(gnd));

    // Original names join the element's caption, an underscore and the inner terminal, variable or
    // parameter name.
    auto symbolNode = [](ICircuitElement *element, const QString &terminal, const QString &name,
                         const QPointF &position) {
        SubCircuitSymbolNode node;
        node.position = position;
        node.terminal = element->elementNode(terminal);
        node.originalName = element->caption() + QLatin1Char('_') + terminal;
        node.name = name;
        return node;
    };
    auto outputVariable = [](ICircuitElement *element, const QString &variable, const QString &name) {
        return ExposedOutputVariable{element, name, element->caption() + QLatin1Char('_') + variable,
                                     QStringLiteral("OutVar"), variable};
    };
    // Parameters are taken from the rparams group; R1 and R2 below share group 1 while C2 takes 0.
    auto parameter = [](ICircuitElement *element, const QString &parameterName, const QString &name, int group) {
        return ExposedParameter{element, QStringLiteral("rparams"), name,
                                element->caption() + QLatin1Char('_') + parameterName, parameterName, group};
    };

    SubCircuitContents contents;
    // The symbol is 8 by 4; in sits at the left, out at the right, and gnd below, at the positions
    // given.
    contents.symbol.size = QSize(8, 4);
    // in comes from the first section and out from the second; gnd is taken from the first, whose
    // ground is joined to the second's.
    contents.symbol.nodes = {symbolNode(first, in, QStringLiteral("in"), QPointF(-40, 0)),
                             symbolNode(second, out, QStringLiteral("out"), QPointF(40, 0)),
                             symbolNode(first, gnd, QStringLiteral("gnd"), QPointF(0, 20))};
    // Both sections take one resistance: a group.
    contents.parameters = {parameter(first, QStringLiteral("R"), QStringLiteral("R1"), 1),
                           parameter(second, QStringLiteral("R"), QStringLiteral("R2"), 1),
                           parameter(second, QStringLiteral("C"), QStringLiteral("C2"), 0)};
    // Vmid exposes the first section's Vout, at the joined middle, and Vout the second's.
    contents.outputVariables = {outputVariable(first, QStringLiteral("Vout"), QStringLiteral("Vmid")),
                                outputVariable(second, QStringLiteral("Vout"), QStringLiteral("Vout"))};

    const QString name = QStringLiteral("nested_rc_filter");
    CSubCircuitWriter writer(circuit, output);
    const bool written = writer.writeSubCircuit(name, contents) == CSubCircuitWriter::Result::Written;
    // Success prints the written path alone; a failure prefixes it with the error, both on
    // standard error.
    err << (written ? QString() : QStringLiteral("subckt-nested-example: could not write "))
        << writer.filePath(name) << '\n';
    circuit->clear();
    Dorn::ComponentFactory::instance().stopComponents();
    return written ? 0 : 1;
}
