#pragma once

#include "subckthost_export.h"

#include <icircuitoutputvariable.h>

class HostOutputVariablePrivate;

// An output variable of the host circuit: its own name, shown for one output
// variable of one element. Its expression is "caption.variable".
class SUBCKTHOST_EXPORT HostOutputVariable final : public ICircuitOutputVariable
{
public:
    HostOutputVariable(ICircuit *circuit, const QString &name, ICircuitElement *element,
                       const QString &elementVariableName, bool ac);
    ~HostOutputVariable() override;
    HostOutputVariable(const HostOutputVariable &) = delete;
    HostOutputVariable &operator=(const HostOutputVariable &) = delete;

    QString variableName() const override;
    void setVariableName(const QString &name) override;
    ICircuit *circuit() const override;
    ICircuitElement *element() const override;
    void setElement(ICircuitElement *element) override;
    QString expression() const override;
    bool isAcVariable() const override;
    void setElementVariableName(const QString &name) override;
    QString elementVariableName() const override;

private:
    HostOutputVariablePrivate *const d;
};
