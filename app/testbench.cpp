/*
 * Builds a test bench around one library entry. read() takes the entry's terminals, symbol size,
 * whether any level holds capacitors or inductors, and its output variables, and sets each
 * terminal's starting role and source. The caller then adjusts roles, sources, loads and the
 * analysis through the setters. problem() tells whether these settings make a bench, and project()
 * writes the plan as a project document: the entry, a ground, a voltage source per input, and an
 * optional load resistor and a probe per output. plan() is rebuilt on every call from the current
 * terminals, so captions and indexes follow the latest settings.
 */
#include "testbench.h"

#include "libraryentrycheck.h"

#include <hostspicevalue.h>

#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <ielementdescdict.h>
#include <isubcircuitelementdesc.h>

#include <QDomElement>
#include <QHash>
#include <QPointF>
#include <QSet>

#include <cmath>

namespace {

// The entry's caption in the bench. Output variable names are prefixed with it, and plan reserves
// it before any other caption is given out.
const QString entryCaption = QStringLiteral("X1");

// Null when desc is null or does not offer the sub-circuit interface, e.g. for a plain resistor
// type.
ISubCircuitElementDesc *entryOf(IElementDesc *desc)
{
    void *out = nullptr;
    return desc && desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &out)
        ? static_cast<ISubCircuitElementDesc *>(out)
        : nullptr;
}

// A null element when any level is missing, so loops over it then run zero times.
QDomElement circuitElements(ISubCircuitElementDesc *entry)
{
    return entry->subCircuitDocument()
        .documentElement()
        .firstChildElement(QStringLiteral("CircuitInfo"))
        .firstChildElement(QStringLiteral("Elements"));
}

