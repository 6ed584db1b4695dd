#pragma once

#include "subckthost_export.h"

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class HostEntryFileCachePrivate;

// What each version of an entry's file says about its contents, read from
// its document once: a deck names what is inside every placed sub-circuit
// by its file, and thousands of placed ones share a few files. Whatever
// depends on a placed one's own elements is worked out from these records
// by HostEntryFile, per placed element. Held for one task (a deck write, a
// check): it keeps each document it read alive, so a document is never
// taken for another that came to its address.
class SUBCKTHOST_EXPORT HostEntryFileCache final
{
public:
    // One ElementNode of a net of the file (CircuitInfo), in file order.
    struct NetTerminal
    {
        QString net;          // the net's name in the file
        bool firstOfNet = false;
        QString idText;       // ElementID as written
        int id = 0;           // its number; 0 when it is none, as QString::toInt gives
        bool idValid = false;
        QString terminal;     // the internal terminal's name as saved
    };
    // One terminal of the symbol (SubCircuitInfo), in file order.
    struct SymbolTerminal
    {
        QString name;
        int id = 0;
        bool idValid = false;
        QString originalName; // ElementNodeOriginalName
    };
    struct Version
    {
        // Each element ID's caption: the last one the file gives it, and
        // the first element's that gives a non-empty one (the binding of a
        // symbol terminal reads that one).
        QHash<int, QString> lastCaption;
        QHash<int, QString> firstCaption;
        QList<NetTerminal> netTerminals;
        QList<SymbolTerminal> symbolTerminals;
        // The symbol terminals' names now, and each former name with the
        // first terminal that had it.
        QSet<QString> terminalNames;
        QHash<QString, QString> formerTerminalNames;
    };

    HostEntryFileCache();
    ~HostEntryFileCache();
    HostEntryFileCache(const HostEntryFileCache &) = delete;
    HostEntryFileCache &operator=(const HostEntryFileCache &) = delete;

    // The records of doc, an entry's file (entry tells which, to find it
    // among the few of one entry); read on the first call. A null document
    // has none.
    const Version &version(const void *entry, const QDomDocument &doc);

    // The groups of joined terminals (HostEntryFile::joinedTerminals) of a
    // placed sub-circuit of that file version and shape (HostEntryFile::
    // shapeOf), when one alike was asked before; null otherwise.
    const QList<QStringList> *joinedTerminals(const Version &file, const QString &shape) const;
    void keepJoinedTerminals(const Version &file, const QString &shape, const QList<QStringList> &groups);

    // Every document let go.
    void clear();

    // The records of doc read at once, for a single question.
    static Version read(const QDomDocument &doc);

private:
    HostEntryFileCachePrivate *const d;
};
