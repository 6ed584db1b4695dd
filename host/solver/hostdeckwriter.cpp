#include "hostdeckwriter.h"

#include "hostanalysis.h"
#include "hostentryfile.h"
#include "hostentryfilecache.h"
#include "hostcircuit.h"
#include "hostoutputvariable.h"
#include "hostspicevalue.h"
#include "hostvaluecheck.h"
#include "hostvectorexpression.h"

#include <icircuitblockoutputvariablespartwriter.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <icircuitoutputvariable.h>
#include <ieditableproperties.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <isubcircuitelementdesc.h>

#include <QDomElement>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

const QString nodesGroup = QStringLiteral("Nodes");
constexpr int subCircuitKind = 5;
// Sub-circuits nest; a deeper chain than this is a cycle.
constexpr int maxDepth = 32;

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<IEditableProperties *>(
               object->qt_metacast("com.tarnwick.IEditableProperties/1.0"))
                  : nullptr;
}

ICircuit *innerCircuitOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
}

ICircuitBlockOutputVariablesPartWriter *outputWriterOf(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    return object ? static_cast<ICircuitBlockOutputVariablesPartWriter *>(
               object->qt_metacast("com.tarnwick.ICircuitBlockOutputVariablesPartWriter/1.0"))
                  : nullptr;
}

QString propertyText(ICircuitElement *element, bool nodes, const QString &name)
{
    IEditableProperties *props = propertiesOf(element);
    if (!props)
        return {};
    for (int i = 0; i < props->propertyCount(); ++i) {
        if ((props->propertyGroup(i) == nodesGroup) == nodes && props->propertyName(i) == name)
            return props->propertyValueString(i);
    }
    return {};
}

QString elementInfoText(ICircuitElement *element, const QString &key)
{
    IElementDesc *desc = element->elementDesc();
    return desc ? desc->elementInfo().value(key).toString() : QString();
}

// Letters, digits and "_" only: ngspice takes "$" for a variable and stops
// names at "," "(" "=" and blanks.
QString safeName(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text)
        result += (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'))) ? c : QLatin1Char('_');
    return result;
}

// text with each match of pattern replaced by what replace makes of it.
QString substitute(const QString &text, const QRegularExpression &pattern,
                   const std::function<QString(const QRegularExpressionMatch &)> &replace)
{
    QString result;
    qsizetype last = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        result += replace(m);
        last = m.capturedEnd();
    }
    return result + text.mid(last);
}

// text with each field in braces that fill fills ("{caption}",
// "{node:p}") replaced by what it makes of the field's text; braces round
// anything else stay. A field ends at the first "}" after its "{".
// Scanned by hand: a deck has a line per element, and a regular
// expression per line was a tenth of writing it.
QString fillFields(const QString &text, const std::function<bool(QStringView field, QString *out)> &fill)
{
    QString result;
    result.reserve(text.size() + 32);
    qsizetype last = 0;
    QString filled;
    for (qsizetype open = text.indexOf(QLatin1Char('{')); open >= 0; open = text.indexOf(QLatin1Char('{'), open + 1)) {
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0)
            break;
        filled.clear();
        if (!fill(QStringView(text).mid(open + 1, close - open - 1), &filled))
            continue;
        result += QStringView(text).mid(last, open - last);
        result += filled;
        last = close + 1;
        open = close;
    }
    result += QStringView(text).mid(last);
    return result;
}

bool breaksLine(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool breaksLine(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return breaksLine(c); });
}

// Names the user typed, in a comment: whatever would end the line there
// becomes a blank, so the rest cannot reach the solver as lines of its own.
QString commentText(QString text)
{
    for (QChar &c : text) {
        if (breaksLine(c))
            c = QLatin1Char(' ');
    }
    return text;
}

ISubCircuitElementDesc *entryOf(ICircuitElement *element)
{
    return HostEntryFile::entryOf(element);
}

int uniqueIdOf(ICircuitElement *element)
{
    return HostEntryFile::elementId(element);
}

bool hasProperty(ICircuitElement *element, const QString &group, const QString &name)
{
    IEditableProperties *props = propertiesOf(element);
    for (int i = 0; props && i < props->propertyCount(); ++i) {
        if (props->propertyGroup(i) == group && props->propertyName(i) == name)
            return true;
    }
    return false;
}

QList<QDomElement> childElements(const QDomElement &parent, const QString &tag)
{
    QList<QDomElement> result;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        result.append(e);
    return result;
}

int idAttribute(const QDomElement &e)
{
    bool ok = false;
    const int id = e.attribute(QStringLiteral("ElementID")).toInt(&ok);
    return ok ? id : -1;
}

bool isGroundTerminal(ICircuitElement *element, const QString &terminal)
{
    ICircuitElementNode *t = element->elementNode(terminal);
    return t && t->nodeDescription() == QLatin1String("g");
}

// What a placed sub-circuit's entry file calls what is inside it: names the
// host drew from its pool when the element was made (captions, net names)
// are new each time it is made again (undo, redo, a project reopened or
// brought back), so the deck names nothing after them.
struct SavedNames
{
    // Each internal element by the caption its entry's file saved, made
    // unique among them; "e" and its ID when the file has none for it.
    QHash<ICircuitElement *, QString> label;
    // "ID\nterminal" -> the local name of the net it is on: the symbol
    // terminal bound to it, else the net's name in the file.
    QHash<QString, QString> net;
    // The same by the net's name in the file alone, whatever terminal is
    // bound to it: a net whose terminal is open outside is the entry's own,
    // named alike by every version of the file that keeps the net.
    QHash<QString, QString> inside;

    static QString key(int id, const QString &terminal) { return QString::number(id) + QLatin1Char('\n') + terminal; }

    QString labelOf(ICircuitElement *element) const
    {
        const auto it = label.constFind(element);
        return it != label.constEnd() ? it.value() : element->caption();
    }
};

// Holders alike (the same version of one file, the same shape: see
// HostEntryFile::shapeOf) get the same names: the first one's are kept,
// each element's label by its place among them.
struct SavedNamesMemo
{
    struct Names
    {
        QStringList labels;
        QHash<QString, QString> net, inside;
    };
    QHash<QPair<const void *, QString>, Names> byShape;
};

// A cache (the deck writer's, for one write) reads each version of a
// file once: a hierarchy has thousands of holders of a few entries.
SavedNames savedNamesOf(ICircuitElement *holder, HostEntryFileCache *cache = nullptr, SavedNamesMemo *memo = nullptr)
{
    SavedNames names;
    ICircuit *inner = innerCircuitOf(holder);
    if (!inner)
        return names;
    HostEntryFileCache once;
    if (!cache)
        cache = &once;
    // Elements an undone update brought back are named as their version
    // of the file named them.
    const QDomDocument doc = HostEntryFile::builtFrom(holder);
    const HostEntryFileCache::Version &file = cache->version(HostEntryFile::entryOf(holder), doc);
    // What the names below depend on besides the file.
    const QString shape = memo ? HostEntryFile::shapeOf(holder) : QString();
    if (memo) {
        const auto known = memo->byShape.constFind({&file, shape});
        if (known != memo->byShape.constEnd() && known->labels.size() == inner->elementCount()) {
            for (int i = 0; i < inner->elementCount(); ++i)
                names.label.insert(inner->element(i), known->labels.at(i));
            names.net = known->net;
            names.inside = known->inside;
            return names;
        }
    }
    QStringList labels;
    QHash<int, ICircuitElement *> byId;
    QSet<QString> taken;
    for (int i = 0; i < inner->elementCount(); ++i) {
        ICircuitElement *element = inner->element(i);
        const int id = HostEntryFile::elementId(element);
        if (id >= 0 && !byId.contains(id))
            byId.insert(id, element);
        QString label = id >= 0 ? file.lastCaption.value(id) : QString();
        if (label.isEmpty())
            label = id >= 0 ? QStringLiteral("e%1").arg(id) : element->caption();
        QString candidate = label;
        for (int n = 2; taken.contains(safeName(candidate).toLower()); ++n)
            candidate = label + QLatin1Char('_') + QString::number(n);
        taken.insert(safeName(candidate).toLower());
        names.label.insert(element, candidate);
        labels.append(candidate);
    }
    for (const HostEntryFileCache::NetTerminal &en : file.netTerminals) {
        const QString terminal = HostEntryFile::terminalName(byId.value(en.id), en.terminal, cache);
        if (!terminal.isEmpty() && !names.net.contains(SavedNames::key(en.id, terminal))) {
            names.net.insert(SavedNames::key(en.id, terminal), en.net);
            names.inside.insert(SavedNames::key(en.id, terminal), en.net);
        }
    }
    for (const HostEntryFile::Terminal &t : HostEntryFile::terminals(holder, doc, cache)) {
        if (t.elementId >= 0)
            names.net.insert(SavedNames::key(t.elementId, t.internalTerminal), t.name);
    }
    if (memo)
        memo->byShape.insert({&file, shape}, {labels, names.net, names.inside});
    return names;
}

// Names the flattened deck gives inside one placed sub-circuit: its path of
// holders ("X1.X2") and the nets of its own, by the names the host gave
// them, each with its local name. Nets carried in from outside belong to a
// scope further out, or to the circuit.
struct Scope
{
    int parent = -1;
    QString prefix;
    QHash<QString, QString> own; // host name -> local name
    QSet<QString> carried;       // the holder's terminals' nets, open ones too
    // Held while the holder's elements are collected, then read again only
    // if an open terminal inside needs it: a hierarchy has thousands of
    // scopes, and two hashes each held for the whole write were a third of
    // its peak memory.
    ICircuitElement *holder = nullptr;
    SavedNames saved;
    bool savedHeld = true;
};