// Capacitors or inductors in the entry or any entry it holds; each entry
// is looked into once (a recursive one has been refused before).
bool holdsReactive(IElementDescDict *dict, ISubCircuitElementDesc *entry, QSet<ISubCircuitElementDesc *> &seen)
{
    // seen stops the same inner entry from being searched twice when several of its instances sit
    // in one entry.
    if (!entry || seen.contains(entry))
        return false;
    seen.insert(entry);
    const QDomElement elements = circuitElements(entry);
    for (QDomElement e = elements.firstChildElement(QStringLiteral("Element")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Element"))) {
        const QString type = e.attribute(QStringLiteral("ElementType"));
        if (type == QLatin1String("capacitor") || type == QLatin1String("inductor"))
            return true;
        // A type that is no library entry gives a null entry here, which returns false at once.
        if (holdsReactive(dict, entryOf(dict->elementDesc(type)), seen))
            return true;
    }
    return false;
}

bool looksLikeGround(const QString &name)
{
    static const QStringList names = {QStringLiteral("gnd"), QStringLiteral("ground"), QStringLiteral("0"),
                                      QStringLiteral("vss"), QStringLiteral("agnd")};
    // Compared in lower case, so "GND" and "Vss" count as ground names.
    return names.contains(name.toLower());
}

bool looksLikeInput(const QString &name)
{
    static const QStringList names = {QStringLiteral("in"), QStringLiteral("input"), QStringLiteral("vin"),
                                      QStringLiteral("inp")};
    const QString lower = name.toLower();
    if (names.contains(lower))
        return true;
    // in1, in2, ...
    bool number = false;
    // The comma operator runs toInt first and then yields its success flag: "in2" counts as an
    // input, "inner" does not, and a bare "in" is caught by the list above.
    return lower.startsWith(QLatin1String("in")) && lower.size() > 2 && (lower.mid(2).toInt(&number), number);
}

// Keeps only ASCII letters and digits for use in captions and net names, so "out+" becomes "out_"
// and an empty name becomes "_".
QString safe(const QString &name)
{
    QString out;
    for (const QChar c : name)
        out += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// A name not taken yet, told apart in any case: ngspice reads names so.
QString unique(const QString &wanted, QSet<QString> &taken)
{
    // Taken names are stored in lower case, so with "gnd" taken, "GND" becomes "GND_2" and then
    // "GND_3".
    QString name = wanted;
    for (int n = 2; taken.contains(name.toLower()); ++n)
        name = wanted + QLatin1Char('_') + QString::number(n);
    taken.insert(name.toLower());
    return name;
}

// Text that does not parse counts as 0.
double valueOf(const QString &text)
{
    double value = 0;
    HostSpiceValue::parse(text, &value);
    return value;
}

// One element of the bench as the project file holds it.
struct Part
{
    QString type;
    QString caption;
    QPointF position;
    int rotation = 0;
    QList<QStringList> properties;  // group, name, value
    QList<QStringList> connections; // terminal, net
};

// Part 0 is the entry and part 1 the ground, followed by the sources and then each output's
// optional load and its probe. sourceOf and outputs hold indexes into parts.
struct Plan
{
    QList<Part> parts;
    QHash<QString, int> sourceOf; // input terminal -> index of its source
    QList<QStringList> outputs;   // variable name, probe index
    // isOwnFinding compares check findings against these captions.
    QStringList probes;           // captions
};

} // namespace

class TestBenchPrivate
{
public:
    IElementDescDict *dict = nullptr;
    QString typeName;
    QString error;
    QList<TestBench::Terminal> terminals;
    QList<QPointF> positions; // each terminal's on the symbol
    QPointF halfSize;         // of the symbol, in pixels
    bool reactive = false;
    QStringList outputVariables;
    QStringList acOutputVariables;
    HostAnalysis analysis;

    // Entries holding capacitors or inductors get AC sources; all others get DC sources.
    TestBenchSource suitingSource() const
    {
        TestBenchSource source;
        source.kind = reactive ? TestBenchSource::Ac : TestBenchSource::Dc;
        return source;
    }

    void read();
    Plan plan() const;
};

void TestBenchPrivate::read()
{
    IElementDesc *desc = dict ? dict->elementDesc(typeName) : nullptr;
    ISubCircuitElementDesc *entry = entryOf(desc);
    if (!entry) {
        error = QStringLiteral("no library entry of that name");
        return;
    }
    const LibraryEntryCheck::Problem problem = LibraryEntryCheck::check(dict, desc);
    if (!problem.isEmpty()) {
        error = QStringLiteral("%1: %2").arg(problem.kind, problem.reason);
        return;
    }
    const QDomElement root = entry->subCircuitDocument().documentElement();
    const QDomElement dimensions = root.firstChildElement(QStringLiteral("Dimensions"));
    // Width and Height are multiplied by 5, e.g. Width 8 gives a half width of 40 pixels; terminal
    // positions can widen this below.
    halfSize = QPointF(dimensions.attribute(QStringLiteral("Width")).toInt() * 5,
                       dimensions.attribute(QStringLiteral("Height")).toInt() * 5);
    const QDomElement nodes = root.firstChildElement(QStringLiteral("SubCircuitInfo")).firstChildElement(QStringLiteral("Nodes"));
    QSet<QString> names;
    bool typedGround = false;
    for (QDomElement n = nodes.firstChildElement(QStringLiteral("Node")); !n.isNull();
         n = n.nextSiblingElement(QStringLiteral("Node"))) {
        TestBench::Terminal terminal;
        terminal.name = n.attribute(QStringLiteral("ElementNodeName"));
        // Nameless or repeated terminals are skipped before anything is appended, so terminals and
        // positions stay index for index.
        if (terminal.name.isEmpty() || names.contains(terminal.name))
            continue;
        names.insert(terminal.name);
        terminal.type = n.attribute(QStringLiteral("ElementNodeType"));
        // Once any node has type "g", the type alone decides ground for every terminal; with no
        // such node, the name decides.
        typedGround = typedGround || terminal.type == QLatin1String("g");
        const QPointF at(n.attribute(QStringLiteral("X")).toDouble(), n.attribute(QStringLiteral("Y")).toDouble());
        positions.append(qIsFinite(at.x()) && qIsFinite(at.y()) ? at : QPointF());
        // Non-finite coordinates count as the origin, and each terminal can widen the half-size up
        // to 1000 on either axis.
        halfSize.setX(qMax(halfSize.x(), qMin(std::fabs(positions.last().x()), 1000.0)));
        halfSize.setY(qMax(halfSize.y(), qMin(std::fabs(positions.last().y()), 1000.0)));
        terminals.append(terminal);
    }
    if (terminals.isEmpty()) {
        error = QStringLiteral("the entry has no terminals");
        return;
    }
    QSet<ISubCircuitElementDesc *> seen;
    reactive = holdsReactive(dict, entry, seen);
    // Every terminal starts as Ground or Output; Input comes only from setRole or suggestInputs.
    for (TestBench::Terminal &terminal : terminals) {
        terminal.source = suitingSource();
        const bool ground = typedGround ? terminal.type == QLatin1String("g") : looksLikeGround(terminal.name);
        terminal.role = ground ? TestBench::Role::Ground : TestBench::Role::Output;
    }
    void *found = nullptr;
    // Output variables are read only when the entry offers basic parameters. Each key gets the
    // "X1." prefix, so "gain" becomes "X1.gain".
    if (desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &found)) {
        auto *parameters = static_cast<IElementBasicParametersDesc *>(found);
        for (const QString &name : parameters->outputVariables().keys())
            outputVariables << entryCaption + QLatin1Char('.') + name;
        for (const QString &name : parameters->acOutputVariables().keys())
            acOutputVariables << entryCaption + QLatin1Char('.') + name;
    }
}

