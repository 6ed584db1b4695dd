#pragma once

#include <QDomElement>

class CSubCircuit;
class CSubCircuitData;
class ICircuitElementFactory;
class IElementDesc;
class IQObjectLoadSave;
class IXmlUtils;

// Fills a sub-circuit element from its type's file: internal elements and
// nodes, global variables, exposed output variables and parameters.
class CSubCircuitLoader final
{
public:
    explicit CSubCircuitLoader(CSubCircuit *element);

    void load(IElementDesc *desc);

private:
    void loadElement(const QDomElement &e);
    void loadNode(const QDomElement &n);
    void loadOutputVariable(const QDomElement &o);
    void loadParameter(const QDomElement &p);

    CSubCircuit *const m_element;
    CSubCircuitData *const d;
    ICircuitElementFactory *m_factory = nullptr;
    IQObjectLoadSave *m_loadSave = nullptr;
    IXmlUtils *m_xmlUtils = nullptr;
};