// A 0 V source put between a terminal and its node: it measures the
// terminal's current in every analysis.
struct Ammeter
{
    QString source;
    QString outerNode;
    QString innerNode; // the terminal's own node now
};

struct DeckElement
{
    ICircuitElement *element = nullptr;
    QString lineTemplate;
    QString base;                     // stands for {caption}
    QString name;                     // the deck name: the template's letter and base
    QString path;                     // from the circuit down, "X1/R1": captions, then what the entries' files call them
    int scope = -1;                   // inside a placed sub-circuit (flat form): its Scope
    QMap<QString, Ammeter> ammeters; // by terminal
    // Inside a definition: the local node of each terminal, and the text of
    // each parameter given by the definition ("{p_R}").
    QHash<QString, QString> nodeFor;
    QHash<QString, QString> paramFor;
};

// An X line: one placed sub-circuit.
struct Instance
{
    ICircuitElement *element = nullptr;
    QString name;
    int definition = -1;
    QStringList nodes;              // one per port of its definition
    QHash<QString, QString> given; // exposed property -> text its parent's definition gives it
};

// One value of an exposed parameter as a placed sub-circuit has it: passed
// to its definition as a parameter (a number, "{global}", "{p_x}"), or, for
// text no parameter can carry (a waveform, a model family), written into
// the definition itself.
struct ExposedValue
{
    QString property;
    QString text;
    bool passed = false;
};

// One .subckt definition: an entry with the values written into it.
struct Definition
{
    QString key;
    QString name;
    QString type;
    int parent = -1;
    QStringList ports;         // the .subckt line's nodes
    QStringList portTerminals; // the exposed terminal each stands for
    QList<QPair<QString, QString>> params;   // name, default
    QHash<QString, QString> paramOfProperty; // exposed property -> param
    QList<DeckElement> elements;
    QHash<int, int> elementById;
    QList<Instance> instances;
    QHash<int, int> instanceById;
    QList<int> children;
    QHash<QString, int> childByKey;
    QSet<QString> groundTerminals;               // exposed terminals on ground inside
    QHash<int, QHash<QString, QString>> nodeById; // element ID -> terminal -> local node
    QHash<QString, int> portOf;                   // local node -> port
    QStringList joins;                            // 0 V sources joining a port to another
    QSet<QString> taken;                          // local names, lower case
};

// Where an element inside a placed sub-circuit ended up: its definition and
// the expanded names of its nodes, as ngspice names them ("x1.x2.n").
struct Place
{
    int definition = -1;
    int element = -1;
    QString prefix; // "x1.x2"
    QString path;   // captions, "X1/X2$4/R1$3"
    QHash<QString, QString> nodes;
};

} // namespace

class HostDeckWriterPrivate
{
public:
    HostCircuit *circuit = nullptr;
    const HostAnalysis *analysis = nullptr;
    QSet<QString> groundNodes;
    QList<DeckElement> elements;
    QHash<QString, int> byCaption;        // caption -> index in elements
    QHash<QString, QString> nodeNames;    // host node, or scope and host node -> deck node
    QList<Scope> scopes;                  // placed sub-circuits, flat form
    QSet<QString> takenScopes;
    QHash<QString, QString> netNodes;     // host node -> deck node, for netNode()
    QSet<QString> takenNodes, takenNames; // lower case: ngspice ignores case
    QStringList globals;                  // global variables a value may name
    QStringList comments;                 // elements that write no line
    QStringList problems, notes;
    qsizetype circuitProblemCount = 0; // the first problems, the circuit's own
    bool written = false;
    QList<HostDeckVector> vectors;
    QSet<QString> vectorNames; // lower case
    QSet<QString> shownNames;  // as shown: nets whose names differ in case each have theirs
    QString scaleUnit;
    HostDeckWriter::Form form = HostDeckWriter::Form::Flat;
    bool terminalVoltages = false;
    bool netVoltages = false;
    QStringList saves; // device vectors ngspice keeps only when asked ("@rx1.r1[i]")
    void addNetVectors(bool currents);
    void addInsideVectors(ICircuitElement *holder, const QString &path, QSet<QString> &listed, bool currents, int depth);
    QString deviceOf(ICircuitElement *element) const;
    QString netNodeOf(const QString &hostNodeName) const;
    QList<HostDeckTerminal> terminals;

    // The hierarchical form.
    QList<Definition> definitions;
    QList<int> topDefinitions;
    QHash<QString, int> topByKey;
    QSet<QString> takenDefinitions;
    QList<Instance> topInstances;
    QHash<ICircuitElement *, Place> places;       // elements inside placed sub-circuits
    QHash<ICircuitElement *, QString> prefixes;  // placed sub-circuits -> "x1.x2"
    HostEntryFileCache entryFiles;               // for this write
    SavedNamesMemo savedMemo;

    void reset();
    QHash<QString, QString> joined; // host node -> a node it is joined to through an entry
    QString joinedNode(QString hostNode) const;
    void collectJoins(ICircuit *c, int depth);
    void collectGround(ICircuit *c, int depth);
    // Terminals on each net of each circuit, by the net's joined name.
    QHash<QPair<const ICircuit *, QString>, int> references;
    void collectReferences(ICircuit *c, int depth);
    bool isOpenOutside(ICircuitElement *holder, const ICircuit *outside, const QString &node, int parent) const;
    void collectElements(ICircuit *c, int depth, const QString &path = QString(), ICircuitElement *holder = nullptr,
                         int scope = -1);
    int addScope(ICircuitElement *holder, const ICircuit *outside, int parent, const QString &label);
    QString openNode(const DeckElement &e, const QString &terminal);
    QString unique(QSet<QString> &taken, const QString &prefix, const QString &base) const;
    QString deckNode(const QString &hostNode, int scope = -1);
    QString terminalNode(const DeckElement &e, const QString &terminal);
    QString parameterText(const DeckElement &e, const QString &name);
    QString line(const DeckElement &e);
    QString expression(DeckElement &e, const QString &solver);
    void addVector(const QString &name, ICircuitElement *element, const QString &variable, bool ac);
    void collectVectors();
    void collectTerminals();
    void writeCircuit(QTextStream &stream);

    QList<ExposedValue> exposedValues(ICircuitElement *s, const QHash<QString, QString> &given) const;
    QString passedText(const QString &value) const;
    int definitionOf(ICircuitElement *s, const QHash<QString, QString> &given, int parent, int depth);
    QString instanceLine(const Instance &x);
    DeckElement deckElement(ICircuitElement *element, const QString &lineTemplate, QSet<QString> &taken,
                            const QString &name) const;
    void writeGlobals(QTextStream &stream);
    void place(ICircuitElement *s, int definition, const QString &prefix, const QString &path, const QStringList &portNodes,
               int depth);
    void addHierarchicalVector(const QString &name, ICircuitElement *element, const QString &variable);
    void pushVector(const QString &name, const QString &unit, const QString &expression);
    void leaveToResults(bool complexPlot);
    void nameLets();
    void writeDefinition(QTextStream &stream, int index);
    void writeHierarchical(QTextStream &stream);
};

void HostDeckWriterPrivate::reset()
{
    groundNodes.clear();
    elements.clear();
    byCaption.clear();
    nodeNames.clear();
    scopes.clear();
    takenScopes.clear();
    netNodes.clear();
    takenNodes.clear();
    takenNames.clear();
    globals.clear();
    comments.clear();
    problems.clear();
    notes.clear();
    vectors.clear();
    vectorNames.clear();
    shownNames.clear();
    scaleUnit.clear();
    saves.clear();
    terminals.clear();
    joined.clear();
    references.clear();
    definitions.clear();
    topDefinitions.clear();
    topByKey.clear();
    takenDefinitions.clear();
    topInstances.clear();
    places.clear();
    prefixes.clear();
    entryFiles.clear();
    savedMemo.byShape.clear();
    takenNodes.insert(QStringLiteral("0"));
    // ngspice takes a node named "gnd" for ground: a net of that name that
    // no ground terminal joins is named otherwise.
    takenNodes.insert(QStringLiteral("gnd"));
    // Nor may a net take the name of a sweep's vector: a node named "time"
    // or "frequency" is lost beside it in the raw file.
    takenNodes.insert(QStringLiteral("time"));
    takenNodes.insert(QStringLiteral("frequency"));
}

// Two terminals of an entry bound to one net inside it join the nets drawn
// to them, though each carries its own name down: the names are made one.
void HostDeckWriterPrivate::collectJoins(ICircuit *c, int depth)
{
    for (int i = 0; depth <= maxDepth && i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        ICircuit *inner = innerCircuitOf(element);
        if (!inner)
            continue;
        for (const QStringList &group : HostEntryFile::joinedTerminals(element, &entryFiles)) {
            QString first;
            for (const QString &terminal : group) {
                const QString node = propertyText(element, true, terminal);
                if (node.isEmpty())
                    continue;
                if (first.isEmpty())
                    first = node;
                else if (joinedNode(node) != joinedNode(first))
                    joined.insert(joinedNode(node), joinedNode(first));
            }
        }
        collectJoins(inner, depth + 1);
    }
}

QString HostDeckWriterPrivate::joinedNode(QString hostNode) const
{
    for (auto it = joined.constFind(hostNode); it != joined.constEnd(); it = joined.constFind(hostNode))
        hostNode = it.value();
    return hostNode;
}

void HostDeckWriterPrivate::collectGround(ICircuit *c, int depth)
{
    if (depth > maxDepth)
        return;
    for (int i = 0; i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        for (const QString &name : element->elementNodeNames()) {
            ICircuitElementNode *t = element->elementNode(name);
            if (t && t->nodeDescription() == QLatin1String("g")) {
                const QString node = propertyText(element, true, name);
                if (!node.isEmpty())
                    groundNodes.insert(joinedNode(node));
            }
        }
        if (ICircuit *inner = innerCircuitOf(element))
            collectGround(inner, depth + 1);
    }
}

