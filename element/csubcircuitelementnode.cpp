#include "csubcircuitelementnode.h"

class CSubCircuitElementNodePrivate
{
public:
    ICircuitElement *element = nullptr;
    QString name;
    QString description;
    QPointF position;
    QColor color;
    QPointF basePosition;
    ICircuitElement *internalElement = nullptr;
    ICircuitElementNode *internalNode = nullptr;
    int internalPropertyIndex = -1;
    int heldAt = 0;
};

CSubCircuitElementNode::CSubCircuitElementNode()
    : d(new CSubCircuitElementNodePrivate)
{
}

CSubCircuitElementNode::~CSubCircuitElementNode()
{
    delete d;
}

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

bool CSubCircuitElementNode::destroySelf()
{
    delete this;
    return true;
}

bool CSubCircuitElementNode::hasElement() const { return d->element != nullptr; }
ICircuitElement *CSubCircuitElementNode::element() const { return d->element; }
QString CSubCircuitElementNode::nodeName() const { return d->name; }
QString CSubCircuitElementNode::nodeDescription() const { return d->description; }
QPointF CSubCircuitElementNode::position() const { return d->position; }
QColor CSubCircuitElementNode::color() const { return d->color; }

void CSubCircuitElementNode::setElement(ICircuitElement *element) { d->element = element; }
void CSubCircuitElementNode::setName(const QString &name) { d->name = name; }
void CSubCircuitElementNode::setDescription(const QString &description) { d->description = description; }
void CSubCircuitElementNode::setColor(const QColor &color) { d->color = color; }
void CSubCircuitElementNode::setPosition(const QPointF &position) { d->position = position; }
QPointF CSubCircuitElementNode::basePosition() const { return d->basePosition; }
void CSubCircuitElementNode::setBasePosition(const QPointF &position) { d->basePosition = position; }
ICircuitElement *CSubCircuitElementNode::internalElement() const { return d->internalElement; }
void CSubCircuitElementNode::setInternalElement(ICircuitElement *element) { d->internalElement = element; }
ICircuitElementNode *CSubCircuitElementNode::internalNode() const { return d->internalNode; }
void CSubCircuitElementNode::setInternalNode(ICircuitElementNode *node) { d->internalNode = node; }
int CSubCircuitElementNode::internalPropertyIndex() const { return d->internalPropertyIndex; }
void CSubCircuitElementNode::setInternalPropertyIndex(int index) { d->internalPropertyIndex = index; }
int CSubCircuitElementNode::heldAt() const { return d->heldAt; }
void CSubCircuitElementNode::setHeldAt(int turn) { d->heldAt = turn; }

void CSubCircuitElementNode::applyFlip(int flip)
{
    QPointF p = d->basePosition;
    if (flip == 2)
        p.setX(-p.x());
    else if (flip == 1)
        p.setY(-p.y());
    d->position = p;
}
