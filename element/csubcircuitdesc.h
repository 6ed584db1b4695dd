#pragma once

#include "subcircuit_export.h"

#include "icircuitelementsymbol.h"
#include "ielementbasicparametersdesc.h"
#include "ielementdesc.h"
#include "ielementdescnodeinfo.h"
#include "isubcircuitelementdesc.h"

class CSubCircuitDescPrivate;

// One library file as an element type of the host. Reads the file when built
// and on reload(), and answers everything from what it read; the file's
// document is parsed only when first asked for.
class SUBCIRCUIT_EXPORT CSubCircuitDesc final : virtual public IElementDesc,
                                                virtual public IElementBasicParametersDesc,
                                                virtual public IElementDescNodeInfo,
                                                virtual public ISubCircuitElementDesc,
                                                virtual public ICircuitElementSymbol
{
public:
    explicit CSubCircuitDesc(const QString &filePath);
    ~CSubCircuitDesc() override;
    CSubCircuitDesc(const CSubCircuitDesc &) = delete;
    CSubCircuitDesc &operator=(const CSubCircuitDesc &) = delete;

    // Rebuilds everything from the same file; nothing of the old contents stays.
    void reload();
    // Why the file is damaged (unreadable, not XML, nested too deep, another
    // root element); empty when it read well. A damaged entry reads as empty,
    // except that a file with another root is still read.
    QString readError() const;
    // Marks the entry as refused for placement (it contains itself...) until
    // the next reload: elementInfo() then holds "Error" with the reason and a
    // "Description" that says so, as for a damaged file.
    void setRefusal(const QString &reason);
    // Whether the last read was pugixml's alone (the file is of the plain
    // form our writer writes) rather than through the DOM.
    bool readQuickly() const;
    // Whether descriptions try pugixml first (the default) or read through
    // the DOM alone: to compare the two.
    static void setQuickPass(bool used);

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

    // ISubCircuitElementDesc
    QStringList typeENodeNames() const override;
    QStringList typeDNodeNames() const override;
    QStringList typeTNodeNames() const override;
    QStringList typePNodeNames() const override;
    QStringList typeGNodeNames() const override;
    QString subCircuitFilePath() const override;
    QDomDocument subCircuitDocument() const override;

    // ICircuitElementSymbol
    QPixmap symbolPixmap() const override;
    QSizeF symbolSize() const override;
    void *symbolObject() const override;

private:
    void reset();
    void read();
    void read(const QByteArray &bytes);

    CSubCircuitDescPrivate *d;
};