void HostDeckWriterPrivate::collectReferences(ICircuit *c, int depth)
{
    for (int i = 0; depth <= maxDepth && i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        for (const QString &terminal : element->elementNodeNames()) {
            const QString node = propertyText(element, true, terminal);
            if (!node.isEmpty())
                ++references[{c, joinedNode(node)}];
        }
        if (ICircuit *inner = innerCircuitOf(element))
            collectReferences(inner, depth + 1);
    }
}

// Whether the holder's net node is the placeholder its open terminal drew
// ("sc_e$3") and joins nothing in outside, where the holder sits: no other
// element's terminal, no terminal of the holder's own holder, not ground.
// A name the user gave a net stays the net's name.
bool HostDeckWriterPrivate::isOpenOutside(ICircuitElement *holder, const ICircuit *outside, const QString &node,
                                          int parent) const
{
    static const QRegularExpression placeholder(QStringLiteral("^sc_[^$]*\\$\\d+$"));
    const QString net = joinedNode(node);
    if (node.isEmpty() || net == QLatin1String("0") || groundNodes.contains(net) || !placeholder.match(node).hasMatch())
        return false;
    if (parent >= 0 && scopes.at(parent).carried.contains(node))
        return false;
    int mine = 0;
    for (const QString &terminal : holder->elementNodeNames())
        mine += joinedNode(propertyText(holder, true, terminal)) == net ? 1 : 0;
    return references.value({outside, net}) == mine;
}

QString HostDeckWriterPrivate::unique(QSet<QString> &taken, const QString &prefix, const QString &base) const
{
    QString candidate = base;
    for (int n = 2; taken.contains((prefix + candidate).toLower()); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);
    taken.insert((prefix + candidate).toLower());
    return candidate;
}

// One element's deck line: name (safe for ngspice) made unique among taken.
DeckElement HostDeckWriterPrivate::deckElement(ICircuitElement *element, const QString &lineTemplate, QSet<QString> &taken,
                                               const QString &name) const
{
    DeckElement e;
    e.element = element;
    e.lineTemplate = lineTemplate;
    const qsizetype at = lineTemplate.indexOf(QLatin1String("{caption}"));
    const QString prefix = at > 0 && !lineTemplate.startsWith(QLatin1Char('*')) ? lineTemplate.left(at) : QString();
    QString base = name;
    if (base.isEmpty())
        base = QStringLiteral("x");
    e.base = prefix.isEmpty() ? base : unique(taken, prefix, base);
    e.name = prefix + e.base;
    return e;
}

// c is the circuit, or the inner circuit of a placed sub-circuit in scope.
// Inside one, elements and nets are named by the holders' path and what the
// entry's file calls them ("RX1.R1", "X1.mid"): the names are the same
// whenever the circuit is the same, and ngspice reads "." in them as it
// reads its own expansion of a hierarchy; names of the circuit's own nets
// never hold one.
void HostDeckWriterPrivate::collectElements(ICircuit *c, int depth, const QString &path, ICircuitElement *holder, int scope)
{
    // The holder's scope read its file's names already (a copy shares them).
    SavedNames saved = scope >= 0 ? scopes.at(scope).saved : holder ? savedNamesOf(holder, &entryFiles, &savedMemo) : SavedNames();
    if (scope >= 0) {
        scopes[scope].saved = SavedNames();
        scopes[scope].savedHeld = false;
    }
    for (int i = 0; i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        const QString label = scope >= 0 ? saved.labelOf(element) : element->caption();
        const QString elementPath = path.isEmpty() ? label : path + QLatin1Char('/') + label;
        const QString lineTemplate = elementInfoText(element, QStringLiteral("LineTemplate"));
        if (!lineTemplate.isEmpty()) {
            DeckElement e = deckElement(element, lineTemplate, takenNames,
                                        scope >= 0 ? scopes.at(scope).prefix + QLatin1Char('.') + safeName(label) : safeName(label));
            e.path = elementPath;
            e.scope = scope;
            byCaption.insert(element->caption(), elements.size());
            elements.append(e);
        } else if (ICircuit *inner = innerCircuitOf(element)) {
            if (depth < maxDepth)
                collectElements(inner, depth + 1, elementPath, element, addScope(element, c, scope, label));
            else
                problems << QStringLiteral("%1: sub-circuits nest deeper than %2 levels").arg(elementPath).arg(maxDepth);
        } else {
            IElementDesc *desc = element->elementDesc();
            const QString type = desc ? desc->elementTypeName() : QString();
            comments << QStringLiteral("%1: no solver line for type %2").arg(elementPath, type);
            problems << QStringLiteral("%1: the element type %2 has no solver line").arg(elementPath, type);
        }
    }
}

// The scope of a placed sub-circuit: the nets inside it that are its own,
// each by its local name.
int HostDeckWriterPrivate::addScope(ICircuitElement *holder, const ICircuit *outside, int parent, const QString &label)
{
    const SavedNames saved = savedNamesOf(holder, &entryFiles, &savedMemo);
    Scope scope;
    scope.parent = parent;
    scope.prefix = unique(takenScopes, QString(),
                          parent >= 0 ? scopes.at(parent).prefix + QLatin1Char('.') + safeName(label) : safeName(label));
    if (scope.prefix.isEmpty())
        scope.prefix = unique(takenScopes, QString(), QStringLiteral("x"));
    // A terminal carries the name of its net in. One open outside carries
    // only the placeholder it drew: its net is the entry's own, named as the
    // file names it inside, so a version of the entry without that terminal
    // (an update undone, the element made anew) names it alike.
    QSet<QString> carried;
    QSet<QString> open;
    for (const QString &terminal : holder->elementNodeNames()) {
        const QString node = propertyText(holder, true, terminal);
        scope.carried.insert(node);
        if (isOpenOutside(holder, outside, node, parent))
            open.insert(node);
        else
            carried.insert(node);
    }
    ICircuit *inner = innerCircuitOf(holder);
    for (int i = 0; inner && i < inner->elementCount(); ++i) {
        ICircuitElement *element = inner->element(i);
        const int id = HostEntryFile::elementId(element);
        for (const QString &terminal : element->elementNodeNames()) {
            QString node = propertyText(element, true, terminal);
            const bool isOpen = open.contains(node);
            // Inside, either placeholder of two terminals joined may name the net.
            if (isOpen)
                node = joinedNode(node);
            if (node.isEmpty() || carried.contains(node) || scope.own.contains(node))
                continue;
            // No terminal carries this net in: it is open outside, by a
            // placeholder or by a terminal left without a net (typed empty),
            // or the entry's own. Either way the file's name for it inside.
            const QString key = SavedNames::key(id, terminal);
            QString local = saved.inside.value(key);
            if (local.isEmpty())
                local = saved.labelOf(element) + QLatin1Char('_') + terminal;
            scope.own.insert(node, local);
        }
    }
    scope.holder = holder;
    scope.saved = saved;
    scopes.append(scope);
    return int(scopes.size()) - 1;
}

// The deck node of the net an element in scope calls node.
QString HostDeckWriterPrivate::deckNode(const QString &node, int scope)
{
    const QString hostNode = joinedNode(node);
    if (groundNodes.contains(hostNode) || hostNode == QLatin1String("0"))
        return QStringLiteral("0");
    QString key = hostNode;
    QString base;
    for (int s = scope; s >= 0; s = scopes.at(s).parent) {
        const auto local = scopes.at(s).own.constFind(hostNode);
        if (local != scopes.at(s).own.constEnd()) {
            // Not a name of the circuit's: those never start with a control character.
            key = QChar(1) + QString::number(s) + QLatin1Char('\n') + hostNode;
            base = scopes.at(s).prefix + QLatin1Char('.') + safeName(local.value());
            break;
        }
    }
    auto it = nodeNames.constFind(key);
    if (it != nodeNames.constEnd())
        return it.value();
    if (base.isEmpty()) {
        base = safeName(hostNode);
        if (base.isEmpty() || base.at(0).isDigit())
            base.prepend(QLatin1Char('n'));
    }
    const QString name = unique(takenNodes, QString(), base);
    nodeNames.insert(key, name);
    if (!netNodes.contains(hostNode))
        netNodes.insert(hostNode, name);
    return name;
}

QString HostDeckWriterPrivate::terminalNode(const DeckElement &e, const QString &terminal)
{
    const auto ammeter = e.ammeters.constFind(terminal);
    if (ammeter != e.ammeters.constEnd())
        return ammeter->innerNode;
    const auto local = e.nodeFor.constFind(terminal);
    if (local != e.nodeFor.constEnd())
        return local.value();
    // A ground element's terminal is ground whatever it is wired to, as in
    // an entry's definition.
    if (isGroundTerminal(e.element, terminal))
        return QStringLiteral("0");
    const QString node = propertyText(e.element, true, terminal);
    if (!node.isEmpty())
        return deckNode(node, e.scope);
    return openNode(e, terminal);
}

// An open terminal still needs a node of its own.
QString HostDeckWriterPrivate::openNode(const DeckElement &e, const QString &terminal)
{
    if (e.scope < 0)
        return deckNode(QStringLiteral("nc_%1_%2").arg(e.element->caption(), terminal));
    // Inside, by the name its net has in the file: a terminal an edit left
    // open there (an undone update) is named as the net it had.
    const QString key = QChar(2) + e.name + QLatin1Char('\n') + terminal;
    auto it = nodeNames.constFind(key);
    if (it == nodeNames.constEnd()) {
        Scope &scope = scopes[e.scope];
        if (!scope.savedHeld) {
            scope.saved = savedNamesOf(scope.holder, &entryFiles, &savedMemo);
            scope.savedHeld = true;
        }
        QString local = scope.saved.net.value(SavedNames::key(HostEntryFile::elementId(e.element), terminal));
        if (local.isEmpty())
            local = scope.saved.labelOf(e.element) + QLatin1Char('_') + terminal;
        it = nodeNames.insert(key, unique(takenNodes, QString(), scope.prefix + QLatin1Char('.') + safeName(local)));
    }
    return it.value();
}