// Sources in a column left of the entry, ground below it, loads and probes
// right of it; every position on the grid.
Plan TestBenchPrivate::plan() const
{
    Plan plan;
    QSet<QString> captions{entryCaption.toLower()};
    QSet<QString> nets;
    // Rounds to the nearest 10: 134 gives 130 and 135 gives 140, since std::round rounds halves
    // away from zero.
    const auto grid = [](double v) { return std::round(v / 10) * 10; };

    QList<int> inputs, outputs;
    QStringList grounds;
    for (int i = 0; i < terminals.size(); ++i) {
        const TestBench::Role role = terminals.at(i).role;
        if (role == TestBench::Role::Input)
            inputs << i;
        else if (role == TestBench::Role::Output)
            outputs << i;
        else if (role == TestBench::Role::Ground)
            grounds << terminals.at(i).name;
    }
    // Each terminal's net is named after it; ground's after the first ground terminal.
    const QString groundNet = unique(grounds.value(0, QStringLiteral("gnd")), nets);
    QHash<QString, QString> netOf;
    // Open terminals get no net, so the entry's connection list below leaves them unwired.
    for (const TestBench::Terminal &t : terminals) {
        if (t.role == TestBench::Role::Ground)
            netOf.insert(t.name, groundNet);
        else if (t.role != TestBench::Role::Open)
            netOf.insert(t.name, unique(t.name, nets));
    }

    Part entry;
    entry.type = typeName;
    entry.caption = entryCaption;
    for (const TestBench::Terminal &t : terminals) {
        if (netOf.contains(t.name))
            entry.connections.append({t.name, netOf.value(t.name)});
    }
    plan.parts.append(entry);

    Part ground;
    ground.type = QStringLiteral("ground");
    ground.caption = unique(QStringLiteral("GND"), captions);
    // Below the symbol: a half height of 40 puts the ground at y 160.
    ground.position = QPointF(0, grid(halfSize.y() + 120));
    ground.connections.append({QStringLiteral("gnd"), groundNet});
    plan.parts.append(ground);

    // For a half width of 40 the column sits at x -170, and each further source is 100 further
    // left. Three inputs get y -80, 0 and 80, centred on the entry.
    const double left = grid(-halfSize.x() - 130);
    for (int i = 0; i < inputs.size(); ++i) {
        const TestBench::Terminal &t = terminals.at(inputs.at(i));
        Part source;
        source.type = QStringLiteral("voltage_source");
        source.caption = unique(QStringLiteral("V") + safe(t.name), captions);
        source.position = QPointF(left - 100 * i, grid(80 * i - 40 * (inputs.size() - 1)));
        source.properties.append({QStringLiteral("rparams"), QStringLiteral("DC"), t.source.dcValue()});
        source.properties.append({QStringLiteral("rparams"), QStringLiteral("AC"), t.source.acMagnitude()});
        source.properties.append({QStringLiteral("sparams"), QStringLiteral("Waveform"), t.source.waveform()});
        source.connections.append({QStringLiteral("p"), netOf.value(t.name)});
        source.connections.append({QStringLiteral("n"), groundNet});
        // Records the index the source gets once appended, which is the size before the append.
        plan.sourceOf.insert(t.name, int(plan.parts.size()));
        plan.parts.append(source);
    }

    const double right = grid(halfSize.x() + 90);
    for (int i = 0; i < outputs.size(); ++i) {
        const TestBench::Terminal &t = terminals.at(outputs.at(i));
        // Rows 100 apart and centred, so two outputs get y -50 and 50.
        const double y = grid(100 * i - 50 * (outputs.size() - 1));
        // A load is placed only when text is given, and problem() has already refused any text
        // that is no resistance above 0.
        if (!t.load.trimmed().isEmpty()) {
            Part load;
            load.type = QStringLiteral("resistor");
            load.caption = unique(QStringLiteral("RL") + safe(t.name), captions);
            // Turned by 90 and set 40 below the output's row, to the left of the probe.
            load.position = QPointF(right, y + 40);
            load.rotation = 90;
            load.properties.append({QStringLiteral("rparams"), QStringLiteral("R"), t.load.trimmed()});
            load.connections.append({QStringLiteral("p"), netOf.value(t.name)});
            load.connections.append({QStringLiteral("n"), groundNet});
            plan.parts.append(load);
        }
        // An ideal probe: it draws no current, so the output is as loaded
        // as the user said and no more.
        Part probe;
        probe.type = QStringLiteral("voltage_probe");
        probe.caption = unique(QStringLiteral("P") + safe(t.name), captions);
        probe.position = QPointF(right + 100, y);
        probe.connections.append({QStringLiteral("in"), netOf.value(t.name)});
        probe.connections.append({QStringLiteral("ref"), groundNet});
        // The probe's out terminal gets a net of its own, e.g. "probe_out", kept apart from every
        // other net name.
        probe.connections.append({QStringLiteral("out"), unique(QStringLiteral("probe_") + safe(t.name), nets)});
        // The variable is named after the terminal, e.g. "V(out)", and points at the index the
        // probe is about to take.
        plan.outputs.append({QStringLiteral("V(%1)").arg(t.name), QString::number(plan.parts.size())});
        plan.probes.append(probe.caption);
        plan.parts.append(probe);
    }
    return plan;
}

