/*
 * Reduces a circuit to a snapshot in two separate ways so that they can be compared. take writes
 * the circuit's deck, then GraphWalk walks the element tree and joins terminals into nets with a
 * union-find keyed by their addresses. take then reads the deck back, matching each element line
 * to the leaf in the same place in the walk, and joins node names with a second union-find. Both
 * ways number their nets with ground as 0 and key them by "path:terminal", so netDisagreement can
 * require a one-to-one match and connections can print a form that leaves out generated names.
 */
#include "circuitsnapshot.h"

#include "csubcircuitelementnode.h"
#include "hostcircuit.h"
#include "hostdeckwriter.h"

#include <icircuit.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ielementdesc.h>

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <memory>
#include <vector>

namespace {

// Union-find over anything with an address or a name.
template<typename Key>
class Partition
{
public:
    // Returns the root of key's set; a key not seen before becomes a set of its own. The second
    // loop points each key on the path straight at the root, so later finds stay short.
    Key find(Key key)
    {
        auto it = parent.find(key);
        if (it == parent.end()) {
            parent.insert(key, key);
            return key;
        }
        Key root = key;
        while (parent.value(root) != root)
            root = parent.value(root);
        while (parent.value(key) != root) {
            const Key up = parent.value(key);
            parent[key] = root;
            key = up;
        }
        return root;
    }
    // Hangs a's root under b's root; joining two keys already in one set changes nothing.
    void join(Key a, Key b)
    {
        const Key ra = find(a);
        const Key rb = find(b);
        if (ra != rb)
            parent[ra] = rb;
    }

private:
    QHash<Key, Key> parent;
};

// The element's inner circuit if its container object offers the ICircuit interface, and null when
// it has no container.
ICircuit *innerCircuitOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    return object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
}

QString lineTemplateOf(ICircuitElement *element)
{
    IElementDesc *desc = element->elementDesc();
    return desc ? desc->elementInfo().value(QStringLiteral("LineTemplate")).toString() : QString();
}

// The terminal each word of a line template names, or nothing.
QStringList templateTerminals(const QString &lineTemplate)
{
    // Positions follow words, not terminals: "R1 {node:a} {node:b} 1k" gives "", "a", "b", "", so
    // in a deck line split the same way, word w belongs to terminal w.
    static const QRegularExpression node(QStringLiteral("\\{node:([^}]*)\\}"));
    QStringList byWord;
    for (const QString &word : lineTemplate.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = node.match(word);
        byWord << (m.hasMatch() ? m.captured(1) : QString());
    }
    return byWord;
}

struct GraphWalk
{
    Partition<const void *> nets;
    // Ground's key is this member's own address, which no terminal can share.
    const void *ground = &ground;
    QList<CircuitSnapshot::Leaf> leaves;
    QStringList templates; // of each leaf
    // Flat over all leaves, in walk order; take numbers nets in this order.
    QList<QPair<QString, const void *>> leafTerminals; // "path:terminal" -> terminal
    QStringList unbound;
    // Owns one byte for each missing terminal, so each gets an address of its own as a key while
    // the walk lives.
    std::vector<std::unique_ptr<char>> missing;

    void walk(ICircuit *circuit, const QString &prefix, int depth)
    {
        // Stops past 32 levels, so a sub-circuit that contains itself cannot recurse without end.
        if (depth > 32)
            return;
        for (int i = 0; i < circuit->elementCount(); ++i) {
            ICircuitElement *element = circuit->element(i);
            // Top-level elements by place too: a project opened over another
            // cannot always have its captions back while the other holds them.
            const QString path = (depth == 0 ? QStringLiteral("#") : prefix + QLatin1Char('/')) + QString::number(i);
            for (const QString &name : element->elementNodeNames()) {
                ICircuitElementNode *terminal = element->elementNode(name);
                // Any terminal described as "g", on a leaf or not, is joined to ground.
                if (terminal && terminal->nodeDescription() == QLatin1String("g"))
                    nets.join(terminal, ground);
            }
            const QString lineTemplate = lineTemplateOf(element);
            // An element with a line template is a leaf that the deck writes as one line; an
            // element without one is walked into only if it has an inner circuit.
            if (!lineTemplate.isEmpty()) {
                CircuitSnapshot::Leaf leaf;
                leaf.path = path;
                IElementDesc *desc = element->elementDesc();
                leaf.type = desc ? desc->elementTypeName() : QString();
                for (const QString &name : templateTerminals(lineTemplate)) {
                    // A ground terminal makes its node ground, which the
                    // other terminals on it show; alone it is no net.
                    ICircuitElementNode *own = element->elementNode(name);
                    if (name.isEmpty() || (own && own->nodeDescription() == QLatin1String("g")))
                        continue;
                    leaf.terminals << name;
                    ICircuitElementNode *terminal = element->elementNode(name);
                    // A terminal the element lacks is a net of its own.
                    const void *key = terminal ? static_cast<const void *>(terminal)
                                               : missing.emplace_back(new char).get();
                    // Registers the key so that a terminal joined to nothing still has a set and a
                    // net number.
                    nets.find(key);
                    leafTerminals.append({path + QLatin1Char(':') + name, key});
                }
                leaves.append(leaf);
                templates.append(lineTemplate);
            } else if (ICircuit *inner = innerCircuitOf(element)) {
                // The inner circuit is walked first, then each outer terminal is joined to its
                // bound internal node. A terminal whose internal node is not a terminal of any
                // inner element is listed as unbound instead of joined.
                walk(inner, path, depth + 1);
                for (const QString &name : element->elementNodeNames()) {
                    ICircuitElementNode *outer = element->elementNode(name);
                    void *found = nullptr;
                    // Asks the node for the interface first and falls back to a dynamic_cast.
                    auto *bound = outer && outer->queryInterface(QStringLiteral("CSubCircuitElementNode"), &found)
                                      ? static_cast<CSubCircuitElementNode *>(found)
                                      : dynamic_cast<CSubCircuitElementNode *>(outer);
                    ICircuitElementNode *internal = bound ? bound->internalNode() : nullptr;
                    if (!internal || !isTerminalOf(inner, internal)) {
                        unbound << path + QLatin1Char(':') + name;
                        continue;
                    }
                    nets.join(outer, internal);
                }
            }
        }
        // A circuit node ties together every element terminal on it, and a node named "0" is
        // ground in the graph as it is in the deck.
        for (int i = 0; i < circuit->nodeCount(); ++i) {
            ICircuitNode *node = circuit->node(i);
            if (node->nodeName() == QLatin1String("0") && node->elementNodeCount() > 0)
                nets.join(node->elementNode(0), ground);
            for (int j = 1; j < node->elementNodeCount(); ++j)
                nets.join(node->elementNode(0), node->elementNode(j));
        }
    }