QString HostDeckWriterPrivate::parameterText(const DeckElement &e, const QString &name)
{
    const auto given = e.paramFor.constFind(name);
    if (given != e.paramFor.constEnd())
        return given.value();
    const QString value = propertyText(e.element, false, name).trimmed();
    // HostValueCheck has said so, naming the element: nothing may leave its line.
    if (breaksLine(value))
        return QStringLiteral("0");
    if (globals.contains(value))
        return QLatin1Char('{') + value + QLatin1Char('}');
    const QString number = HostSpiceValue::toSpice(value);
    if (!number.isEmpty())
        return number;
    // A waveform or an expression: its numbers are rewritten one by one.
    static const QRegularExpression word(QStringLiteral("[^\\s(),=]+"));
    return substitute(value, word, [](const QRegularExpressionMatch &m) {
        const QString n = HostSpiceValue::toSpice(m.captured());
        return n.isEmpty() ? m.captured() : n;
    });
}

QString HostDeckWriterPrivate::line(const DeckElement &e)
{
    return fillFields(e.lineTemplate,
                      [this, &e](QStringView field, QString *out) {
                          if (field == QLatin1String("caption"))
                              *out = e.base;
                          else if (field.startsWith(QLatin1String("node:")))
                              *out = terminalNode(e, field.mid(5).toString());
                          else if (field.startsWith(QLatin1String("param:")))
                              *out = parameterText(e, field.mid(6).toString());
                          else
                              return false;
                          return true;
                      })
        .trimmed();
}

// {v:T}, {i:T} and {name} of the catalog's solver expressions.
QString HostDeckWriterPrivate::expression(DeckElement &e, const QString &solver)
{
    return fillFields(solver, [this, &e](QStringView field, QString *out) {
        if (field == QLatin1String("name")) {
            *out = e.name;
            return true;
        }
        if (field.startsWith(QLatin1String("v:"))) {
            const QString node = terminalNode(e, field.mid(2).toString());
            *out = node == QLatin1String("0") ? node : QStringLiteral("v(%1)").arg(node);
            return true;
        }
        if (!field.startsWith(QLatin1String("i:")))
            return false;
        // The current into a terminal, measured by a 0 V source.
        const QString terminal = field.mid(2).toString();
        if (!e.ammeters.contains(terminal)) {
            Ammeter ammeter;
            ammeter.outerNode = terminalNode(e, terminal);
            const QString base = unique(takenNames, QStringLiteral("vamm_"), e.base + QLatin1Char('_') + safeName(terminal));
            ammeter.source = QStringLiteral("vamm_") + base;
            ammeter.innerNode = deckNode(QStringLiteral("amm_") + base);
            e.ammeters.insert(terminal, ammeter);
        }
        *out = QStringLiteral("i(%1)").arg(e.ammeters.value(terminal).source);
        return true;
    });
}

void HostDeckWriterPrivate::addVector(const QString &name, ICircuitElement *element, const QString &variable, bool ac)
{
    if (vectorNames.contains(name.toLower())) {
        notes << QStringLiteral("%1: a vector of that name is written already").arg(name);
        return;
    }
    if (form == HostDeckWriter::Form::Hierarchical && prefixes.contains(element)) {
        addHierarchicalVector(name, element, variable);
        return;
    }
    // A sub-circuit names the element and variable its exposed one stands
    // for, through every level of nesting: "name=VAR_of_CAPTION".
    QString targetCaption = element->caption();
    QString targetVariable = variable;
    if (ICircuitBlockOutputVariablesPartWriter *writer = outputWriterOf(element)) {
        HostOutputVariable probe(circuit, name, element, variable, ac);
        QString text;
        QTextStream stream(&text);
        writer->writeOutputVariablesPart(stream, &probe);
        stream.flush();
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const qsizetype of = text.indexOf(QLatin1String("_of_"), eq + 1);
        if (eq < 0 || of < 0) {
            notes << QStringLiteral("%1: its element names no solver variable for it (%2)").arg(name, text.trimmed());
            return;
        }
        targetVariable = text.mid(eq + 1, of - eq - 1);
        targetCaption = text.mid(of + 4).trimmed();
    }
    const int index = byCaption.value(targetCaption, -1);
    if (index < 0) {
        notes << QStringLiteral("%1: no element %2 in the deck").arg(name, targetCaption);
        return;
    }
    DeckElement &target = elements[index];
    IElementDesc *desc = target.element->elementDesc();
    const Dorn::DataStore info = desc ? desc->elementInfo() : Dorn::DataStore();
    const QString solver = info.value(QStringLiteral("OutputVariableSolver")).toMap().value(targetVariable).toString();
    if (solver.isEmpty()) {
        notes << QStringLiteral("%1: the solver has no expression for %2 of %3").arg(name, targetVariable, target.path);
        return;
    }
    pushVector(name, info.value(QStringLiteral("OutputVariableUnit")).toMap().value(targetVariable).toString(),
               expression(target, solver));
}

void HostDeckWriterPrivate::pushVector(const QString &name, const QString &unit, const QString &expression)
{
    HostDeckVector vector;
    vector.name = name;
    vector.unit = unit;
    vector.expression = expression;
    // ngspice's own vectors are read as its raw file names them: a "let"
    // each costs more the more vectors the plot holds.
    // A voltage against ground reads "v(out)-0": the node's own vector.
    const QString read = expression.endsWith(QLatin1String("-0")) ? expression.chopped(2) : expression;
    vector.rawNames = HostVectorExpression::rawNames(read);
    if (vector.rawNames.isEmpty())
        vector.deckName = name; // named once the deck's nodes are, see nameLets
    vectorNames.insert(name.toLower());
    shownNames.insert(name);
    vectors.append(vector);
}

// An expression the results can work out from ngspice's own vectors, as
// its let would, needs none: with a thousand lets on a plot of 3,000
// vectors ngspice took 10 s.
void HostDeckWriterPrivate::leaveToResults(bool complexPlot)
{
    for (HostDeckVector &v : vectors) {
        if (!v.deckName.isEmpty() && HostVectorExpression(v.expression).isWorkable(complexPlot)) {
            v.deckName.clear();
            v.worked = true;
        }
    }
}

// Each expression gets a "let" whose name no node of the deck has: ngspice
// keeps a node's voltage as a vector of the node's name, and a let of that
// name would replace it. Nodes are all named once the lines are written.
void HostDeckWriterPrivate::nameLets()
{
    QSet<QString> taken = takenNodes;
    for (HostDeckVector &v : vectors) {
        if (v.deckName.isEmpty())
            continue;
        v.deckName = QStringLiteral("ov_") + unique(taken, QStringLiteral("ov_"), safeName(v.deckName));
        const QString lower = v.deckName.toLower();
        // ngspice writes a voltage's or current's name inside v() or i().
        v.rawNames = {lower, QStringLiteral("v(%1)").arg(lower), QStringLiteral("i(%1)").arg(lower)};
    }
}

// After the lines: only nets they put a node in the deck for. Names are
// kept as the canvas shows them: nets "A" and "a" are two nodes of the
// deck, each with its vector.
void HostDeckWriterPrivate::addNetVectors(bool currents)
{
    QSet<QString> listed; // deck nodes with a vector, lower case as ngspice reads them
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        const QString net = circuit->node(i)->nodeName();
        // A net open outside a sub-circuit has its node named inside it.
        const QString node = netNodeOf(net);
        if (node.isEmpty() || node == QLatin1String("0"))
            continue;
        listed.insert(node.toLower());
        const QString name = QStringLiteral("V(%1)").arg(net);
        if (!shownNames.contains(name))
            pushVector(name, QStringLiteral("V"), QStringLiteral("v(%1)").arg(node));
    }
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        if (innerCircuitOf(element))
            addInsideVectors(element, element->caption(), listed, currents, 0);
    }
}

// The nets inside a placed sub-circuit at path ("X1.X2") that no vector
// holds yet, each named from the top by what the entry's file calls it
// ("V(X1.X2.mid)"): a net that leaves through a terminal is listed once,
// under its name further out. With currents, the current into the first
// terminal of each element with a device ("I(X1.X2.R1)"): ngspice keeps no
// device's current unless asked, and asking for those of the circuit's own
// elements too would cost a large flat circuit a vector per element.
void HostDeckWriterPrivate::addInsideVectors(ICircuitElement *holder, const QString &path, QSet<QString> &listed,
                                             bool currents, int depth)
{
    ICircuit *inner = innerCircuitOf(holder);
    if (!inner || depth > maxDepth)
        return;
    const SavedNames saved = savedNamesOf(holder);
    for (int i = 0; i < inner->elementCount(); ++i) {
        ICircuitElement *element = inner->element(i);
        const int id = HostEntryFile::elementId(element);
        for (const QString &terminal : element->elementNodeNames()) {
            const QString node = netNodeOf(propertyText(element, true, terminal));
            if (node.isEmpty() || node == QLatin1String("0") || listed.contains(node.toLower()))
                continue;
            listed.insert(node.toLower());
            QString local = saved.net.value(SavedNames::key(id, terminal));
            if (local.isEmpty())
                local = saved.labelOf(element) + QLatin1Char('_') + terminal;
            const QString name = QStringLiteral("V(%1.%2)").arg(path, local);
            if (!shownNames.contains(name))
                pushVector(name, QStringLiteral("V"), QStringLiteral("v(%1)").arg(node));
        }
        const QString device = currents ? deviceOf(element) : QString();
        const QString name = QStringLiteral("I(%1.%2)").arg(path, saved.labelOf(element));
        if (!device.isEmpty() && !shownNames.contains(name)) {
            saves << device;
            pushVector(name, QStringLiteral("A"), device);
        }
    }
    for (int i = 0; i < inner->elementCount(); ++i) {
        ICircuitElement *element = inner->element(i);
        if (innerCircuitOf(element) && elementInfoText(element, QStringLiteral("LineTemplate")).isEmpty())
            addInsideVectors(element, path + QLatin1Char('.') + saved.labelOf(element), listed, currents, depth + 1);
    }
}

