/*
 * A circuit element node that keeps its name, description, color and base position in a terminal
 * look it may share with other nodes, and its own position plus links to an inner element, inner
 * node and property index. Getters read the look through seen(), which leaves sharing intact.
 * Setters of look fields write through the non-const pointer, which detaches a shared look first.
 * The position is set directly or derived from the base position by applyFlip.
 */
#include "csubcircuitelementnode.h"

#include "csubcircuitterminallook.h"

namespace {

// A single blank look shared by nodes given none; setters detach a private copy before writing, so
// the blank itself stays unchanged.
const QSharedDataPointer<CSubCircuitTerminalLook> &blankLook()
{
    static const QSharedDataPointer<CSubCircuitTerminalLook> blank(new CSubCircuitTerminalLook);
    return blank;
}

} // namespace

class CSubCircuitElementNodePrivate
{
public:
    ICircuitElement *element = nullptr;
    // Never null; read through constData(), which does not copy it.
    QSharedDataPointer<CSubCircuitTerminalLook> look = blankLook();
    QPointF position;
    ICircuitElement *internalElement = nullptr;
    ICircuitElementNode *internalNode = nullptr;
    int internalPropertyIndex = -1;
    int heldAt = 0;

    const CSubCircuitTerminalLook &seen() const { return *look.constData(); }
};

CSubCircuitElementNode::CSubCircuitElementNode()
    : d(new CSubCircuitElementNodePrivate)
{
}

CSubCircuitElementNode::~CSubCircuitElementNode()
{
    delete d;
}

// Sets out to this node as the named interface, or to null for any other name, and answers whether
// a match was found; a null out answers false.
bool CSubCircuitElementNode::queryInterface(const QString &name, void **out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("CSubCircuitElementNode"))
        *out = this;
    else if (name == QLatin1String("ICircuitElementNode"))
        *out = static_cast<ICircuitElementNode *>(this);
    return *out != nullptr;
}

// The node deletes itself, so the caller must not use it afterwards.
bool CSubCircuitElementNode::destroySelf()
{
    delete this;
    return true;
}

bool CSubCircuitElementNode::hasElement() const { return d->element != nullptr; }
ICircuitElement *CSubCircuitElementNode::element() const { return d->element; }
QString CSubCircuitElementNode::nodeName() const { return d->seen().name; }
QString CSubCircuitElementNode::nodeDescription() const { return d->seen().description; }
QPointF CSubCircuitElementNode::position() const { return d->position; }
QColor CSubCircuitElementNode::color() const { return d->seen().color; }

void CSubCircuitElementNode::setElement(ICircuitElement *element) { d->element = element; }
void CSubCircuitElementNode::setLook(const QSharedDataPointer<CSubCircuitTerminalLook> &look)
{
    // A null look falls back to the blank one, which keeps seen() from dereferencing null.
    d->look = look ? look : blankLook();
}
// Writing through look detaches a shared look first, so other nodes sharing it keep their old
// name.
void CSubCircuitElementNode::setName(const QString &name) { d->look->name = name; }
void CSubCircuitElementNode::setDescription(const QString &description) { d->look->description = description; }
void CSubCircuitElementNode::setColor(const QColor &color) { d->look->color = color; }
void CSubCircuitElementNode::setPosition(const QPointF &position) { d->position = position; }
QPointF CSubCircuitElementNode::basePosition() const { return d->seen().basePosition; }
void CSubCircuitElementNode::setBasePosition(const QPointF &position) { d->look->basePosition = position; }
ICircuitElement *CSubCircuitElementNode::internalElement() const { return d->internalElement; }
void CSubCircuitElementNode::setInternalElement(ICircuitElement *element) { d->internalElement = element; }
ICircuitElementNode *CSubCircuitElementNode::internalNode() const { return d->internalNode; }
void CSubCircuitElementNode::setInternalNode(ICircuitElementNode *node) { d->internalNode = node; }
int CSubCircuitElementNode::internalPropertyIndex() const { return d->internalPropertyIndex; }
void CSubCircuitElementNode::setInternalPropertyIndex(int index) { d->internalPropertyIndex = index; }
int CSubCircuitElementNode::heldAt() const { return d->heldAt; }
void CSubCircuitElementNode::setHeldAt(int turn) { d->heldAt = turn; }

// Rebuilt from the base position on every call, so flips never accumulate: flip 2 mirrors x, flip
// 1 mirrors y, and any other value restores the base. For example, base (3, -2) with flip 2 gives
// (-3, -2).
void CSubCircuitElementNode::applyFlip(int flip)
{
    QPointF p = d->seen().basePosition;
    if (flip == 2)
        p.setX(-p.x());
    else if (flip == 1)
        p.setY(-p.y());
    d->position = p;
}