TestBench::TestBench(IElementDescDict *dict, const QString &typeName)
    : d(new TestBenchPrivate)
{
    d->dict = dict;
    d->typeName = typeName;
    d->read();
    // Set after read because the default depends on reactive.
    d->analysis = defaultAnalysis();
}

TestBench::~TestBench()
{
    delete d;
}

QString TestBench::typeName() const
{
    return d->typeName;
}

QString TestBench::error() const
{
    return d->error;
}

QList<TestBench::Terminal> TestBench::terminals() const
{
    return d->terminals;
}

int TestBench::terminalIndex(const QString &name) const
{
    for (int i = 0; i < d->terminals.size(); ++i) {
        if (d->terminals.at(i).name == name)
            return i;
    }
    return -1;
}

QStringList TestBench::outputVariables() const
{
    return d->outputVariables;
}

QStringList TestBench::acOutputVariables() const
{
    return d->acOutputVariables;
}

bool TestBench::isReactive() const
{
    return d->reactive;
}

HostAnalysis TestBench::defaultAnalysis() const
{
    return d->reactive ? HostAnalysis::ac(QStringLiteral("dec"), QStringLiteral("20"), QStringLiteral("1"), QStringLiteral("1meg"))
                       : HostAnalysis::operatingPoint();
}

// An index out of range is ignored here and in the setters below.
void TestBench::setRole(int terminal, Role role)
{
    if (terminal >= 0 && terminal < d->terminals.size())
        d->terminals[terminal].role = role;
}