// ngspice's vector of the current into element's first terminal, "@rx1.r1[i]"
// (hierarchical: "@r.x1.r.x2.r1[i]"); empty for an element with no device
// line or of a kind whose current ngspice does not give.
QString HostDeckWriterPrivate::deviceOf(ICircuitElement *element) const
{
    if (elementInfoText(element, QStringLiteral("LineTemplate")).startsWith(QLatin1Char('*')))
        return {}; // a comment, no device
    QString name;
    if (form == HostDeckWriter::Form::Hierarchical) {
        const auto p = places.constFind(element);
        if (p == places.constEnd())
            return {};
        // As for output variables: definitions nest, so ngspice puts the
        // letter before each level ("r.x1.r.x2.r1").
        const QString local = definitions.at(p->definition).elements.at(p->element).name;
        name = local;
        const QStringList levels = p->prefix.split(QLatin1Char('.'));
        for (qsizetype i = levels.size() - 1; i >= 0; --i)
            name = local.left(1) + QLatin1Char('.') + levels.at(i) + QLatin1Char('.') + name;
    } else {
        const int index = byCaption.value(element->caption(), -1);
        if (index < 0 || elements.at(index).element != element)
            return {};
        name = elements.at(index).name;
    }
    static const QHash<QChar, QString> parameter = {{QLatin1Char('r'), QStringLiteral("i")}, {QLatin1Char('c'), QStringLiteral("i")},
                                                    {QLatin1Char('l'), QStringLiteral("i")}, {QLatin1Char('v'), QStringLiteral("i")},
                                                    {QLatin1Char('e'), QStringLiteral("i")}, {QLatin1Char('i'), QStringLiteral("current")}};
    name = name.toLower();
    const QString which = name.isEmpty() ? QString() : parameter.value(name.at(0));
    return which.isEmpty() ? QString() : QStringLiteral("@%1[%2]").arg(name, which);
}

void HostDeckWriterPrivate::collectVectors()
{
    // Without an analysis every variable is listed; AC ones only reach an AC run.
    const bool withAc = !analysis || analysis->kind == HostAnalysis::Ac;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        IElementDesc *desc = element->elementDesc();
        void *found = nullptr;
        if (!desc || desc->elementKind() != subCircuitKind
            || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &found))
            continue;
        auto *parameters = static_cast<IElementBasicParametersDesc *>(found);
        for (const QString &name : parameters->outputVariables().keys())
            addVector(element->caption() + QLatin1Char('.') + name, element, name, false);
        if (withAc) {
            for (const QString &name : parameters->acOutputVariables().keys())
                addVector(element->caption() + QLatin1Char('.') + name, element, name, true);
        }
    }
    for (int i = 0; i < circuit->outputVariableCount(); ++i) {
        ICircuitOutputVariable *var = circuit->outputVariable(i);
        if (!var->element() || (var->isAcVariable() && !withAc))
            continue;
        addVector(var->variableName(), var->element(), var->elementVariableName(), var->isAcVariable());
    }
    if (!terminalVoltages)
        return;
    for (const HostDeckTerminal &t : std::as_const(terminals)) {
        const QString name = t.element + QLatin1Char(':') + t.terminal;
        if (t.node != QLatin1String("0") && !shownNames.contains(name))
            pushVector(name, QStringLiteral("V"), QStringLiteral("v(%1)").arg(t.node));
    }
}

// Every terminal, outside the 0 V sources that measure currents, in order
// of element path and terminal name.
void HostDeckWriterPrivate::collectTerminals()
{
    // Each element's terminals come together: the elements are sorted,
    // then each one's few terminals, rather than every terminal among all.
    QList<HostDeckTerminal> collected;
    QList<QPair<qsizetype, qsizetype>> runs; // each element's terminals in collected: first, end
    for (const DeckElement &e : std::as_const(elements)) {
        const qsizetype first = collected.size();
        for (const QString &terminal : e.element->elementNodeNames()) {
            const auto ammeter = e.ammeters.constFind(terminal);
            collected.append({e.path, terminal, ammeter != e.ammeters.constEnd() ? ammeter->outerNode : terminalNode(e, terminal),
                              propertyText(e.element, true, terminal), isGroundTerminal(e.element, terminal)});
        }
        runs.append({first, collected.size()});
    }
    for (auto it = places.constBegin(); it != places.constEnd(); ++it) {
        const qsizetype first = collected.size();
        for (const QString &terminal : it.key()->elementNodeNames())
            collected.append({it->path, terminal, it->nodes.value(terminal, QStringLiteral("0")), propertyText(it.key(), true, terminal),
                              isGroundTerminal(it.key(), terminal)});
        runs.append({first, collected.size()});
    }
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const auto &run) { return run.first == run.second; }), runs.end());
    std::sort(runs.begin(), runs.end(), [&collected](const auto &a, const auto &b) {
        return collected.at(a.first).element < collected.at(b.first).element;
    });
    terminals.reserve(terminals.size() + collected.size());
    for (qsizetype r = 0; r < runs.size();) {
        // Elements of one path (none, as paths are made unique) are sorted as one.
        const qsizetype start = terminals.size();
        const QString path = collected.at(runs.at(r).first).element; // a copy: the entries move out
        for (; r < runs.size() && collected.at(runs.at(r).first).element == path; ++r) {
            for (qsizetype i = runs.at(r).first; i < runs.at(r).second; ++i)
                terminals.append(std::move(collected[i]));
        }
        std::sort(terminals.begin() + start, terminals.end(),
                  [](const HostDeckTerminal &a, const HostDeckTerminal &b) { return a.terminal < b.terminal; });
    }
}

void HostDeckWriterPrivate::writeGlobals(QTextStream &stream)
{
    for (int i = 0; i < circuit->globalVariableCount(); ++i) {
        const QString name = circuit->globalVariableName(i);
        if (!globals.contains(name))
            continue;
        const QString value = HostSpiceValue::toSpice(circuit->globalVariableValue(i).toString());
        if (value.isEmpty())
            problems << QStringLiteral("global variable %1: its value is no number").arg(name);
        else
            stream << ".param " << name << '=' << value << '\n';
    }
}

void HostDeckWriterPrivate::writeCircuit(QTextStream &stream)
{
    reset();
    for (int i = 0; i < circuit->globalVariableCount(); ++i) {
        const QString name = circuit->globalVariableName(i);
        if (!circuit->isStringGlobalVariable(i) && safeName(name) == name && !name.isEmpty() && !name.at(0).isDigit())
            globals << name;
    }
    problems << HostValueCheck(circuit).problems();
    if (form == HostDeckWriter::Form::Hierarchical) {
        writeHierarchical(stream);
        return;
    }
    collectJoins(circuit, 0);
    collectGround(circuit, 0);
    collectReferences(circuit, 0);
    collectElements(circuit, 0);
    // Terminals name nodes; without the voltages they wait until the lines
    // have named theirs, so the deck reads as it always did.
    if (terminalVoltages)
        collectTerminals();
    collectVectors();

    stream << "* circuit written by the reference host\n";
    writeGlobals(stream);
    for (const DeckElement &e : std::as_const(elements)) {
        stream << line(e) << '\n';
        for (const Ammeter &a : e.ammeters)
            stream << a.source << ' ' << a.outerNode << ' ' << a.innerNode << " 0\n";
    }
    for (const QString &comment : std::as_const(comments))
        stream << "* " << commentText(comment) << '\n';
    if (!terminalVoltages)
        collectTerminals();
}

// ---- The hierarchical form -------------------------------------------------

