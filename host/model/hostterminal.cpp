#include "hostterminal.h"

#include "hostelementtype.h"

class HostTerminalPrivate
{
public:
    ICircuitElement *element = nullptr; // the owner
    HostTerminalInfo info;
};

HostTerminal::HostTerminal(ICircuitElement *element, const HostTerminalInfo &info)
    : d(new HostTerminalPrivate)
{
    d->element = element;
    d->info = info;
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
    return d->info.name;
}

QString HostTerminal::nodeDescription() const
{
    return d->info.type;
}

QPointF HostTerminal::position() const
{
    return d->info.position;
}

QColor HostTerminal::color() const
{
    return d->info.color;
}