    static bool isTerminalOf(ICircuit *inner, ICircuitElementNode *terminal)
    {
        for (int i = 0; i < inner->elementCount(); ++i) {
            ICircuitElement *element = inner->element(i);
            for (const QString &name : element->elementNodeNames()) {
                if (element->elementNode(name) == terminal)
                    return true;
            }
        }
        return false;
    }
};

} // namespace

CircuitSnapshot CircuitSnapshot::take(HostCircuit *circuit)
{
    CircuitSnapshot snapshot;
    {
        // The block ends the writer and the stream, which flushes into deck, before the deck is
        // read.
        HostDeckWriter writer(circuit);
        QTextStream stream(&snapshot.deck);
        writer.write(stream);
    }

    GraphWalk walk;
    walk.walk(circuit, QString(), 0);
    snapshot.unboundTerminals = walk.unbound;
    snapshot.leaves = walk.leaves;

    // Net numbers from the graph, ground first.
    QHash<const void *, int> number;
    snapshot.graphGround = 0;
    // Ground's set gets 0, and other sets get numbers in the order leafTerminals first reach them:
    // terminals reaching sets A, ground, A, B are numbered 1, 0, 1, 2.
    number.insert(walk.nets.find(walk.ground), 0);
    for (const auto &terminal : std::as_const(walk.leafTerminals)) {
        const void *root = walk.nets.find(terminal.second);
        if (!number.contains(root))
            number.insert(root, number.size());
        snapshot.graphNet.insert(terminal.first, number.value(root));
    }

    // The deck: its element lines come in the order of the walk, each
    // followed by the measuring sources of its terminals.
    Partition<QString> deckNets;
    // "0" is ground's name in the deck.
    deckNets.find(QStringLiteral("0"));
    const QStringList lines = snapshot.deck.split(QLatin1Char('\n'));
    int next = 0;
    QSet<QString> names;
    // Reading starts at 1, which skips the deck's first line. Letting next reach the leaf count
    // allows the vamm_ lines after the last element to still be joined; the first other line after
    // that ends the reading.
    for (int i = 1; i < lines.size() && next <= snapshot.leaves.size(); ++i) {
        const QString line = lines.at(i);
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (line.startsWith(QLatin1String(".param")) || words.isEmpty())
            continue;
        // A four-word vamm_ line puts its two nodes into one deck net, since it only measures
        // between them.
        if (line.startsWith(QLatin1String("vamm_")) && words.size() == 4) {
            deckNets.join(words.at(1).toLower(), words.at(2).toLower());
            names << words.at(1).toLower() << words.at(2).toLower();
            continue;
        }
        if (next == snapshot.leaves.size())
            break;
        // Lines are matched by order alone: the n-th element line is taken as the n-th leaf of the
        // walk.
        Leaf &leaf = snapshot.leaves[next++];
        const QStringList byWord = templateTerminals(walk.templates.at(next - 1));
        leaf.deckName = words.first();
        QStringList rest;
        for (int w = 1; w < words.size(); ++w) {
            // Words without a terminal in the template are kept as the leaf's values.
            const QString terminal = w < byWord.size() ? byWord.at(w) : QString();
            if (terminal.isEmpty()) {
                rest << words.at(w);
                continue;
            }
            QString node = words.at(w);
            // Brackets are removed and names are lowercased, so spellings of one node that differ
            // in these ways become one name.
            node.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            const int at = int(leaf.terminals.indexOf(terminal));
            if (at >= 0) {
                leaf.deckNodes.resize(leaf.terminals.size());
                leaf.deckNodes[at] = node.toLower();
                names << node.toLower();
            }
        }
        // A comment line (ground) names the caption, no value.
        leaf.values = leaf.deckName.startsWith(QLatin1Char('*')) ? QString() : rest.join(QLatin1Char(' '));
        // A terminal that no word named leaves the line unreadable.
        if (leaf.deckNodes.size() != leaf.terminals.size() || leaf.deckNodes.contains(QString()))
            snapshot.unreadable << QStringLiteral("%1: %2").arg(leaf.path, line);
    }
    // The deck ran out of element lines before the walk's leaves did.
    if (next < snapshot.leaves.size())
        snapshot.unreadable << QStringLiteral("%1 of %2 elements in the deck").arg(next).arg(snapshot.leaves.size());

    names.remove(QStringLiteral("0"));
    snapshot.deckNodeNames = QStringList(names.cbegin(), names.cend());
    snapshot.deckNodeNames.sort();

    QHash<QString, int> deckNumber;
    deckNumber.insert(deckNets.find(QStringLiteral("0")), 0);
    for (const Leaf &leaf : std::as_const(snapshot.leaves)) {
        for (int t = 0; t < leaf.terminals.size(); ++t) {
            // A terminal with no deck node gets a name that starts with "?" and is built from its
            // path and terminal, so it forms a net of its own rather than joining another.
            const QString root = deckNets.find(leaf.deckNodes.value(t, QStringLiteral("?") + leaf.path + leaf.terminals.at(t)));
            if (!deckNumber.contains(root))
                deckNumber.insert(root, deckNumber.size());
            snapshot.deckNet.insert(leaf.path + QLatin1Char(':') + leaf.terminals.at(t), deckNumber.value(root));
        }
    }
    return snapshot;
}