// A value a definition's parameter can carry, as the X line writes it;
// empty for text that must be written into the definition.
QString HostDeckWriterPrivate::passedText(const QString &value) const
{
    if (value.size() > 2 && value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')) && !breaksLine(value))
        return value;
    if (globals.contains(value))
        return QLatin1Char('{') + value + QLatin1Char('}');
    return HostSpiceValue::toSpice(value);
}

QList<ExposedValue> HostDeckWriterPrivate::exposedValues(ICircuitElement *s, const QHash<QString, QString> &given) const
{
    QList<ExposedValue> values;
    ISubCircuitElementDesc *entry = entryOf(s);
    if (!entry)
        return values;
    const QDomElement info = entry->subCircuitDocument().documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"));
    QSet<QString> seen;
    for (const QDomElement &p : childElements(info.firstChildElement(QStringLiteral("Parameters")), QStringLiteral("Parameter"))) {
        const QString name = p.attribute(QStringLiteral("Name"));
        if (seen.contains(name))
            continue;
        seen.insert(name);
        ExposedValue v;
        v.property = name;
        const QString raw = given.contains(name) ? given.value(name) : propertyText(s, false, name).trimmed();
        const QString passed = passedText(raw);
        v.passed = !passed.isEmpty();
        v.text = v.passed ? passed : raw;
        values.append(v);
    }
    return values;
}

// The definition of s's entry with the values s has (given by the parent's
// definition where it gives them), found in the parent's scope or written
// there; -1 when there is none to write.
int HostDeckWriterPrivate::definitionOf(ICircuitElement *s, const QHash<QString, QString> &given, int parent, int depth)
{
    ISubCircuitElementDesc *entry = entryOf(s);
    ICircuit *inner = innerCircuitOf(s);
    IElementDesc *desc = s->elementDesc();
    const QString type = desc ? desc->elementTypeName() : QString();
    if (!entry || !inner) {
        problems << QStringLiteral("%1: no library entry to write a definition from").arg(s->caption());
        return -1;
    }
    if (depth >= maxDepth) {
        problems << QStringLiteral("%1: sub-circuits nest deeper than %2 levels").arg(s->caption()).arg(maxDepth);
        return -1;
    }
    const QDomElement root = entry->subCircuitDocument().documentElement();
    const QList<ExposedValue> values = exposedValues(s, given);
    QString key = type;
    for (const ExposedValue &v : values)
        key += v.passed ? QStringLiteral("\n#") : QStringLiteral("\n=") + v.text;
    const int found = parent < 0 ? topByKey.value(key, -1) : definitions.at(parent).childByKey.value(key, -1);
    if (found >= 0)
        return found;

    const int index = definitions.size();
    {
        Definition def;
        def.key = key;
        def.type = type;
        def.parent = parent;
        def.taken = {QStringLiteral("0"), QStringLiteral("gnd")};
        QString base = safeName(type.endsWith(QLatin1String(".subckt")) ? type.chopped(7) : type);
        if (base.isEmpty() || base.at(0).isDigit())
            base.prepend(QStringLiteral("sub_"));
        def.name = unique(takenDefinitions, QString(), base);
        definitions.append(def);
    }
    if (parent < 0) {
        topByKey.insert(key, index);
        topDefinitions.append(index);
    } else {
        definitions[parent].childByKey.insert(key, index);
        definitions[parent].children.append(index);
    }

    const SavedNames saved = savedNamesOf(s, &entryFiles, &savedMemo);
    // The entry's elements by their IDs in its file.
    QList<ICircuitElement *> order;
    QHash<int, ICircuitElement *> byId;
    for (int i = 0; i < inner->elementCount(); ++i) {
        ICircuitElement *element = inner->element(i);
        const int id = uniqueIdOf(element);
        if (id < 0 || byId.contains(id)) {
            problems << QStringLiteral("%1 (%2): element %3 is not one of the entry's file").arg(s->caption(), type, element->caption());
            continue;
        }
        byId.insert(id, element);
        order.append(element);
    }
    const auto isSubCircuit = [](ICircuitElement *element) {
        return elementInfoText(element, QStringLiteral("LineTemplate")).isEmpty() && innerCircuitOf(element) && entryOf(element);
    };
    const QDomElement circuitInfo = root.firstChildElement(QStringLiteral("CircuitInfo"));
    // Exposed parameters: a parameter of the definition, or text written in.
    QHash<int, QHash<QString, QString>> primitiveGiven, nestedGiven;
    const QDomElement info = root.firstChildElement(QStringLiteral("SubCircuitInfo"));
    for (const QDomElement &p : childElements(info.firstChildElement(QStringLiteral("Parameters")), QStringLiteral("Parameter"))) {
        const QString name = p.attribute(QStringLiteral("Name"));
        const int id = idAttribute(p);
        ICircuitElement *target = byId.value(id);
        const QString parameter = p.attribute(QStringLiteral("ElementParameter"));
        if (!target || !hasProperty(target, p.attribute(QStringLiteral("ParameterType")), parameter))
            continue; // the element keeps its own value, as the placed one does
        auto value = std::find_if(values.cbegin(), values.cend(), [&name](const ExposedValue &v) { return v.property == name; });
        if (value == values.cend())
            continue;
        QString text = value->text;
        if (value->passed) {
            Definition &def = definitions[index];
            QString param = def.paramOfProperty.value(name);
            if (param.isEmpty()) {
                param = QStringLiteral("p_") + unique(def.taken, QStringLiteral("p_"), safeName(name));
                const QString saved = HostSpiceValue::toSpice(p.attribute(QStringLiteral("ParameterValue")));
                def.params.append({param, saved.isEmpty() ? QStringLiteral("0") : saved});
                def.paramOfProperty.insert(name, param);
            }
            text = QLatin1Char('{') + param + QLatin1Char('}');
        } else if (breaksLine(text)) {
            text = QStringLiteral("0"); // HostValueCheck names it
        }
        if (!isSubCircuit(target)) {
            primitiveGiven[id].insert(parameter, text);
            continue;
        }
        // A grouped parameter of a nested entry carries its group: setting
        // one sets every member.
        const QString group = p.attribute(QStringLiteral("ParameterType"));
        IEditableProperties *props = propertiesOf(target);
        for (int i = 0; props && i < props->propertyCount(); ++i) {
            if (props->propertyName(i) == parameter
                || (group.contains(QLatin1String("Group")) && props->propertyGroup(i) == group))
                nestedGiven[id].insert(props->propertyName(i), text);
        }
    }

    // Nested entries first: ground inside them grounds the nets they touch here.
    QList<Instance> instances;
    QHash<int, int> instanceById;
    for (ICircuitElement *element : std::as_const(order)) {
        if (!isSubCircuit(element))
            continue;
        const int id = uniqueIdOf(element);
        Instance x;
        x.element = element;
        x.given = nestedGiven.value(id);
        x.definition = definitionOf(element, x.given, index, depth + 1);
        if (x.definition < 0)
            continue;
        instanceById.insert(id, instances.size());
        instances.append(x);
    }

    Definition &def = definitions[index];
    // Nets as the entry's file joins its terminals.
    QHash<QString, QString> parentOf;
    const auto find = [&parentOf](QString key) {
        while (parentOf.contains(key) && parentOf.value(key) != key)
            key = parentOf.value(key);
        return key;
    };
    const auto keyOf = [](int id, const QString &terminal) { return QString::number(id) + QLatin1Char('\n') + terminal; };
    QList<QPair<QString, QString>> netNames; // a terminal's key, the node's name in the file
    for (const QDomElement &node : childElements(circuitInfo.firstChildElement(QStringLiteral("Nodes")), QStringLiteral("Node"))) {
        QString first;
        for (const QDomElement &en : childElements(node, QStringLiteral("ElementNode"))) {
            const int id = idAttribute(en);
            ICircuitElement *element = byId.value(id);
            const QString terminal = element ? HostEntryFile::terminalName(element, en.attribute(QStringLiteral("ElementNodeName")),
                                                                           &entryFiles)
                                             : QString();
            if (terminal.isEmpty())
                continue;
            const QString key = keyOf(id, terminal);
            if (first.isEmpty())
                first = key;
            else if (find(key) != find(first))
                parentOf.insert(find(key), find(first));
        }
        if (!first.isEmpty())
            netNames.append({first, node.attribute(QStringLiteral("Name"))});
    }
    QHash<QString, QString> nameOf;
    for (const auto &n : std::as_const(netNames)) {
        if (!nameOf.contains(find(n.first)))
            nameOf.insert(find(n.first), n.second);
    }
    QSet<QString> grounded;
    for (ICircuitElement *element : std::as_const(order)) {
        const int id = uniqueIdOf(element);
        const int x = instanceById.value(id, -1);
        for (const QString &terminal : element->elementNodeNames()) {
            ICircuitElementNode *t = element->elementNode(terminal);
            if ((t && t->nodeDescription() == QLatin1String("g"))
                || (x >= 0 && definitions.at(instances.at(x).definition).groundTerminals.contains(terminal)))
                grounded.insert(find(keyOf(id, terminal)));
        }
    }
    // A net a terminal of the symbol stands for is named after it; a
    // terminal bound to nothing joins nothing, as in the flattened deck.
    QList<HostEntryFile::Terminal> bindings = HostEntryFile::terminals(s, &entryFiles);
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                  [&byId](const HostEntryFile::Terminal &t) { return !byId.contains(t.elementId); }),
                   bindings.end());
    for (const HostEntryFile::Terminal &binding : std::as_const(bindings))
        nameOf.insert(find(keyOf(binding.elementId, binding.internalTerminal)), binding.name);
    QHash<QString, QString> localOf;
    for (ICircuitElement *element : std::as_const(order)) {
        const int id = uniqueIdOf(element);
        for (const QString &terminal : element->elementNodeNames()) {
            const QString net = find(keyOf(id, terminal));
            if (!localOf.contains(net)) {
                if (grounded.contains(net)) {
                    localOf.insert(net, QStringLiteral("0"));
                } else {
                    QString base = safeName(nameOf.value(net, QStringLiteral("nc_%1_%2").arg(saved.labelOf(element), terminal)));
                    if (base.isEmpty() || base.at(0).isDigit())
                        base.prepend(QLatin1Char('n'));
                    localOf.insert(net, unique(def.taken, QString(), base));
                }
            }
            def.nodeById[id].insert(terminal, localOf.value(net));
        }
    }

    for (const HostEntryFile::Terminal &binding : std::as_const(bindings)) {
        const QString &name = binding.name;
        if (def.portTerminals.contains(name))
            continue;
        const QString local = def.nodeById.value(binding.elementId).value(binding.internalTerminal);
        if (local == QLatin1String("0")) {
            def.groundTerminals.insert(name);
            continue;
        }
        QString port = local;
        if (def.portOf.contains(local)) {
            // Two terminals on one net inside: their nets outside are joined.
            port = unique(def.taken, QString(), QStringLiteral("j_") + safeName(name));
            def.joins << QStringLiteral("V%1 %2 %3 0").arg(unique(def.taken, QStringLiteral("V"), QStringLiteral("join_") + safeName(name)), port, local);
        } else {
            def.portOf.insert(local, def.ports.size());
        }
        def.ports << port;
        def.portTerminals << name;
    }

    for (ICircuitElement *element : std::as_const(order)) {
        const int id = uniqueIdOf(element);
        const QString lineTemplate = elementInfoText(element, QStringLiteral("LineTemplate"));
        if (lineTemplate.isEmpty()) {
            if (!instanceById.contains(id) && !innerCircuitOf(element)) {
                IElementDesc *d = element->elementDesc();
                const QString elementType = d ? d->elementTypeName() : QString();
                comments << QStringLiteral("%1/%2: no solver line for type %3").arg(s->caption(), saved.labelOf(element), elementType);
                problems << QStringLiteral("%1/%2: the element type %3 has no solver line")
                                .arg(s->caption(), saved.labelOf(element), elementType);
            }
            continue;
        }
        DeckElement e = deckElement(element, lineTemplate, def.taken, safeName(saved.labelOf(element)));
        e.nodeFor = def.nodeById.value(id);
        e.paramFor = primitiveGiven.value(id);
        def.elementById.insert(id, def.elements.size());
        def.elements.append(e);
    }
    // In the entry's order: a hash's order changes from one process to the
    // next, and with it the deck's lines and the names they are given.
    for (Instance x : std::as_const(instances)) {
        const int id = uniqueIdOf(x.element);
        QString base = safeName(saved.labelOf(x.element));
        if (!base.startsWith(QLatin1Char('x'), Qt::CaseInsensitive))
            base.prepend(QLatin1Char('x'));
        x.name = unique(def.taken, QString(), base);
        const Definition &child = definitions.at(x.definition);
        for (const QString &terminal : child.portTerminals)
            x.nodes << def.nodeById.value(id).value(terminal, QStringLiteral("0"));
        def.instanceById.insert(id, def.instances.size());
        def.instances.append(x);
    }
    return index;
}