void TestBench::setSource(int terminal, const TestBenchSource &source)
{
    if (terminal >= 0 && terminal < d->terminals.size())
        d->terminals[terminal].source = source;
}

void TestBench::setLoad(int terminal, const QString &ohms)
{
    if (terminal >= 0 && terminal < d->terminals.size())
        d->terminals[terminal].load = ohms;
}

void TestBench::suggestInputs()
{
    for (Terminal &terminal : d->terminals) {
        // Only Output terminals with an input-like name change, and each gets a fresh suiting
        // source; Ground and Open terminals keep their role, and a second call changes nothing
        // more.
        if (terminal.role == Role::Output && looksLikeInput(terminal.name)) {
            terminal.role = Role::Input;
            terminal.source = d->suitingSource();
        }
    }
}

void TestBench::setAnalysis(const HostAnalysis &analysis)
{
    d->analysis = analysis;
}

HostAnalysis TestBench::analysis() const
{
    return d->analysis;
}

// Returns the first problem only, in this order: the read error, each terminal's load and source,
// the ground, the sweep source, and then the analysis' own check.
QString TestBench::problem() const
{
    if (!d->error.isEmpty())
        return d->error;
    bool grounded = false;
    for (const Terminal &t : std::as_const(d->terminals)) {
        grounded = grounded || t.role == Role::Ground;
        double ohms = 0;
        // An empty load means none, while "0", "-5" or text that does not parse is refused.
        if (t.role == Role::Output && !t.load.trimmed().isEmpty()
            && (!HostSpiceValue::parse(t.load.trimmed(), &ohms) || !(ohms > 0)))
            return QStringLiteral("the load on %1, \"%2\", is no resistance above 0").arg(t.name, t.load.trimmed());
        QString error;
        TestBenchSource checked;
        if (t.role == Role::Input && !TestBenchSource::parse(t.source.text(), &checked, &error))
            return QStringLiteral("input %1: %2").arg(t.name, error);
    }
    // Sources and loads need a reference, and an entry's ground left open
    // would float whatever it holds.
    if (!grounded)
        return QStringLiteral("no ground: no terminal is marked ground");
    if (d->analysis.kind == HostAnalysis::DcSweep) {
        // While being set, a DC sweep names its source by terminal; projectAnalysis swaps that
        // name for the source's caption.
        const int swept = terminalIndex(d->analysis.source);
        if (swept < 0 || d->terminals.at(swept).role != Role::Input)
            return QStringLiteral("the DC sweep's source \"%1\" is no input terminal").arg(d->analysis.source);
    }
    return d->analysis.check();
}

QStringList TestBench::warnings() const
{
    QStringList lines;
    // Only an AC analysis warns, and only when no input has a non-zero AC magnitude.
    if (d->analysis.kind != HostAnalysis::Ac)
        return lines;
    for (const Terminal &t : std::as_const(d->terminals)) {
        if (t.role == Role::Input && valueOf(t.source.acMagnitude()) != 0)
            return lines;
    }
    lines << QStringLiteral("no input has an AC magnitude (ac:MAGNITUDE): every AC result is 0");
    return lines;
}

