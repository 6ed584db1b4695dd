// Remakes the example library entries: builds each circuit on the reference
// host and writes it with the plugin's writer, as the save wizard would. Each
// entry written becomes an element type at once, so later ones can nest it.
//
// Then it builds the example project that places them (subcircuit_demo.vmproj)
// and writes beside it the value each output variable must take, worked out
// by hand from the circuit (subcircuit_demo.expected).
//
//     subckt-examples [OUTPUT_DIR]     (default: the current directory)

#include "csubcircuitcomponent.h"
#include "csubcircuitwriter.h"
#include "hostcircuit.h"
#include "hostelementplacement.h"
#include "hostnode.h"
#include "hostprojectfile.h"
#include "referencehost.h"

#include "componentfactory.h"
#include "icircuitelement.h"
#include "icircuitelementnode.h"
#include "icircuitsolver.h"
#include "ieditableproperties.h"
#include "iqobjectloadsave.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// Finds the host's solver by its interface id and returns the object behind its circuit as a
// HostCircuit; null when there is no solver or that object is not a HostCircuit, which main
// reports as an error.
HostCircuit *hostCircuit()
{
    auto *solver = static_cast<ICircuitSolver *>(
        CSubCircuitComponent::findHostObject("com.tarnwick.ICircuitSolver/1.0"));
    return solver ? qobject_cast<HostCircuit *>(solver->circuit()->containerObject()) : nullptr;
}

// Sets the first property named name whose group is not "Nodes", so a terminal listed under that
// group with the same name is passed over; if no property matches, nothing is set and nothing is
// reported.
void setParameter(ICircuitElement *element, const QString &name, const QString &value)
{
    auto *properties = static_cast<IEditableProperties *>(
        element->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
    // Scans by index, so with duplicate names outside "Nodes" only the lowest index is changed.
    for (int i = 0; i < properties->propertyCount(); ++i) {
        if (properties->propertyName(i) == name && properties->propertyGroup(i) != QLatin1String("Nodes")) {
            properties->setPropertyValue(i, value);
            return;
        }
    }
}

// One terminal of the symbol: where it sits on the body, which inner terminal it leads to, and its
// outer name; the inner name joins caption and terminal, so a caption R1 with terminal p gives
// "R1_p".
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
    // Fields in the order ExposedParameter declares them; the caption-joined name follows the same
    // rule as symbolNode, with the inner parameter name.
    return {element, type, name, element->caption() + QLatin1Char('_') + parameterName, parameterName, group};
}

ExposedOutputVariable outputVariable(ICircuitElement *element, const QString &variable, const QString &name,
                                     bool ac)
{
    // ac picks the variable's kind, "OutVarAC" for an AC result and "OutVar" otherwise; the inner
    // name again joins caption and variable.
    return {element, name, element->caption() + QLatin1Char('_') + variable,
            QString::fromLatin1(ac ? "OutVarAC" : "OutVar"), variable};
}

// A small line drawing for the symbol body.
QImage drawing(const std::function<void(QPainter &)> &draw)
{
    // A 60 by 40 image filled transparent, so only the strokes show on the symbol; every drawing
    // gets the same antialiased 2-pixel black pen before draw runs.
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
    // Joining top n to bottom p makes their shared net the divider's middle, which the "out"
    // terminal reaches through bottom p.
    circuit->connectTerminals(top->elementNode(QStringLiteral("n")), bottom->elementNode(QStringLiteral("p")));
    setParameter(top, QStringLiteral("R"), QStringLiteral("10k"));
    setParameter(bottom, QStringLiteral("R"), QStringLiteral("4k7"));

    SubCircuitContents contents;
    contents.symbol.size = QSize(6, 4);
    // Three terminals: in on the left, out on the right, gnd below; out and gnd are both taken
    // from the bottom resistor.
    contents.symbol.nodes = {symbolNode(top, QStringLiteral("p"), QStringLiteral("in"), QPointF(-30, 0)),
                             symbolNode(bottom, QStringLiteral("p"), QStringLiteral("out"), QPointF(30, 0)),
                             symbolNode(bottom, QStringLiteral("n"), QStringLiteral("gnd"), QPointF(0, 20))};
    contents.symbol.picture = drawing([](QPainter &p) {
        p.drawPolyline(QPolygonF({{4, 20}, {12, 20}, {15, 14}, {21, 26}, {27, 14}, {30, 20}, {56, 20}}));
        p.drawPolyline(QPolygonF({{30, 20}, {30, 24}, {26, 27}, {34, 31}, {30, 34}, {30, 38}}));
    });
    // Both exposed resistances stay in group 0, each set on its own, unlike the grouped R1 and R2
    // of the nested filter.
    contents.parameters = {parameter(top, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("Rtop"), 0),
                           parameter(bottom, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("Rbottom"), 0)};
    // Vout reads the bottom resistor's "v" and Iin the top resistor's "i", so one transient run
    // gives both the middle voltage and the current through the chain.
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
    // The only example that clears zoomFit on its symbol.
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
    // Three exposed parameters, the third mapping the capacitor's IC, of type "igparams", to the
    // outer name Vinit.
    contents.parameters = {parameter(resistor, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("R"), 0),
                           parameter(capacitor, QStringLiteral("rparams"), QStringLiteral("C"), QStringLiteral("C"), 0),
                           parameter(capacitor, QStringLiteral("igparams"), QStringLiteral("IC"), QStringLiteral("Vinit"), 0)};
    // Vout is a plain result, while Vmag takes the capacitor's "vm" as an AC result through
    // outputVariable's ac flag.
    contents.outputVariables = {outputVariable(capacitor, QStringLiteral("v"), QStringLiteral("Vout"), false),
                                outputVariable(capacitor, QStringLiteral("vm"), QStringLiteral("Vmag"), true)};
    return contents;
}

