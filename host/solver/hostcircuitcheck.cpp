/*
 * Runs the check before simulating and returns what it finds. findings() works from a flat
 * HostDeckWriter deck: the one given at construction if it was written in flat form, else one it
 * writes itself and throws the text away. Errors come first: the writer's circuit problems, entry
 * terminals bound to nothing (a recursive walk sharing one HostEntryFileCache), and a missing
 * ground. Warnings follow: value doubts, a net named "0" with no ground element, unwired terminals
 * of top-level entries, and deck nodes that only one terminal reaches.
 */
#include "hostcircuitcheck.h"

#include "hostcircuit.h"
#include "hostdeckwriter.h"
#include "hostentryfile.h"
#include "hostentryfilecache.h"
#include "hostvaluecheck.h"

#include <icircuit.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ielementdesc.h>

#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {

// As the deck writer: a deeper chain than this is a cycle, reported there.
constexpr int maxDepth = 32;

// Null when the element has no container object or that object does not offer the ICircuit
// interface; checkEntries stops descending on a null circuit.
ICircuit *innerCircuitOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
}

// A terminal the host placed keeps a node of its own until it is wired.
bool isWired(HostCircuit *circuit, ICircuitElement *element, const QString &terminal)
{
    // A net that only this terminal touches has one element node; a terminal with no net counts as
    // unwired too.
    ICircuitNode *node = circuit->nodeOf(element->elementNode(terminal));
    return node && node->elementNodeCount() > 1;
}

// With an empty net name, the message leaves out the "(net …)" part.
QString alone(const QString &element, const QString &terminal, const QString &net)
{
    return net.isEmpty() ? QStringLiteral("%1: terminal %2 is connected to no other terminal").arg(element, terminal)
                         : QStringLiteral("%1: terminal %2 (net %3) is connected to no other terminal").arg(element, terminal, net);
}

QString netOf(HostCircuit *circuit, ICircuitElement *element, const QString &terminal)
{
    ICircuitNode *node = circuit->nodeOf(element->elementNode(terminal));
    return node ? node->nodeName() : QString();
}

// A terminal described as "g" belongs to a ground element.
bool groundedByElement(ICircuitNode *net)
{
    for (int i = 0; i < net->elementNodeCount(); ++i) {
        ICircuitElementNode *t = net->elementNode(i);
        if (t && t->nodeDescription() == QLatin1String("g"))
            return true;
    }
    return false;
}

} // namespace

QString HostCheckFinding::toString() const
{
    return (severity == Severity::Error ? QStringLiteral("error: ") : QStringLiteral("warning: ")) + text;
}

class HostCircuitCheckPrivate
{
public:
    HostCircuit *circuit = nullptr;
    // Null unless the given writer has written a flat deck; findings() then writes one of its own.
    const HostDeckWriter *written = nullptr;

    void checkEntries(ICircuit *c, const QString &path, int depth, QList<HostCheckFinding> *found,
                      HostEntryFileCache *files) const;
};

// Terminals of placed entries that their file binds to nothing inside.
void HostCircuitCheckPrivate::checkEntries(ICircuit *c, const QString &path, int depth, QList<HostCheckFinding> *found,
                                           HostEntryFileCache *files) const
{
    // Stops at a null circuit or at maxDepth: the top circuit is depth 0, so entries 32 levels
    // down are never visited.
    for (int i = 0; c && depth < maxDepth && i < c->elementCount(); ++i) {
        ICircuitElement *element = c->element(i);
        if (!element || !HostEntryFile::entryOf(element))
            continue;
        // Paths are captions joined by "/", e.g. "X1/X2".
        const QString here = path.isEmpty() ? element->caption() : path + QLatin1Char('/') + element->caption();
        IElementDesc *desc = element->elementDesc();
        const QString entry = desc ? desc->elementTypeName() : QString();
        for (const HostEntryFile::Terminal &t : HostEntryFile::terminals(element, files)) {
            // A negative element ID means the file binds this terminal to nothing inside the
            // entry.
            if (t.elementId < 0) {
                found->append({HostCheckFinding::Severity::Error,
                               QStringLiteral("%1 (%2): its terminal %3 is bound to nothing inside the entry, so what is "
                                              "drawn to it is connected to nothing")
                                   .arg(here, entry, t.name)});
            }
        }
        // Descends into every entry, so nested placements are checked under their own paths.
        checkEntries(innerCircuitOf(element), here, depth + 1, found, files);
    }
}

HostCircuitCheck::HostCircuitCheck(HostCircuit *circuit)
    : d(new HostCircuitCheckPrivate)
{
    d->circuit = circuit;
}

