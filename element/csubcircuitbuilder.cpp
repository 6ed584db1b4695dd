/*
 * Makes one sub-circuit element from a library description and binds each exposed terminal to the
 * internal terminal it stands for. build creates the element and loads it, deleting it and
 * reporting the reason if loading refuses. Only descriptions that answer both CSubCircuitDesc and
 * ISubCircuitElementDesc get terminals. Each terminal record from the loader becomes a
 * CSubCircuitElementNode. It is bound to an internal element found by unique ID, a node found by
 * the saved name, and the index of that node's "Nodes" property.
 */
#include "csubcircuitbuilder.h"

#include "csubcircuit.h"
#include "csubcircuitelementnode.h"
#include "csubcircuitloader.h"
#include "elementcasts_p.h"

#include "icircuitelementsymbol.h"
#include "ielementdesc.h"
#include "isubcircuitelementdesc.h"

namespace {

ICircuitElementNode *internalTerminal(ICircuitElement *internal, const QString &originalName)
{
    // The name is the internal element's caption as saved, "_", then the
    // terminal's name; both may hold "_" (a nested entry's caption always does).
    QObject *object = internal->containerObject();
    const QString caption = object ? object->property("__OriginalElementCaption__").toString() : QString();
    // Example: caption "X1_A" and name "X1_A_in" give "in"; the plus one skips the "_". If no
    // terminal has that name, the split below still runs.
    if (!caption.isEmpty() && originalName.startsWith(caption + QLatin1Char('_'))) {
        if (ICircuitElementNode *node = internal->elementNode(originalName.mid(caption.size() + 1)))
            return node;
    }

    // Files whose captions did not come along: split at the "_".
    const QStringList parts = originalName.split(QLatin1Char('_'));
    // Example: "R1_p" gives "p". For "U1_out_n", "n" is tried first and then "out_n". split never
    // returns an empty list, so last() always has a part.
    ICircuitElementNode *node = internal->elementNode(parts.last());
    // A terminal name may hold "_" itself: the first part is the element's
    // name, the rest the terminal's.
    if (!node && parts.size() > 2)
        node = internal->elementNode(parts.mid(1).join(QLatin1Char('_')));
    // Null when neither way finds a terminal.
    return node;
}

// Gives the first "Nodes" property named like the node, or -1 when the element has no editable
// properties or none matches.
int terminalPropertyIndex(ICircuitElement *internal, ICircuitElementNode *node)
{
    IEditableProperties *props = ElementCasts::editableProperties(internal);
    if (!props)
        return -1;
    const QString name = node->nodeName();
    const int count = props->propertyCount();
    for (int i = 0; i < count; ++i) {
        if (props->propertyGroup(i) == QLatin1String("Nodes") && props->propertyName(i) == name)
            return i;
    }
    return -1;
}

} // namespace

ICircuitElement *CSubCircuitBuilder::build(IElementDesc *desc, ICircuitElementFactory *factory, QObject *parent,
                                           QString *refusal)
{
    if (!desc)
        return nullptr;

    void *symbolOut = nullptr;
    auto *symbol = desc->queryInterface(QStringLiteral("ICircuitElementSymbol"), &symbolOut)
                       ? static_cast<ICircuitElementSymbol *>(symbolOut)
                       : nullptr;

    auto *element = new CSubCircuit(parent);
    element->setSymbolPixmap(symbol ? symbol->symbolPixmap() : QPixmap());
    const QString why = element->loadFromDesc(desc);
    // The element is deleted here, so the caller never sees a half-loaded one.
    if (!why.isEmpty()) {
        delete element;
        if (refusal)
            *refusal = why;
        return nullptr;
    }
    element->setSymbolObject(symbol);
    element->setElementFactory(factory);

    void *self = nullptr;
    void *subOut = nullptr;
    // self is only a test that the description is a sub-circuit file; otherwise the element is
    // returned without terminals.
    if (!desc->queryInterface(QStringLiteral("CSubCircuitDesc"), &self)
        || !desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &subOut)) {
        return element;
    }
    auto *subDesc = static_cast<ISubCircuitElementDesc *>(subOut);

    // Read once per entry while a placement loads: a hierarchy builds each
    // entry thousands of times.
    const QList<SubCircuitTerminalRecord> terminals = CSubCircuitLoader::terminals(subDesc);
    for (const SubCircuitTerminalRecord &record : terminals) {
        auto *terminal = new CSubCircuitElementNode;
        terminal->setLook(record.look);
        terminal->setPosition(record.look->basePosition);

        // Null leaves the terminal unbound inside, but it is still added.
        ICircuitElement *internal = element->elementByUniqueId(record.elementId);
        terminal->setInternalElement(internal);
        if (internal) {
            ICircuitElementNode *node = internalTerminal(internal, record.originalName);
            terminal->setInternalNode(node);
            if (node)
                terminal->setInternalPropertyIndex(terminalPropertyIndex(internal, node));
        }
        element->addElementNode(terminal);
    }
    element->squeezeLists();
    return element;
}