// Two RC low-pass sections in a row, their middle and output exposed: an
// entry that nests another one.
SubCircuitContents nestedRcFilter(HostCircuit *circuit)
{
    const QString nestedType = QStringLiteral("rc_lowpass.subckt");
    // The type exists only once main has written and registered rc_lowpass, so this example must
    // run after it.
    ICircuitElement *first = circuit->placeElement(nestedType);
    ICircuitElement *second = circuit->placeElement(nestedType);
    // Empty contents have no symbol nodes, so main counts this example as not written.
    if (!first || !second)
        return {};
    const QString in = QStringLiteral("in");
    const QString out = QStringLiteral("out");
    const QString gnd = QStringLiteral("gnd");
    // The first section's out feeds the second's in, and their gnd terminals are joined, so the
    // outer gnd terminal on the first section also grounds the second.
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
    // Vout here is the name the rc_lowpass entry exposes, read from each section: Vmid from the
    // first, the outer Vout from the second.
    contents.outputVariables = {outputVariable(first, QStringLiteral("Vout"), QStringLiteral("Vmid"), false),
                                outputVariable(second, QStringLiteral("Vout"), QStringLiteral("Vout"), false)};
    return contents;
}

// The example project: a pulse from 0 to 1 V at t = 0 drives four
// sub-circuits side by side: the divider, two RC low-passes of one entry with
// different exposed R (so different time constants), and the nested filter
// with its grouped R set once for both sections.
struct Expectation
{
    // Written as the first column of the .expected file.
    QString name;
    // The value a transient run must give at demoStop, in unit; written with nine significant
    // digits.
    double value;
    QString unit;
    // The formula or reasoning, written as the last column.
    QString how;
};

// With the demo's values this gives x = t/RC of 1 for X2 (1k, 100n), 0.5 for X3 (2k) and 2 for X4
// (500).
const double demoStop = 100e-6; // the transient runs to one time constant of X2