HostCircuitCheck::HostCircuitCheck(HostCircuit *circuit, const HostDeckWriter *written)
    : HostCircuitCheck(circuit)
{
    if (written && written->isWritten() && written->form() == HostDeckWriter::Form::Flat)
        d->written = written;
}

HostCircuitCheck::~HostCircuitCheck()
{
    delete d;
}

QList<HostCheckFinding> HostCircuitCheck::findings() const
{
    QList<HostCheckFinding> found;
    if (!d->circuit)
        return found;
    if (d->circuit->elementCount() == 0) {
        found.append({HostCheckFinding::Severity::Error, QStringLiteral("the circuit is empty")});
        return found;
    }
    // The flattened deck names every net as ngspice will see it.
    std::unique_ptr<HostDeckWriter> own;
    // own must outlive every later use of writer, so it lives in the function's scope rather than
    // inside the if.
    const HostDeckWriter *writer = d->written;
    if (!writer) {
        own = std::make_unique<HostDeckWriter>(d->circuit);
        QString deck;
        QTextStream stream(&deck);
        own->write(stream);
        writer = own.get();
    }
    for (const QString &problem : writer->circuitProblems())
        found.append({HostCheckFinding::Severity::Error, problem});
    // Thousands of placed sub-circuits share a few files: each read once.
    HostEntryFileCache files;
    d->checkEntries(d->circuit, QString(), 0, &found, &files);

    // Each deck terminal with its deck node; the ground and single-connection checks below both
    // read this list.
    const QList<HostDeckTerminal> terminals = writer->terminals();
    // A ground element grounds what is wired to it, not itself.
    if (std::none_of(terminals.cbegin(), terminals.cend(),
                     [](const HostDeckTerminal &t) { return t.node == QLatin1String("0") && !t.reference; }))
        found.append({HostCheckFinding::Severity::Error,
                      QStringLiteral("the circuit has no ground: place a ground element on the net that is 0 V")});

    for (const QString &doubt : HostValueCheck(d->circuit).doubts())
        found.append({HostCheckFinding::Severity::Warning, doubt});

    // SPICE's ground is node 0: a net so named runs joined to ground even
    // where no ground element is drawn on it.
    for (int i = 0; i < d->circuit->nodeCount(); ++i) {
        ICircuitNode *net = d->circuit->node(i);
        if (!net || net->nodeName() != QLatin1String("0") || groundedByElement(net))
            continue;
        found.append({HostCheckFinding::Severity::Warning,
                      QStringLiteral("net 0 is SPICE's ground: it is simulated joined to ground, though no ground element is on it")});
        // One warning is enough, however many nets are named "0".
        break;
    }

    for (int i = 0; i < d->circuit->elementCount(); ++i) {
        ICircuitElement *element = d->circuit->element(i);
        // Only the top circuit's placed entries are looked at here; terminals inside them are
        // covered by the deck-node check below.
        if (!HostEntryFile::entryOf(element))
            continue;
        for (const QString &terminal : element->elementNodeNames()) {
            if (!isWired(d->circuit, element, terminal))
                found.append({HostCheckFinding::Severity::Warning, alone(element->caption(), terminal, netOf(d->circuit, element, terminal))});
        }
    }
    // Groups terminals by deck node and leaves out ground. order keeps first-seen order, so the
    // warnings follow the writer's terminal order rather than the hash's order.
    QHash<QString, QList<HostDeckTerminal>> byNode;
    QStringList order;
    for (const HostDeckTerminal &t : terminals) {
        if (t.node == QLatin1String("0"))
            continue;
        if (!byNode.contains(t.node))
            order << t.node;
        byNode[t.node].append(t);
    }
    for (const QString &node : std::as_const(order)) {
        const QList<HostDeckTerminal> &on = byNode[node];
        // A node with two or more terminals is connected. For example, a node that only "R1:p"
        // reaches gives one warning naming R1, p and its net.
        if (on.size() != 1)
            continue;
        const HostDeckTerminal &t = on.first();
        found.append({HostCheckFinding::Severity::Warning, alone(t.element, t.terminal, t.net)});
    }
    return found; // the errors were all found before the first warning
}

bool HostCircuitCheck::hasErrors(const QList<HostCheckFinding> &findings)
{
    // True as soon as any finding is an error, whatever warnings come with it.
    return std::any_of(findings.cbegin(), findings.cend(),
                       [](const HostCheckFinding &f) { return f.severity == HostCheckFinding::Severity::Error; });
}
