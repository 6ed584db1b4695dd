#pragma once

#include <QObject>
#include <QString>

class ICircuit;
class ICircuitElement;

// One output variable of a host circuit: a name of its own that shows an
// output variable of one element.
class ICircuitOutputVariable
{
public:
    virtual ~ICircuitOutputVariable() = default;
    virtual QString variableName() const = 0;
    virtual void setVariableName(const QString &name) = 0;
    virtual ICircuit *circuit() const = 0;
    virtual ICircuitElement *element() const = 0;
    virtual void setElement(ICircuitElement *element) = 0;
    virtual QString expression() const = 0;
    virtual bool isAcVariable() const = 0;
    virtual void setElementVariableName(const QString &name) = 0;
    virtual QString elementVariableName() const = 0;
};

Q_DECLARE_METATYPE(ICircuitOutputVariable *)
