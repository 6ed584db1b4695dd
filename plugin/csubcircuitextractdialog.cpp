/*
 * Builds the save wizard from a part of the user's circuit. loadPart opens the part as the host's
 * project and sizes the symbol outline by its busiest sides. It then places one bound terminal per
 * crossing net, spread evenly along its side, and remembers each placed terminal's net name.
 * accept() maps each terminal name of the symbol to its net when that net crosses the part's edge,
 * and keeps the map only if the base dialog accepted. nodeOf is the shared helper that finds the
 * internal node listing a given element terminal.
 */
#include "csubcircuitextractdialog.h"

#include "csubcircuiteditor.h"
#include "csubcircuititem.h"
#include "csubcircuitnodeitem.h"

#include <icircuit.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>

#include <QSet>

namespace {

// Scene units per grid point; positions below multiply grid counts by it.
const int grid = 10;
const int spacing = 2; // grid points between two terminals on one side

// The internal node a terminal is on: the node that lists it.
ICircuitNode *nodeOf(ICircuit *circuit, ICircuitElementNode *terminal)
{
    // A linear scan over every node and each of its terminals; a null circuit gives null.
    for (int i = 0; circuit && i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            if (node->elementNode(k) == terminal)
                return node;
        }
    }
    return nullptr;
}

} // namespace

class CSubCircuitExtractDialogPrivate
{
public:
    QString error;
    // Nets of the user's circuit that cross the part's edge.
    QSet<QString> crossing;
    // Terminal name to net name, filled only by an accept() that succeeded.
    QMap<QString, QString> connections;
};

CSubCircuitExtractDialog::CSubCircuitExtractDialog(QWidget *parent)
    : CSubCircuitSaveDialog(parent)
    , d(new CSubCircuitExtractDialogPrivate)
{
    setWindowTitle(tr("Make Sub-Circuit from Selection"));
}

CSubCircuitExtractDialog::~CSubCircuitExtractDialog()
{
    delete d;
}

QString CSubCircuitExtractDialog::errorString() const
{
    return d->error;
}

QMap<QString, QString> CSubCircuitExtractDialog::connections() const
{
    return d->connections;
}

bool CSubCircuitExtractDialog::loadPart(const QByteArray &project, const QVariantList &terminals)
{
    if (!openCircuit(project, &d->error))
        return false;
    ICircuit *circuit = this->circuit();

    // Terminals by side: the outline grows to hold them.
    const auto sideOf = [](const QVariantMap &terminal) {
        const QString side = terminal.value(QStringLiteral("side")).toString();
        return side == QLatin1String("right") || side == QLatin1String("top") || side == QLatin1String("bottom")
            ? side
            : QStringLiteral("left");
    };
    QMap<QString, int> perSide;
    // The first pass counts terminals per side, because the second pass needs the totals to centre
    // them.
    for (const QVariant &entry : terminals)
        ++perSide[sideOf(entry.toMap())];
    const auto most = [&perSide](const char *a, const char *b) {
        return qMax(perSide.value(QLatin1String(a)), perSide.value(QLatin1String(b)));
    };
    // The outline is in grid points and set by the busier of two opposite sides, with a floor of 6
    // wide and 4 high; e.g. 3 terminals on top and 1 on the bottom give qMax(6, 2 * (3 + 1)) = 8.
    const int width = qMax(6, spacing * (most("top", "bottom") + 1));
    const int height = qMax(4, spacing * (most("left", "right") + 1));
    CSubCircuitEditor *symbolEditor = subCircuitEditor();
    symbolEditor->setSymbolSize(QSize(width, height));
    CSubCircuitItem *symbol = symbolEditor->symbolItem();

    // In the order given, each spread evenly along its side on grid points.
    QMap<QString, int> placed;
    for (const QVariant &entry : terminals) {
        const QVariantMap terminal = entry.toMap();
        const QString side = sideOf(terminal);
        // The slot index is taken before the check below, so a terminal that cannot be bound still
        // uses its slot and leaves a gap.
        const int index = placed[side]++;
        ICircuitElement *element =
            circuit ? circuit->element(terminal.value(QStringLiteral("element")).toInt()) : nullptr;
        ICircuitElementNode *inner =
            element ? element->elementNode(terminal.value(QStringLiteral("terminal")).toString()) : nullptr;
        ICircuitNode *node = nodeOf(circuit, inner);
        if (!inner || !node)
            continue; // the part does not hold what the host named: left for the user to place
        NodeRef ref;
        ref.kind = NodeRef::CircuitNodeKind;
        ref.node = node;
        ref.elementNode = inner;
        auto *item = new CSubCircuitNodeItem(symbol);
        item->setNodeRef(ref);
        // The caption_terminal form that terminalOf in the edit dialog parses back.
        item->setOriginalName(element->elementName() + QLatin1Char('_') + inner->nodeName());
        item->setName(terminal.value(QStringLiteral("name")).toString());
        const bool vertical = side == QLatin1String("left") || side == QLatin1String("right");
        // Offsets are centred on the side's middle: with 3 terminals, indices 0, 1 and 2 give (2i
        // - 2) * 2 * 10 / 2 = -20, 0 and 20.
        const int along = (2 * index - (perSide.value(side) - 1)) * spacing * grid / 2;
        // Half the outline in scene units: a width of 8 puts left and right terminals at x = -40
        // and x = 40.
        const int edge = (vertical ? width : height) * grid / 2;
        const int across = side == QLatin1String("left") || side == QLatin1String("top") ? -edge : edge;
        // Left and right terminals vary in y, top and bottom ones in x.
        item->setPos(vertical ? QPointF(across, along) : QPointF(along, across));
        symbol->addNodeItem(item);
        // A net is recorded only for a terminal that was actually placed.
        d->crossing.insert(terminal.value(QStringLiteral("net")).toString());
    }
    return true;
}

void CSubCircuitExtractDialog::accept()
{
    // Taken before the part closes: the symbol's terminals point into it.
    QMap<QString, QString> connections;
    const QList<CSubCircuitNodeItem *> items = subCircuitEditor()->symbolItem()->nodeItems();
    for (CSubCircuitNodeItem *item : items) {
        ICircuitElementNode *inner = item->boundTerminal();
        ICircuitNode *node = nodeOf(circuit(), inner);
        // A terminal is left out when it has no bound node or its node is not a crossing net.
        if (node && d->crossing.contains(node->nodeName()))
            connections.insert(item->name(), node->nodeName());
    }
    // The base accept may leave the dialog unaccepted; the collected map is then dropped, so
    // connections() stays empty.
    CSubCircuitSaveDialog::accept();
    if (result() == QDialog::Accepted)
        d->connections = connections;
}
