#pragma once

#include "csubcircuitterminallook.h"

#include "iqobjectloadsaveext.h"

#include <QDomElement>
#include <QList>
#include <QSharedDataPointer>
#include <QString>

class CSubCircuit;
class CSubCircuitData;
class ICircuitElementFactory;
class IElementDesc;
class IQObjectLoadSave;
class IQObjectLoadSaveExt;
class ISubCircuitElementDesc;
class IXmlUtils;

// One exposed terminal of an entry, as its file describes it.
struct SubCircuitTerminalRecord
{
    QSharedDataPointer<CSubCircuitTerminalLook> look; // never null
    int elementId = 0;    // "ElementID"
    QString originalName; // "ElementNodeOriginalName"
};

// One element of an entry, as its file saved it: read once per entry, made
// as many times as the entry is placed. dom is the element itself, for an
// object loader that takes only DOM elements.
struct SubCircuitInnerElement
{
    QDomElement dom;
    QString type; // "ElementType"
    int id = 0;   // "ID"
    bool hasModel = false;
    QString model; // "ModelName"
    SavedObjectRecord saved;
};

// One net of an entry: the terminals on it, by element ID and terminal name.
struct SubCircuitInnerNode
{
    struct Terminal
    {
        int elementId = 0;
        QString name;
    };
    QDomElement dom;
    QString name;
    QList<Terminal> terminals;
    SavedObjectRecord saved;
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
    bool loadElement(const SubCircuitInnerElement &e);
    void loadNode(const SubCircuitInnerNode &n);
    static QDomElement withCurrentNames(CSubCircuit *nested, const QDomElement &e);
    static SavedObjectRecord withCurrentNames(CSubCircuit *nested, const SavedObjectRecord &saved);
    void loadOutputVariable(const QDomElement &o);
    void loadParameter(const QDomElement &p);

    CSubCircuit *const m_element;
    CSubCircuitData *const d;
    ICircuitElementFactory *m_factory = nullptr;
    IQObjectLoadSave *m_loadSave = nullptr;
    IQObjectLoadSaveExt *m_loadSaveExt = nullptr; // the same loader, when it takes records
    IXmlUtils *m_xmlUtils = nullptr;
};
