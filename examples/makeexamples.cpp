// Remakes the example library entries: builds each circuit on the reference
// host and writes it with the plugin's writer, as the save wizard would. Each
// entry written becomes an element type at once, so later ones can nest it.
//
//     subckt-examples [OUTPUT_DIR]     (default: the current directory)

#include "csubcircuitcomponent.h"
#include "csubcircuitwriter.h"
#include "hostcircuit.h"
#include "referencehost.h"

#include "componentfactory.h"
#include "icircuitelement.h"
#include "icircuitelementnode.h"
#include "icircuitsolver.h"
#include "ieditableproperties.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QPainter>
#include <QTextStream>

#include <functional>

namespace {

HostCircuit *hostCircuit()
{
    auto *solver = static_cast<ICircuitSolver *>(
        CSubCircuitComponent::findHostObject("com.tarnwick.ICircuitSolver/1.0"));
    return solver ? qobject_cast<HostCircuit *>(solver->circuit()->containerObject()) : nullptr;
}

void setParameter(ICircuitElement *element, const QString &name, const QString &value)
{
    auto *properties = static_cast<IEditableProperties *>(
        element->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
    for (int i = 0; i < properties->propertyCount(); ++i) {
        if (properties->propertyName(i) == name && properties->propertyGroup(i) != QLatin1String("Nodes")) {
            properties->setPropertyValue(i, value);
            return;
        }
    }
}

SubCircuitSymbolNode symbolNode(ICircuitElement *element, const QString &terminal, const QString &name,
                                const QPointF &position)
{
    SubCircuitSymbolNode node;
    node.position = position;
    node.terminal = element->elementNode(terminal);
    node.originalName = element->caption() + QLatin1Char('_') + terminal;
    node.name = name;
    return node;
}

ExposedParameter parameter(ICircuitElement *element, const QString &type, const QString &parameterName,
                           const QString &name, int group)
{
    return {element, type, name, element->caption() + QLatin1Char('_') + parameterName, parameterName, group};
}

ExposedOutputVariable outputVariable(ICircuitElement *element, const QString &variable, const QString &name,
                                     bool ac)
{
    return {element, name, element->caption() + QLatin1Char('_') + variable,
            QString::fromLatin1(ac ? "OutVarAC" : "OutVar"), variable};
}

// A small line drawing for the symbol body.
QImage drawing(const std::function<void(QPainter &)> &draw)
{
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    draw(painter);
    return image;
}

// in -- R1 -- out -- R2 -- gnd
SubCircuitContents voltageDivider(HostCircuit *circuit)
{
    ICircuitElement *top = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *bottom = circuit->placeElement(QStringLiteral("resistor"));
    circuit->connectTerminals(top->elementNode(QStringLiteral("n")), bottom->elementNode(QStringLiteral("p")));
    setParameter(top, QStringLiteral("R"), QStringLiteral("10k"));
    setParameter(bottom, QStringLiteral("R"), QStringLiteral("4k7"));

    SubCircuitContents contents;
    contents.symbol.size = QSize(6, 4);
    contents.symbol.nodes = {symbolNode(top, QStringLiteral("p"), QStringLiteral("in"), QPointF(-30, 0)),
                             symbolNode(bottom, QStringLiteral("p"), QStringLiteral("out"), QPointF(30, 0)),
                             symbolNode(bottom, QStringLiteral("n"), QStringLiteral("gnd"), QPointF(0, 20))};
    contents.symbol.picture = drawing([](QPainter &p) {
        p.drawPolyline(QPolygonF({{4, 20}, {12, 20}, {15, 14}, {21, 26}, {27, 14}, {30, 20}, {56, 20}}));
        p.drawPolyline(QPolygonF({{30, 20}, {30, 24}, {26, 27}, {34, 31}, {30, 34}, {30, 38}}));
    });
    contents.parameters = {parameter(top, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("Rtop"), 1),
                           parameter(bottom, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("Rbottom"), 1)};
    contents.outputVariables = {outputVariable(bottom, QStringLiteral("v"), QStringLiteral("Vout"), false),
                                outputVariable(top, QStringLiteral("i"), QStringLiteral("Iin"), false)};
    return contents;
}

// in -- R1 -- out, C1 from out to gnd
SubCircuitContents rcLowPass(HostCircuit *circuit)
{
    ICircuitElement *resistor = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *capacitor = circuit->placeElement(QStringLiteral("capacitor"));
    circuit->connectTerminals(resistor->elementNode(QStringLiteral("n")), capacitor->elementNode(QStringLiteral("p")));
    setParameter(resistor, QStringLiteral("R"), QStringLiteral("1k"));
    setParameter(capacitor, QStringLiteral("C"), QStringLiteral("100n"));

    SubCircuitContents contents;
    contents.symbol.size = QSize(6, 4);
    contents.symbol.zoomFit = false;
    contents.symbol.nodes = {symbolNode(resistor, QStringLiteral("p"), QStringLiteral("in"), QPointF(-30, 0)),
                             symbolNode(capacitor, QStringLiteral("p"), QStringLiteral("out"), QPointF(30, 0)),
                             symbolNode(capacitor, QStringLiteral("n"), QStringLiteral("gnd"), QPointF(0, 20))};
    contents.symbol.picture = drawing([](QPainter &p) {
        p.drawRect(QRectF(10, 14, 16, 8));
        p.drawLine(QPointF(2, 18), QPointF(10, 18));
        p.drawLine(QPointF(26, 18), QPointF(58, 18));
        p.drawLine(QPointF(40, 18), QPointF(40, 26));
        p.drawLine(QPointF(33, 26), QPointF(47, 26));
        p.drawLine(QPointF(33, 30), QPointF(47, 30));
        p.drawLine(QPointF(40, 30), QPointF(40, 38));
    });
    contents.parameters = {parameter(resistor, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("R"), 0),
                           parameter(capacitor, QStringLiteral("rparams"), QStringLiteral("C"), QStringLiteral("C"), 0),
                           parameter(capacitor, QStringLiteral("igparams"), QStringLiteral("IC"), QStringLiteral("Vinit"), 0)};
    contents.outputVariables = {outputVariable(capacitor, QStringLiteral("v"), QStringLiteral("Vout"), false),
                                outputVariable(capacitor, QStringLiteral("vm"), QStringLiteral("Vmag"), true)};
    return contents;
}

// Two RC low-pass sections in a row, their middle and output exposed: an
// entry that nests another one.
SubCircuitContents nestedRcFilter(HostCircuit *circuit)
{
    const QString nestedType = QStringLiteral("rc_lowpass.subckt");
    ICircuitElement *first = circuit->placeElement(nestedType);
    ICircuitElement *second = circuit->placeElement(nestedType);
    if (!first || !second)
        return {};
    const QString in = QStringLiteral("in");
    const QString out = QStringLiteral("out");
    const QString gnd = QStringLiteral("gnd");
    circuit->connectTerminals(first->elementNode(out), second->elementNode(in));
    circuit->connectTerminals(first->elementNode(gnd), second->elementNode(gnd));

    SubCircuitContents contents;
    contents.symbol.size = QSize(8, 4);
    contents.symbol.nodes = {symbolNode(first, in, QStringLiteral("in"), QPointF(-40, 0)),
                             symbolNode(second, out, QStringLiteral("out"), QPointF(40, 0)),
                             symbolNode(first, gnd, QStringLiteral("gnd"), QPointF(0, 20))};
    // Both sections take one resistance: a group.
    contents.parameters = {parameter(first, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("R1"), 1),
                           parameter(second, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("R2"), 1),
                           parameter(second, QStringLiteral("rparams"), QStringLiteral("C"), QStringLiteral("C2"), 0)};
    contents.outputVariables = {outputVariable(first, QStringLiteral("Vout"), QStringLiteral("Vmid"), false),
                                outputVariable(second, QStringLiteral("Vout"), QStringLiteral("Vout"), false)};
    return contents;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Attribute order follows the hash seed; a fixed seed remakes identical files.
    QHashSeed::setDeterministicGlobalSeed();
    QApplication app(argc, argv);
    QTextStream err(stderr);
    const QString output = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();

    ReferenceHost::registerComponents();
    auto &factory = Dorn::ComponentFactory::instance();
    QString error;
    if (!factory.loadPlugin(QStringLiteral(SUBCIRCUIT_PLUGIN), &error)) {
        err << "subckt-examples: " << error << '\n';
        return 1;
    }
    factory.startComponents();
    HostCircuit *circuit = hostCircuit();
    if (!circuit) {
        err << "subckt-examples: the host has no circuit\n";
        return 1;
    }

    const QList<QPair<QString, std::function<SubCircuitContents(HostCircuit *)>>> examples = {
        {QStringLiteral("voltage_divider"), voltageDivider},
        {QStringLiteral("rc_lowpass"), rcLowPass},
        {QStringLiteral("nested_rc_filter"), nestedRcFilter}};
    int failures = 0;
    for (const auto &example : examples) {
        circuit->clear();
        const SubCircuitContents contents = example.second(circuit);
        CSubCircuitWriter writer(circuit, output);
        if (!contents.symbol.nodes.isEmpty()
            && writer.writeSubCircuit(example.first, contents) == CSubCircuitWriter::Result::Written) {
            err << writer.filePath(example.first) << '\n';
            // Later examples may nest this one: it becomes an element type of
            // this program's own library.
            const QString entry = QDir(CSubCircuitComponent::subCircuitsDirectory())
                                      .absoluteFilePath(QFileInfo(writer.filePath(example.first)).fileName());
            if (QFileInfo(entry) != QFileInfo(writer.filePath(example.first))) {
                QFile::remove(entry);
                QFile::copy(writer.filePath(example.first), entry);
            }
            CSubCircuitComponent::instance()->registerSubCircuitFile(entry);
        } else {
            err << "subckt-examples: could not write " << writer.filePath(example.first) << '\n';
            ++failures;
        }
    }
    circuit->clear();
    factory.stopComponents();
    return failures == 0 ? 0 : 1;
}