QString CircuitSnapshot::netDisagreement() const
{
    // Each net of one way must be exactly one net of the other.
    QHash<int, QString> graphToDeck, deckToGraph;
    QHash<int, int> graphSeen, deckSeen;
    QStringList keys = graphNet.keys();
    // Sorted so that the same disagreement is reported first on every run.
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        const int g = graphNet.value(key);
        const int k = deckNet.value(key, -1);
        if (k < 0)
            return QStringLiteral("%1 has no node in the deck").arg(key);
        // For example, "#0:a" on graph net 1 and deck net 2, then "#1:b" on graph net 1 and deck
        // net 3, reports a split naming "#0:a" and "#1:b".
        if (graphSeen.contains(g) && graphSeen.value(g) != k)
            return QStringLiteral("the deck splits a net: %1 and %2 are connected").arg(graphToDeck.value(g), key);
        if (deckSeen.contains(k) && deckSeen.value(k) != g)
            return QStringLiteral("the deck joins %1 and %2, which are not connected (deck node shared)")
                .arg(deckToGraph.value(k), key);
        graphSeen.insert(g, k);
        deckSeen.insert(k, g);
        graphToDeck.insert(g, key);
        deckToGraph.insert(k, key);
    }
    // Ground must be ground in both.
    for (const QString &key : std::as_const(keys)) {
        // Checked on its own, because the one-to-one match above would accept graph ground paired
        // with a deck net other than 0.
        if ((graphNet.value(key) == graphGround) != (deckNet.value(key) == 0))
            return QStringLiteral("%1 is ground in one way only (graph %2, deck %3)")
                .arg(key)
                .arg(graphNet.value(key) == graphGround ? QStringLiteral("ground") : QStringLiteral("not ground"),
                     deckNet.value(key) == 0 ? QStringLiteral("ground") : QStringLiteral("not ground"));
    }
    return {};
}

// Leaves are printed by path, type and values, and nets by their "path:terminal" keys, so deck
// names and node names never appear; two decks that differ only in generated names give the same
// text.
QString CircuitSnapshot::connections() const
{
    QStringList lines;
    for (const Leaf &leaf : leaves)
        lines << QStringLiteral("%1 %2 %3").arg(leaf.path, leaf.type, leaf.values);
    QMap<int, QStringList> nets;
    for (auto it = deckNet.cbegin(); it != deckNet.cend(); ++it)
        nets[it.value()] << it.key();
    QStringList joined;
    for (auto it = nets.begin(); it != nets.end(); ++it) {
        it->sort();
        joined << (it.key() == 0 ? QStringLiteral("ground: ") : QString()) + it->join(QLatin1Char(' '));
    }
    // Both lists are sorted, so neither the line order nor the net numbering affects the result.
    lines.sort();
    joined.sort();
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n--\n") + joined.join(QLatin1Char('\n'));
}