// The demo as a person would draw it, so its pictures do not depend on the
// router: the source on the left, the four entries in a row, "in" along a
// line above them and "gnd" along one below, each output on a short wire
// with its label. Corners are worked out from where the terminals are.
void drawDemo(HostCircuit *circuit, ICircuitElement *source, ICircuitElement *ground,
              const QList<ICircuitElement *> &blocks)
{
    // Blocks sit on y 100, the "in" line runs at y 30 and the "gnd" line at y 190, with the ground
    // symbol 20 below it.
    const qreal blockY = 100;
    const qreal inLine = 30;
    const qreal gndLine = 190;
    HostElementPlacement::setPosition(source, QPointF(0, blockY));
    HostElementPlacement::setPosition(ground, QPointF(0, gndLine + 20));
    for (int i = 0; i < blocks.size(); ++i)
        HostElementPlacement::setPosition(blocks.at(i), QPointF(260 + 170 * i, blockY));
    // A terminal's place on the sheet: the element's position plus the terminal's offset, or the
    // element's own position when it has no such terminal.
    const auto at = [](ICircuitElement *element, const QString &terminal) {
        ICircuitElementNode *t = element->elementNode(terminal);
        return HostElementPlacement::position(element) + (t ? t->position() : QPointF());
    };
    // The HostNode of the net a terminal is joined to, or null when the terminal is unconnected or
    // the net is not a HostNode; the nets must already exist, so this runs after demoProject
    // connects them.
    const auto node = [circuit](ICircuitElement *element, const QString &terminal) {
        ICircuitNode *n = circuit->nodeOf(element->elementNode(terminal));
        return n ? qobject_cast<HostNode *>(n->containerObject()) : nullptr;
    };
    // The "in" net starts with the source's p terminal going straight up to the in line.
    QList<QPolygonF> in{QPolygonF{at(source, QStringLiteral("p")), QPointF(0, inLine)}};
    QList<QPolygonF> gnd{QPolygonF{at(source, QStringLiteral("n")), at(ground, QStringLiteral("gnd"))}};
    qreal inEnd = 0;
    qreal gndEnd = 0;
    for (ICircuitElement *block : blocks) {
        const QPointF entry = at(block, QStringLiteral("in"));
        const qreal drop = entry.x() - 20;
        in.append(QPolygonF{QPointF(drop, inLine), QPointF(drop, entry.y()), entry});
        inEnd = drop;
        const QPointF common = at(block, QStringLiteral("gnd"));
        // Each gnd terminal runs straight down to the gnd line; gndEnd keeps the last one's x.
        gnd.append(QPolygonF{common, QPointF(common.x(), gndLine)});
        gndEnd = common.x();
        const QPointF exit = at(block, QStringLiteral("out"));
        // An output net gets a single 40-long wire to the right and its label at the wire's end;
        // setWires is given the whole list, so these are the net's only wires.
        if (HostNode *out = node(block, QStringLiteral("out"))) {
            const QPointF end = exit + QPointF(40, 0);
            out->setWires({QPolygonF{exit, end}});
            out->setLabels({end});
        }
    }
    // The horizontal line is added last, once the loop knows the rightmost drop, spanning x 0 to
    // it.
    in.append(QPolygonF{QPointF(0, inLine), QPointF(inEnd, inLine)});
    gnd.append(QPolygonF{QPointF(0, gndLine), QPointF(gndEnd, gndLine)});
    if (HostNode *n = node(source, QStringLiteral("p"))) {
        n->setWires(in);
        // Only the "in" net gets a label, at x 60 on its line; the gnd net is drawn without one.
        n->setLabels({QPointF(60, inLine)});
    }
    if (HostNode *n = node(source, QStringLiteral("n")))
        n->setWires(gnd);
}

