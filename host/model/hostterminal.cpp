/*
 * Implements a circuit element's terminal as a view into its type's terminal list. Each
 * HostTerminal holds its owning element, the shared list and its own index, and reads its name,
 * description, position and color from that entry.
 */
#include "hostterminal.h"

#include "hostelementtype.h"

class HostTerminalPrivate
{
public:
    ICircuitElement *element = nullptr; // the owner
    // The type's terminals, shared rather than copied: a placement makes
    // tens of thousands of terminals of a few types.
    QList<HostTerminalInfo> infos;
    qsizetype index = 0;

    // Uses QList::at, so index must lie within infos; the constructor takes index as given.
    const HostTerminalInfo &info() const { return infos.at(index); }
};

HostTerminal::HostTerminal(ICircuitElement *element, const QList<HostTerminalInfo> &infos, qsizetype index)
    : d(new HostTerminalPrivate)
{
    d->element = element;
    d->infos = infos;
    d->index = index;
}

HostTerminal::~HostTerminal()
{
    delete d;
}

bool HostTerminal::queryInterface(const QString &name, void **out)
{
    if (!out)
        return false;
    *out = nullptr;
    // Answers the terminal itself for "HostTerminal" and its ICircuitElementNode base for that
    // name. Any other name leaves *out null and returns false.
    if (name == QLatin1String("HostTerminal"))
        *out = this;
    else if (name == QLatin1String("ICircuitElementNode"))
        *out = static_cast<ICircuitElementNode *>(this);
    return *out != nullptr;
}

bool HostTerminal::destroySelf()
{
    return false; // the element owns its terminals
}

bool HostTerminal::hasElement() const
{
    return d->element != nullptr;
}

ICircuitElement *HostTerminal::element() const
{
    return d->element;
}

QString HostTerminal::nodeName() const
{
    return d->info().name;
}

QString HostTerminal::nodeDescription() const
{
    return d->info().type;
}

QPointF HostTerminal::position() const
{
    return d->info().position;
}

QColor HostTerminal::color() const
{
    return d->info().color;
}