QString HostDeckWriterPrivate::instanceLine(const Instance &x)
{
    const Definition &def = definitions.at(x.definition);
    QString text = x.name;
    for (const QString &node : x.nodes)
        text += QLatin1Char(' ') + node;
    text += QLatin1Char(' ') + def.name;
    if (def.params.isEmpty())
        return text;
    QHash<QString, QString> textOf;
    for (const ExposedValue &v : exposedValues(x.element, x.given)) {
        const QString param = def.paramOfProperty.value(v.property);
        if (v.passed && !param.isEmpty())
            textOf.insert(param, v.text);
    }
    text += QLatin1String(" params:");
    for (const auto &param : def.params)
        text += QLatin1Char(' ') + param.first + QLatin1Char('=') + textOf.value(param.first, param.second);
    return text;
}

// Where each element inside the placed sub-circuit s is, by the names
// ngspice gives on expanding: "x1.x2.node", the ports being the nodes outside.
void HostDeckWriterPrivate::place(ICircuitElement *s, int definition, const QString &prefix, const QString &path,
                                  const QStringList &portNodes, int depth)
{
    prefixes.insert(s, prefix);
    ICircuit *inner = innerCircuitOf(s);
    if (!inner || depth > maxDepth)
        return;
    const Definition &def = definitions.at(definition);
    const SavedNames saved = savedNamesOf(s, &entryFiles, &savedMemo);
    const auto global = [&](const QString &local) {
        if (local == QLatin1String("0"))
            return local;
        const int port = def.portOf.value(local, -1);
        return port >= 0 ? portNodes.value(port) : (prefix + QLatin1Char('.') + local).toLower();
    };
    for (int i = 0; i < inner->elementCount(); ++i) {
        ICircuitElement *element = inner->element(i);
        const int id = uniqueIdOf(element);
        const QString elementPath = path + QLatin1Char('/') + saved.labelOf(element);
        if (def.elementById.contains(id)) {
            Place p;
            p.definition = definition;
            p.element = def.elementById.value(id);
            p.prefix = prefix;
            p.path = elementPath;
            const QHash<QString, QString> nodes = def.nodeById.value(id);
            for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
                p.nodes.insert(it.key(), global(it.value()));
                const QString net = propertyText(element, true, it.key());
                if (!net.isEmpty() && !netNodes.contains(net))
                    netNodes.insert(net, p.nodes.value(it.key()));
            }
            places.insert(element, p);
        } else if (def.instanceById.contains(id)) {
            const Instance &x = def.instances.at(def.instanceById.value(id));
            QStringList nodes;
            for (const QString &node : x.nodes)
                nodes << global(node);
            place(element, x.definition, prefix + QLatin1Char('.') + x.name.toLower(), elementPath, nodes, depth + 1);
        }
    }
}

// An output variable of a placed sub-circuit, followed through the entries'
// files down to the element that has it, read by its expanded name.
void HostDeckWriterPrivate::addHierarchicalVector(const QString &name, ICircuitElement *element, const QString &variable)
{
    QString var = variable;
    for (int depth = 0; !places.contains(element); ++depth) {
        ISubCircuitElementDesc *entry = entryOf(element);
        ICircuit *inner = innerCircuitOf(element);
        if (!entry || !inner || depth > maxDepth) {
            notes << QStringLiteral("%1: no element of the deck has %2").arg(name, var);
            return;
        }
        const QDomElement info = entry->subCircuitDocument().documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"));
        // Named as the holder's file saved it, perhaps before a rename.
        const QDomElement exposed = HostEntryFile::namedItem(info.firstChildElement(QStringLiteral("OutputVariables")),
                                                             QStringLiteral("Name"), var);
        ICircuitElement *next = nullptr;
        for (int i = 0; !exposed.isNull() && i < inner->elementCount() && !next; ++i) {
            if (uniqueIdOf(inner->element(i)) == idAttribute(exposed))
                next = inner->element(i);
        }
        if (!next) {
            notes << QStringLiteral("%1: its entry names no element for %2").arg(name, var);
            return;
        }
        element = next;
        var = exposed.attribute(QStringLiteral("OutVarName"));
    }
    const Place p = places.value(element);
    Definition &def = definitions[p.definition];
    DeckElement &target = def.elements[p.element];
    IElementDesc *desc = element->elementDesc();
    const Dorn::DataStore info = desc ? desc->elementInfo() : Dorn::DataStore();
    const QString solver = info.value(QStringLiteral("OutputVariableSolver")).toMap().value(var).toString();
    if (solver.isEmpty()) {
        notes << QStringLiteral("%1: the solver has no expression for %2 of %3").arg(name, var, p.path);
        return;
    }
    // ngspice names an element inside x1.x2 "l.x1.l.x2.l1": its letter, before each level.
    const auto expanded = [&p](const QString &deckName) {
        const QStringList levels = p.prefix.split(QLatin1Char('.'));
        QString name = deckName;
        for (qsizetype i = levels.size() - 1; i >= 0; --i)
            name = deckName.left(1) + QLatin1Char('.') + levels.at(i) + QLatin1Char('.') + name;
        return name.toLower();
    };
    static const QRegularExpression field(QStringLiteral("\\{(name|v:([^}]*)|i:([^}]*))\\}"));
    const QString text = substitute(solver, field, [&](const QRegularExpressionMatch &m) {
        if (m.captured(1) == QLatin1String("name"))
            return expanded(target.name);
        if (m.capturedStart(2) >= 0) {
            const QString node = p.nodes.value(m.captured(2), QStringLiteral("0"));
            return node == QLatin1String("0") ? node : QStringLiteral("v(%1)").arg(node);
        }
        const QString terminal = m.captured(3);
        if (!target.ammeters.contains(terminal)) {
            Ammeter ammeter;
            ammeter.outerNode = target.nodeFor.value(terminal, QStringLiteral("0"));
            const QString base = unique(def.taken, QStringLiteral("vamm_"), target.base + QLatin1Char('_') + safeName(terminal));
            ammeter.source = QStringLiteral("vamm_") + base;
            ammeter.innerNode = unique(def.taken, QString(), QStringLiteral("amm_") + base);
            target.ammeters.insert(terminal, ammeter);
        }
        return QStringLiteral("i(%1)").arg(expanded(target.ammeters.value(terminal).source));
    });
    pushVector(name, info.value(QStringLiteral("OutputVariableUnit")).toMap().value(var).toString(), text);
}

void HostDeckWriterPrivate::writeDefinition(QTextStream &stream, int index)
{
    const Definition &def = definitions.at(index);
    stream << ".subckt " << def.name;
    for (const QString &port : def.ports)
        stream << ' ' << port;
    if (!def.params.isEmpty()) {
        stream << " params:";
        for (const auto &param : def.params)
            stream << ' ' << param.first << '=' << param.second;
    }
    stream << "\n* " << def.type << '\n';
    for (int child : def.children)
        writeDefinition(stream, child);
    for (const DeckElement &e : def.elements) {
        stream << line(e) << '\n';
        for (const Ammeter &a : e.ammeters)
            stream << a.source << ' ' << a.outerNode << ' ' << a.innerNode << " 0\n";
    }
    for (const QString &join : def.joins)
        stream << join << '\n';
    for (const Instance &x : def.instances)
        stream << instanceLine(x) << '\n';
    stream << ".ends " << def.name << '\n';
}

