#pragma once

#include "subckthost_export.h"

#include <icircuitelementsymbol.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <ielementdescnodeinfo.h>

#include <QList>

class HostElementTypePrivate;

// One editable property an element of a type has: one per terminal in group
// "Nodes", then the parameters by group.
struct HostPropertyInfo
{
    QString name;
    QString group;
};

// One terminal of a primitive element type, as the catalog gives it.
struct HostTerminalInfo
{
    QString name;
    QString type; // the type letter
    QColor color;
    QPointF position;
};

// One primitive element type of the host's catalog. Owned by the catalog:
// destroySelf() refuses.
class SUBCKTHOST_EXPORT HostElementType final : public virtual IElementDesc,
                                                public virtual IElementBasicParametersDesc,
                                                public virtual IElementDescNodeInfo,
                                                public virtual ICircuitElementSymbol
{
public:
    // The five parameter groups, in the order an element lists them.
    static const QStringList &parameterGroups();

    HostElementType(const QString &name, int kind, const QString &description, const QString &lineTemplate);
    ~HostElementType() override;
    HostElementType(const HostElementType &) = delete;
    HostElementType &operator=(const HostElementType &) = delete;

    void addTerminal(const HostTerminalInfo &terminal);
    // False for a group that is not one of parameterGroups().
    bool addParameter(const QString &group, const QString &name, const QString &defaultValue);
    // solver: its ngspice expression (see the catalog), unit: its unit; both
    // reach the deck writer through elementInfo().
    void addOutputVariable(const QString &name, bool ac, const QString &solver = {}, const QString &unit = {});

    QList<HostTerminalInfo> terminals() const;
    // What every element of the type lists, and their values when made
    // (terminals unconnected, parameters at their defaults). Shared by all
    // the type's elements; made again after the type changes.
    QList<HostPropertyInfo> propertyInfos() const;
    QList<QVariant> initialValues() const;
    Dorn::DataStore parameters(const QString &group) const;
    QString description() const;
    QString lineTemplate() const;
    // What a new element's name starts with ("R" makes R1, R2...); empty
    // leaves the choice to the circuit.
    void setDesignator(const QString &designator);
    QString designator() const;
    // What the canvas shows as the element's value: "{R}", "DC {DC}|AC {AC}"
    // (see HostElementLabels); a type never given one shows every parameter.
    void setShownValue(const QString &shown);
    QString shownValue() const;

    // IQueryable
    bool queryInterface(const QString &name, void **out) override;
    bool destroySelf() override;
    // IElementDesc
    QString elementName() const override;
    QString elementTypeName() const override;
    int elementKind() const override;
    Dorn::DataStore elementInfo() const override;
    // IElementBasicParametersDesc
    Dorn::DataStore stParams() const override;
    Dorn::DataStore iParams() const override;
    Dorn::DataStore rParams() const override;
    Dorn::DataStore igParams() const override;
    Dorn::DataStore sParams() const override;
    Dorn::DataStore outputVariables() const override;
    Dorn::DataStore acOutputVariables() const override;
    // IElementDescNodeInfo
    QStringList nodeNames() const override;
    QString nodeType(const QString &nodeName) const override;
    QColor nodeColor(const QString &nodeName) const override;
    // ICircuitElementSymbol: drawn on first use, so a GUI application must exist by then.
    QPixmap symbolPixmap() const override;
    QSizeF symbolSize() const override;
    void *symbolObject() const override;

private:
    HostElementTypePrivate *const d;
};
