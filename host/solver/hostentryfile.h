#pragma once

#include "subckthost_export.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

class HostEntryFileCache;
class ICircuit;
class ICircuitElement;
class ISubCircuitElementDesc;

// What a placed library entry's own file says about it, read through the
// description the plugin registered (its parsed document): the terminals
// of its symbol and the internal terminal each is bound to. Internal
// elements are found by the ID the plugin recorded on them ("_UniqueId_").
// Given a cache, each version of a file is read from its document once.
class SUBCKTHOST_EXPORT HostEntryFile final
{
public:
    struct Terminal
    {
        QString name;             // as the symbol exposes it
        int elementId = -1;       // of the internal element; -1 when bound to nothing
        QString internalTerminal; // its terminal; empty when bound to nothing
    };

    // The name element's terminal has now that a file saved as savedName
    // (an entry renames terminals and keeps their former names); empty
    // when it has no such terminal.
    static QString terminalName(ICircuitElement *element, const QString &savedName, HostEntryFileCache *cache = nullptr);
    // The child of list (a Nodes, Parameters or OutputVariables list of an
    // entry's file) of that name, or else the one that had it before a
    // rename; null when there is none.
    static QDomElement namedItem(const QDomElement &list, const QString &nameAttribute, const QString &name);
    // Whether a placed sub-circuit has the terminals and internal elements
    // its entry's file has now (it may have been made from another version:
    // an update undone since).
    static bool matchesFile(ICircuitElement *element);
    // The entry of a placed sub-circuit; null for any other element.
    static ISubCircuitElementDesc *entryOf(ICircuitElement *element);
    // The element's ID in its entry's file; -1 when it has none.
    static int elementId(ICircuitElement *element);
    static ICircuitElement *elementById(ICircuit *circuit, int id);
    // The symbol's terminals in order, each with what it is bound to inside
    // element (a placed sub-circuit), as its entry's file says, or as doc
    // (a version of that file) says.
    static QList<Terminal> terminals(ICircuitElement *element, HostEntryFileCache *cache = nullptr);
    static QList<Terminal> terminals(ICircuitElement *element, const QDomDocument &doc, HostEntryFileCache *cache = nullptr);
    // The version of its entry's file a placed sub-circuit's contents were
    // built from: the entry's own, unless an update was undone since and
    // brought back the former version's elements.
    static QDomDocument builtFrom(ICircuitElement *element);
    // The symbol's terminals that the file binds to one internal net, in
    // groups of two or more: whatever is drawn to one of a group is joined
    // to what is drawn to the others.
    // What the names a placed sub-circuit's file gives inside it depend on
    // besides that file: its elements' IDs (their captions where they have
    // none), entries and terminal names, in order. Two of one file and
    // shape get the same names and bindings.
    static QString shapeOf(ICircuitElement *element);
    static QList<QStringList> joinedTerminals(ICircuitElement *element, HostEntryFileCache *cache = nullptr);
};
