#pragma once

#include "csubcircuitterminallook.h"

#include <QDomElement>
#include <QList>
#include <QSharedDataPointer>
#include <QString>

class CSubCircuit;
class CSubCircuitData;
class ICircuitElementFactory;
class IElementDesc;
class IQObjectLoadSave;
class ISubCircuitElementDesc;
class IXmlUtils;

// One exposed terminal of an entry, as its file describes it.
struct SubCircuitTerminalRecord
{
    QSharedDataPointer<CSubCircuitTerminalLook> look; // never null
    int elementId = 0;    // "ElementID"
    QString originalName; // "ElementNodeOriginalName"
};

// Fills a sub-circuit element from its type's file: internal elements and
// nodes, global variables, exposed output variables and parameters.
class CSubCircuitLoader final
{
public:
    explicit CSubCircuitLoader(CSubCircuit *element);

    // Empty, or why no element may be made of desc: it contains itself,
    // directly or through other entries, or nests too deep. The element is
    // then incomplete and must be destroyed.
    QString load(IElementDesc *desc);
    // The entry's exposed terminals ("SubCircuitInfo.Nodes.Node"), in order.
    static QList<SubCircuitTerminalRecord> terminals(ISubCircuitElementDesc *desc);

private:
    QString loadContents(IElementDesc *desc);
    bool loadElement(const QDomElement &e);
    void loadNode(const QDomElement &n);
    static QDomElement withCurrentNames(CSubCircuit *nested, const QDomElement &e);
    void loadOutputVariable(const QDomElement &o);
    void loadParameter(const QDomElement &p);

    CSubCircuit *const m_element;
    CSubCircuitData *const d;
    ICircuitElementFactory *m_factory = nullptr;
    IQObjectLoadSave *m_loadSave = nullptr;
    IXmlUtils *m_xmlUtils = nullptr;
};
