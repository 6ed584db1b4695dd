/*
 * Links a user-given name to one variable of one element, with a flag for AC analysis. Setters
 * just store the new value and send no notice.
 */
#include "hostoutputvariable.h"

#include <icircuitelement.h>

class HostOutputVariablePrivate
{
public:
    ICircuit *circuit = nullptr;
    QString name;
    ICircuitElement *element = nullptr;
    QString elementVariableName;
    bool ac = false;
};

HostOutputVariable::HostOutputVariable(ICircuit *circuit, const QString &name, ICircuitElement *element,
                                       const QString &elementVariableName, bool ac)
    : d(new HostOutputVariablePrivate)
{
    d->circuit = circuit;
    d->name = name;
    d->element = element;
    d->elementVariableName = elementVariableName;
    d->ac = ac;
}

HostOutputVariable::~HostOutputVariable()
{
    delete d;
}

QString HostOutputVariable::variableName() const
{
    return d->name;
}

void HostOutputVariable::setVariableName(const QString &name)
{
    d->name = name;
}

ICircuit *HostOutputVariable::circuit() const
{
    return d->circuit;
}

ICircuitElement *HostOutputVariable::element() const
{
    return d->element;
}

void HostOutputVariable::setElement(ICircuitElement *element)
{
    d->element = element;
}

QString HostOutputVariable::expression() const
{
    // The caption is read at each call, so renaming the element changes the expression: caption
    // "R1" and variable "i" give "R1.i". With no element the result is ".i".
    const QString caption = d->element ? d->element->caption() : QString();
    return caption + QLatin1Char('.') + d->elementVariableName;
}

bool HostOutputVariable::isAcVariable() const
{
    return d->ac;
}

void HostOutputVariable::setElementVariableName(const QString &name)
{
    d->elementVariableName = name;
}

QString HostOutputVariable::elementVariableName() const
{
    return d->elementVariableName;
}