QList<Expectation> demoProject(HostCircuit *circuit)
{
    // The caption is set only when the element was placed; a null element falls through to the
    // check below.
    const auto place = [circuit](const QString &type, const QString &caption) {
        ICircuitElement *element = circuit->placeElement(type);
        if (element)
            circuit->setElementCaption(element, caption);
        return element;
    };
    // Terminals are joined by net name, so every terminal given the same name shares one net.
    const auto connect = [circuit](ICircuitElement *element, const QString &terminal, const QString &node) {
        circuit->connectTerminal(element->elementNode(terminal), node);
    };
    ICircuitElement *source = place(QStringLiteral("voltage_source"), QStringLiteral("V1"));
    ICircuitElement *ground = place(QStringLiteral("ground"), QStringLiteral("GND"));
    ICircuitElement *divider = place(QStringLiteral("voltage_divider.subckt"), QStringLiteral("X1"));
    ICircuitElement *fast = place(QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X2"));
    ICircuitElement *slow = place(QStringLiteral("rc_lowpass.subckt"), QStringLiteral("X3"));
    ICircuitElement *nested = place(QStringLiteral("nested_rc_filter.subckt"), QStringLiteral("X4"));
    // An empty list tells writeDemo the project could not be built.
    if (!source || !ground || !divider || !fast || !slow || !nested)
        return {};
    setParameter(source, QStringLiteral("DC"), QStringLiteral("0"));
    setParameter(source, QStringLiteral("AC"), QStringLiteral("1"));
    // DC 0 and AC 1 leave the source at 0 V apart from the pulse, which rises from 0 to 1 V at t =
    // 0 in 1 ns and stays high far past demoStop.
    setParameter(source, QStringLiteral("Waveform"), QStringLiteral("PULSE(0 1 0 1n 1n 1 2)"));
    connect(source, QStringLiteral("p"), QStringLiteral("in"));
    connect(source, QStringLiteral("n"), QStringLiteral("gnd"));
    connect(ground, QStringLiteral("gnd"), QStringLiteral("gnd"));
    // Each block's out gets its own net name while in and gnd are shared by all four.
    const QList<QPair<ICircuitElement *, QString>> outputs = {
        {divider, QStringLiteral("div")}, {fast, QStringLiteral("lp1")}, {slow, QStringLiteral("lp2")}, {nested, QStringLiteral("nf")}};
    for (const auto &output : outputs) {
        connect(output.first, QStringLiteral("in"), QStringLiteral("in"));
        connect(output.first, QStringLiteral("out"), output.second);
        connect(output.first, QStringLiteral("gnd"), QStringLiteral("gnd"));
    }
    // Drawn before the parameters are set.
    drawDemo(circuit, source, ground, {divider, fast, slow, nested});
    // Two instances of one entry, different exposed values.
    setParameter(fast, QStringLiteral("R"), QStringLiteral("1k"));
    setParameter(slow, QStringLiteral("R"), QStringLiteral("2k"));
    // R1 and R2 of the nested filter are one group: setting R1 sets both.
    setParameter(nested, QStringLiteral("R1"), QStringLiteral("500"));

    const double rTop = 10e3, rBottom = 4.7e3, c = 100e-9;
    const double t = demoStop;
    QList<Expectation> expected;
    // 4.7k / 14.7k gives about 0.3197 V.
    expected.append({QStringLiteral("X1.Vout"), rBottom / (rTop + rBottom), QStringLiteral("V"),
                     QStringLiteral("divider: 1 V * Rbottom / (Rtop + Rbottom) = 4k7 / (10k + 4k7)")});
    // 1 / 14.7k gives about 68.03 microamperes.
    expected.append({QStringLiteral("X1.Iin"), 1.0 / (rTop + rBottom), QStringLiteral("A"),
                     QStringLiteral("divider: 1 V / (Rtop + Rbottom)")});
    // x = 1 gives 1 - e^-1, about 0.6321 V.
    expected.append({QStringLiteral("X2.Vout"), 1 - std::exp(-t / (1e3 * c)), QStringLiteral("V"),
                     QStringLiteral("RC step 1 - exp(-t/RC), R = 1k, C = 100n: t = RC")});
    // x = 0.5 gives 1 - e^-0.5, about 0.3935 V.
    expected.append({QStringLiteral("X3.Vout"), 1 - std::exp(-t / (2e3 * c)), QStringLiteral("V"),
                     QStringLiteral("RC step 1 - exp(-t/RC), R = 2k, C = 100n: t = RC/2")});
    // Two equal RC sections, the second loading the first: with x = t/RC
    // the poles are -a and -b, a = (3 - sqrt 5)/2, b = (3 + sqrt 5)/2, ab = 1.
    const double x = t / (500 * c);
    // With a about 0.382 and b about 2.618, b - a is sqrt 5, about 2.236.
    const double a = (3 - std::sqrt(5.0)) / 2, b = (3 + std::sqrt(5.0)) / 2;
    // At x = 0 the terms cancel to 1 - 1/(ab) = 0; at x = 2 they give about 1 - 0.5454 + 0.0009,
    // about 0.4555 V.
    const double vout = 1 - std::exp(-a * x) / (a * (b - a)) + std::exp(-b * x) / (b * (b - a));
    // At x = 2 this gives about 1 - 0.3371 - 0.0015, about 0.6615 V.
    const double vmid = 1 - (1 - a) * std::exp(-a * x) / (a * (b - a)) + (1 - b) * std::exp(-b * x) / (b * (b - a));
    expected.append({QStringLiteral("X4.Vmid"), vmid, QStringLiteral("V"),
                     QStringLiteral("two RC sections, R1 = R2 = 500 (one group), C = 100n: (1+sRC)/((sRC)^2+3sRC+1) step at t = 2RC")});
    expected.append({QStringLiteral("X4.Vout"), vout, QStringLiteral("V"),
                     QStringLiteral("two RC sections, R1 = R2 = 500 (one group), C = 100n: 1/((sRC)^2+3sRC+1) step at t = 2RC")});
    return expected;
}

bool writeDemo(HostCircuit *circuit, const QString &output, QTextStream &err)
{
    // Clears what the last example built, so the project holds only the demo.
    circuit->clear();
    const QList<Expectation> expected = demoProject(circuit);
    auto *loadSave = static_cast<IQObjectLoadSave *>(
        CSubCircuitComponent::findHostObject("com.tarnwick.IQObjectLoadSave/1.0"));
    const QString project = QDir(output).absoluteFilePath(QStringLiteral("subcircuit_demo.vmproj"));
    // An empty expectation list means demoProject could not place an element, and is reported as a
    // failed write of the project.
    if (expected.isEmpty() || !HostProjectFile::write(circuit, loadSave, project)) {
        err << "subckt-examples: could not write " << project << '\n';
        return false;
    }
    err << project << '\n';
    QFile file(QDir(output).absoluteFilePath(QStringLiteral("subcircuit_demo.expected")));
    // The expectations file is written only after the project itself was written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        err << "subckt-examples: could not write " << file.fileName() << '\n';
        return false;
    }
    QTextStream out(&file);
    out << "# Output variables of subcircuit_demo.vmproj at t = " << demoStop
        << " s of a transient run, worked out from the circuit.\n"
        << "# name\tvalue\tunit\thow it is found\n";
    for (const Expectation &e : expected)
        out << e.name << '\t' << QString::number(e.value, 'g', 9) << '\t' << e.unit << '\t' << e.how << '\n';
    out.flush();
    err << file.fileName() << '\n';
    // Success rests on the stream's status after the flush.
    return out.status() == QTextStream::Ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // Uses the offscreen platform unless one is set, so pictures can be drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream err(stderr);
    // The output directory is made absolute, so later paths do not depend on the working
    // directory.
    const QString output = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();

    // The reference host's components are registered before the plugin loads.
    ReferenceHost::registerComponents();
    auto &factory = Dorn::ComponentFactory::instance();
    QString error;
    if (!factory.loadPlugin(QStringLiteral(SUBCIRCUIT_PLUGIN), &error)) {
        err << "subckt-examples: " << error << '\n';
        return 1;
    }
    // The circuit is looked up only once components have started.
    factory.startComponents();
    HostCircuit *circuit = hostCircuit();
    if (!circuit) {
        err << "subckt-examples: the host has no circuit\n";
        return 1;
    }

    // Order matters: nested_rc_filter places rc_lowpass, so it must come after it.
    const QList<QPair<QString, std::function<SubCircuitContents(HostCircuit *)>>> examples = {
        {QStringLiteral("voltage_divider"), voltageDivider},
        {QStringLiteral("rc_lowpass"), rcLowPass},
        {QStringLiteral("nested_rc_filter"), nestedRcFilter}};
    int failures = 0;
    for (const auto &example : examples) {
        // Each example is built in an emptied circuit.
        circuit->clear();
        const SubCircuitContents contents = example.second(circuit);
        CSubCircuitWriter writer(circuit, output);
        // Contents with no symbol nodes count as failed, as does any writer result other than
        // Written.
        if (!contents.symbol.nodes.isEmpty()
            && writer.writeSubCircuit(example.first, contents) == CSubCircuitWriter::Result::Written) {
            err << writer.filePath(example.first) << '\n';
            // Later examples may nest this one: it becomes an element type of
            // this program's own library.
            const QString entry = QDir(CSubCircuitComponent::subCircuitsDirectory())
                                      .absoluteFilePath(QFileInfo(writer.filePath(example.first)).fileName());
            // Copies only when the written file is not already the library file.
            if (QFileInfo(entry) != QFileInfo(writer.filePath(example.first))) {
                // QFile::copy does not overwrite an existing file, so the old entry is removed
                // first.
                QFile::remove(entry);
                QFile::copy(writer.filePath(example.first), entry);
            }
            // Registering makes the entry a type the next example can place.
            CSubCircuitComponent::instance()->registerSubCircuitFile(entry);
        } else {
            err << "subckt-examples: could not write " << writer.filePath(example.first) << '\n';
            ++failures;
        }
    }
    // The demo needs every entry, so it is written only when all examples were.
    if (failures == 0 && !writeDemo(circuit, output, err))
        ++failures;
    circuit->clear();
    factory.stopComponents();
    // Exit code 1 if any example or the demo failed.
    return failures == 0 ? 0 : 1;
}