void HostDeckWriterPrivate::writeHierarchical(QTextStream &stream)
{
    // Definitions first: ground inside an entry grounds the nets outside
    // its terminal, as the flattened deck's shared names do.
    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        const QString lineTemplate = elementInfoText(element, QStringLiteral("LineTemplate"));
        if (!lineTemplate.isEmpty()) {
            DeckElement e = deckElement(element, lineTemplate, takenNames, safeName(element->caption()));
            e.path = element->caption();
            byCaption.insert(element->caption(), elements.size());
            elements.append(e);
        } else if (innerCircuitOf(element)) {
            Instance x;
            x.element = element;
            x.definition = definitionOf(element, {}, -1, 0);
            if (x.definition < 0)
                continue;
            QString base = safeName(element->caption());
            if (!base.startsWith(QLatin1Char('x'), Qt::CaseInsensitive))
                base.prepend(QLatin1Char('x'));
            x.name = unique(takenNames, QString(), base);
            topInstances.append(x);
        } else {
            IElementDesc *desc = element->elementDesc();
            const QString type = desc ? desc->elementTypeName() : QString();
            comments << QStringLiteral("%1: no solver line for type %2").arg(element->caption(), type);
            problems << QStringLiteral("%1: the element type %2 has no solver line").arg(element->caption(), type);
        }
        for (const QString &name : element->elementNodeNames()) {
            ICircuitElementNode *t = element->elementNode(name);
            const QString node = propertyText(element, true, name);
            if (t && t->nodeDescription() == QLatin1String("g") && !node.isEmpty())
                groundNodes.insert(node);
        }
    }
    for (Instance &x : topInstances) {
        const Definition &def = definitions.at(x.definition);
        for (const QString &terminal : def.groundTerminals) {
            const QString node = propertyText(x.element, true, terminal);
            if (!node.isEmpty())
                groundNodes.insert(node);
        }
    }
    for (Instance &x : topInstances) {
        // Its definition is the entry's file: an element made from another
        // version would be simulated as the file says, not as drawn.
        if (!HostEntryFile::matchesFile(x.element))
            problems << QStringLiteral("%1: it differs from its entry's file (an update of the entry was undone?); "
                                       "the hierarchical deck would simulate the file: use the flat deck")
                            .arg(x.element->caption());
        for (const QString &terminal : definitions.at(x.definition).portTerminals) {
            const QString node = propertyText(x.element, true, terminal);
            x.nodes << deckNode(node.isEmpty() ? QStringLiteral("nc_%1_%2").arg(x.element->caption(), terminal) : node);
        }
        place(x.element, x.definition, x.name.toLower(), x.element->caption(), x.nodes, 1);
    }
    if (terminalVoltages)
        collectTerminals();
    collectVectors();

    stream << "* circuit written by the reference host, one definition per library entry\n";
    writeGlobals(stream);
    for (int index : std::as_const(topDefinitions))
        writeDefinition(stream, index);
    for (const DeckElement &e : std::as_const(elements)) {
        stream << line(e) << '\n';
        for (const Ammeter &a : e.ammeters)
            stream << a.source << ' ' << a.outerNode << ' ' << a.innerNode << " 0\n";
    }
    for (const Instance &x : std::as_const(topInstances))
        stream << instanceLine(x) << '\n';
    for (const QString &comment : std::as_const(comments))
        stream << "* " << commentText(comment) << '\n';
    if (!terminalVoltages)
        collectTerminals();
}

HostDeckWriter::HostDeckWriter(HostCircuit *circuit)
    : d(new HostDeckWriterPrivate)
{
    d->circuit = circuit;
}

QString HostDeckWriter::savedLabel(ICircuitElement *holder, ICircuitElement *element)
{
    return savedNamesOf(holder).labelOf(element);
}

HostDeckWriter::~HostDeckWriter()
{
    delete d;
}

bool HostDeckWriter::write(QTextStream &stream)
{
    if (!d->circuit)
        return false;
    d->analysis = nullptr;
    d->writeCircuit(stream);
    d->circuitProblemCount = d->problems.size();
    d->written = true;
    d->nameLets();
    for (const HostDeckVector &v : std::as_const(d->vectors))
        stream << "* " << commentText(v.name + QLatin1String(" = ") + v.expression + (v.unit.isEmpty() ? QString() : QLatin1String(" [") + v.unit + QLatin1Char(']'))) << '\n';
    for (const QString &note : std::as_const(d->notes))
        stream << "* left out: " << commentText(note) << '\n';
    stream << ".end\n";
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

bool HostDeckWriter::write(QTextStream &stream, const HostAnalysis &analysis, const QString &rawFile)
{
    if (!d->circuit)
        return false;
    d->analysis = &analysis;
    d->writeCircuit(stream);
    d->analysis = nullptr;
    d->circuitProblemCount = d->problems.size();
    d->written = true;
    // An AC run gives no device currents.
    if (d->netVoltages)
        d->addNetVectors(analysis.kind != HostAnalysis::Ac);

    QString source;
    if (analysis.kind == HostAnalysis::DcSweep) {
        const int index = d->byCaption.value(analysis.source, -1);
        const QString name = index >= 0 ? d->elements.at(index).name : QString();
        if (name.startsWith(QLatin1Char('V'), Qt::CaseInsensitive) || name.startsWith(QLatin1Char('I'), Qt::CaseInsensitive)) {
            source = name;
            d->scaleUnit = name.startsWith(QLatin1Char('V'), Qt::CaseInsensitive) ? QStringLiteral("V") : QStringLiteral("A");
        } else {
            d->problems << QStringLiteral("no voltage or current source %1 to sweep").arg(analysis.source);
        }
    } else {
        d->scaleUnit = analysis.scaleUnit();
    }
    const QString wrong = analysis.check();
    if (!wrong.isEmpty())
        d->problems << wrong;

    d->leaveToResults(analysis.kind == HostAnalysis::Ac);
    d->nameLets();

    // ngspice's names of what the results are read from, each once: a name
    // saved twice is one vector of the file, but two vectors of the file
    // with one name would be refused as ambiguous.
    QStringList listed;
    QSet<QString> seen;
    bool lets = false;
    for (const HostDeckVector &v : std::as_const(d->vectors)) {
        lets = lets || !v.deckName.isEmpty();
        const QStringList names = v.worked ? HostVectorExpression(v.expression).operands() : v.rawNames.mid(0, 1);
        for (const QString &name : names) {
            if (!seen.contains(name.toLower())) {
                seen.insert(name.toLower());
                listed << name;
            }
        }
    }
    // A few vectors are saved alone: ngspice then keeps no other through
    // the run and writes only these (a transient of a 10,000-resistor
    // chain: 0.45 s, 25 MB, a 16 KB file for one vector, against 1.8 s,
    // 110 MB, 71 MB). Each name saved costs a search of the circuit's
    // (1,000 on 10,000 nodes: 0.07 s; on 50,000: 1 s), which an operating
    // point repays only for about a hundred, a sweep of many points for
    // a thousand. A let needs the vectors it is made of, which it does not
    // list: with one left the plot is kept whole.
    const qsizetype few = analysis.kind == HostAnalysis::OperatingPoint ? 100 : 1000;
    const bool alone = !d->vectors.isEmpty() && !lets && listed.size() <= few;

    stream << ".control\n";
    if (alone) {
        for (qsizetype i = 0; i < listed.size(); i += 50)
            stream << "save " << listed.mid(i, 50).join(QLatin1Char(' ')) << '\n';
    } else {
        // Device currents are kept only when asked; "save" lists add up, and
        // "all" keeps what ngspice keeps without them.
        for (qsizetype i = 0; i < d->saves.size(); i += 50)
            stream << (i == 0 ? "save all " : "save ") << d->saves.mid(i, 50).join(QLatin1Char(' ')) << '\n';
    }
    stream << analysis.command(source) << '\n';
    for (const HostDeckVector &v : std::as_const(d->vectors)) {
        if (!v.deckName.isEmpty())
            stream << "let " << v.deckName << " = " << v.expression << '\n';
    }
    // The whole plot, which holds only the vectors saved when they are
    // few: a write that lists its vectors takes at most 999 and looks each
    // one up in the plot, 0.4 s for a thousand. 17 digits give each number
    // exactly, so an expression worked out from them is ngspice's own.
    stream << "set filetype=ascii\n"
           << "set rawfileprec=16\n"
           << "write " << rawFile << "\n.endc\n.end\n";
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

void HostDeckWriter::setForm(Form form)
{
    d->form = form;
}

HostDeckWriter::Form HostDeckWriter::form() const
{
    return d->form;
}

QString HostDeckWriter::formName(Form form)
{
    return form == Form::Hierarchical ? QStringLiteral("hierarchical") : QStringLiteral("flat");
}

bool HostDeckWriter::formFromName(const QString &name, Form *form)
{
    for (Form f : {Form::Flat, Form::Hierarchical}) {
        if (name == formName(f)) {
            *form = f;
            return true;
        }
    }
    return false;
}

void HostDeckWriter::setNetVoltages(bool on)
{
    d->netVoltages = on;
}

void HostDeckWriter::setTerminalVoltages(bool on)
{
    d->terminalVoltages = on;
}

QList<HostDeckTerminal> HostDeckWriter::terminals() const
{
    return d->terminals;
}

QList<HostDeckVector> HostDeckWriter::vectors() const
{
    return d->vectors;
}

QStringList HostDeckWriter::problems() const
{
    return d->problems;
}

QStringList HostDeckWriter::circuitProblems() const
{
    return d->problems.mid(0, d->circuitProblemCount);
}

bool HostDeckWriter::isWritten() const
{
    return d->written;
}

QStringList HostDeckWriter::notes() const
{
    return d->notes;
}

QString HostDeckWriter::netNode(const QString &hostNodeName) const
{
    return d->netNodeOf(hostNodeName);
}

QString HostDeckWriterPrivate::netNodeOf(const QString &hostNodeName) const
{
    const QString hostNode = joinedNode(hostNodeName);
    if (hostNode == QLatin1String("0") || groundNodes.contains(hostNode))
        return QStringLiteral("0");
    return netNodes.value(hostNodeName, netNodes.value(hostNode));
}

QString HostDeckWriter::scaleUnit() const
{
    return d->scaleUnit;
}