QDomDocument TestBench::project() const
{
    // Returns an empty document whenever problem() reports something.
    if (!problem().isEmpty())
        return {};
    const Plan plan = d->plan();
    QDomDocument doc(QStringLiteral("VelmarProject"));
    QDomElement root = doc.createElement(QStringLiteral("VelmarProject"));
    root.setAttribute(QStringLiteral("Version"), QStringLiteral("1"));
    doc.appendChild(root);
    QDomElement elements = root.appendChild(doc.createElement(QStringLiteral("Elements"))).toElement();
    // Connections are grouped by net, and netOrder keeps the order in which nets first appear, so
    // Nodes come out in plan order rather than hash order.
    QHash<QString, QList<QStringList>> terminalsOfNet; // net -> element index, terminal
    QStringList netOrder;
    for (int i = 0; i < plan.parts.size(); ++i) {
        const Part &part = plan.parts.at(i);
        QDomElement e = elements.appendChild(doc.createElement(QStringLiteral("Element"))).toElement();
        e.setAttribute(QStringLiteral("Type"), part.type);
        e.setAttribute(QStringLiteral("Caption"), part.caption);
        e.setAttribute(QStringLiteral("Model"), QString());
        // The element's place in Elements is its index i, and the Terminal and OutputVariable
        // elements refer to it by that number.
        e.setAttribute(QStringLiteral("X"), part.position.x());
        e.setAttribute(QStringLiteral("Y"), part.position.y());
        if (part.rotation != 0) {
            QDomElement p = e.appendChild(doc.createElement(QStringLiteral("Property"))).toElement();
            p.setAttribute(QStringLiteral("Name"), QStringLiteral("Rotation"));
            p.setAttribute(QStringLiteral("Value"), part.rotation);
        }
        for (const QStringList &property : part.properties) {
            QDomElement p = e.appendChild(doc.createElement(QStringLiteral("EditableProperty"))).toElement();
            p.setAttribute(QStringLiteral("Group"), property.at(0));
            p.setAttribute(QStringLiteral("Name"), property.at(1));
            p.setAttribute(QStringLiteral("Value"), property.at(2));
        }
        for (const QStringList &connection : part.connections) {
            if (!terminalsOfNet.contains(connection.at(1)))
                netOrder << connection.at(1);
            terminalsOfNet[connection.at(1)].append({QString::number(i), connection.at(0)});
        }
    }
    QDomElement nodes = root.appendChild(doc.createElement(QStringLiteral("Nodes"))).toElement();
    for (const QString &net : std::as_const(netOrder)) {
        QDomElement n = nodes.appendChild(doc.createElement(QStringLiteral("Node"))).toElement();
        n.setAttribute(QStringLiteral("Name"), net);
        for (const QStringList &terminal : terminalsOfNet.value(net)) {
            QDomElement t = n.appendChild(doc.createElement(QStringLiteral("Terminal"))).toElement();
            t.setAttribute(QStringLiteral("Element"), terminal.at(0));
            t.setAttribute(QStringLiteral("Name"), terminal.at(1));
        }
    }
    root.appendChild(doc.createElement(QStringLiteral("GlobalVariables")));
    QDomElement outputs = root.appendChild(doc.createElement(QStringLiteral("OutputVariables"))).toElement();
    for (const QStringList &output : plan.outputs) {
        QDomElement o = outputs.appendChild(doc.createElement(QStringLiteral("OutputVariable"))).toElement();
        o.setAttribute(QStringLiteral("Name"), output.at(0));
        o.setAttribute(QStringLiteral("Element"), output.at(1));
        o.setAttribute(QStringLiteral("Variable"), QStringLiteral("v"));
        o.setAttribute(QStringLiteral("AC"), 0);
    }
    return doc;
}

HostAnalysis TestBench::projectAnalysis() const
{
    HostAnalysis analysis = d->analysis;
    // For a DC sweep, the terminal name becomes the caption of its source, e.g. "in" becomes
    // "Vin".
    if (analysis.kind == HostAnalysis::DcSweep)
        analysis.source = sourceCaption(analysis.source);
    return analysis;
}

QString TestBench::sourceCaption(const QString &terminal) const
{
    const int index = sourceIndex(terminal);
    // An empty caption when the terminal is not an input, so it has no source.
    return index < 0 ? QString() : d->plan().parts.at(index).caption;
}

int TestBench::sourceIndex(const QString &terminal) const
{
    return d->plan().sourceOf.value(terminal, -1);
}

bool TestBench::isOwnFinding(const QString &findingText) const
{
    // Findings that start with a probe's caption and "terminal out" concern the net each probe's
    // out terminal alone sits on; this lets a caller tell them apart from findings about the
    // entry.
    for (const QString &probe : d->plan().probes) {
        if (findingText.startsWith(QStringLiteral("%1: terminal out ").arg(probe)))
            return true;
    }
    return false;
}
