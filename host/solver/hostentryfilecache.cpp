/*
 * Keeps the parsed records of each version of an entry's file for one task. version() looks for
 * the document among those already read for its entry, parses it with read() only the first time
 * it is met, and keeps the document alive with its records. Records are held by shared_ptr, so the
 * references version() hands out stay put while an entry's list grows. The joined-terminal groups
 * are keyed by a Version's address plus a shape string, and clear() drops both maps at once.
 */
#include "hostentryfilecache.h"

#include <QDomElement>

#include <memory>
#include <vector>

namespace {

struct Read
{
    // Holding the document keeps its node alive, so the identity comparison in version() cannot
    // match a different document.
    QDomDocument doc; // kept: its identity is the key
    std::shared_ptr<const HostEntryFileCache::Version> version; // stays where it is while the list grows
};

} // namespace

class HostEntryFileCachePrivate
{
public:
    // By entry, then each version of its file met.
    QHash<const void *, std::vector<Read>> byEntry;
    // This shared record set is returned for every null document; it lives as long as the cache.
    HostEntryFileCache::Version empty;
    // The key is a Version pointer from byEntry together with a shape from HostEntryFile::shapeOf.
    QHash<QPair<const HostEntryFileCache::Version *, QString>, QList<QStringList>> joined;
};

HostEntryFileCache::HostEntryFileCache()
    : d(new HostEntryFileCachePrivate)
{
}

HostEntryFileCache::~HostEntryFileCache()
{
    delete d;
}

const HostEntryFileCache::Version &HostEntryFileCache::version(const void *entry, const QDomDocument &doc)
{
    if (doc.isNull())
        return d->empty;
    std::vector<Read> &versions = d->byEntry[entry];
    for (const Read &r : versions) {
        // QDomDocument equality compares which document is referred to, not its contents, so an
        // equal copy from elsewhere is parsed again.
        if (r.doc == doc)
            return *r.version;
    }
    // The record is parsed only on the first meeting; later calls return the same object.
    versions.push_back({doc, std::make_shared<const Version>(read(doc))});
    return *versions.back().version;
}

const QList<QStringList> *HostEntryFileCache::joinedTerminals(const Version &file, const QString &shape) const
{
    const auto it = d->joined.constFind({&file, shape});
    return it != d->joined.constEnd() ? &it.value() : nullptr;
}

void HostEntryFileCache::keepJoinedTerminals(const Version &file, const QString &shape, const QList<QStringList> &groups)
{
    d->joined.insert({&file, shape}, groups);
}

// After this, references earlier returned by version() refer to records that are no longer held.
void HostEntryFileCache::clear()
{
    d->joined.clear();
    d->byEntry.clear();
}

HostEntryFileCache::Version HostEntryFileCache::read(const QDomDocument &doc)
{
    Version v;
    const QDomElement root = doc.documentElement();
    const QDomElement circuitInfo = root.firstChildElement(QStringLiteral("CircuitInfo"));
    const QDomElement elements = circuitInfo.firstChildElement(QStringLiteral("Elements"));
    for (QDomElement e = elements.firstChildElement(QStringLiteral("Element")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Element"))) {
        // An ID that is missing or not a number reads as 0.
        const int id = e.attribute(QStringLiteral("ID")).toInt();
        QString caption;
        bool hasCaption = false;
        for (QDomElement p = e.firstChildElement(QStringLiteral("Property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("Property"))) {
            // If an element has several Caption properties, the last one is used.
            if (p.attribute(QStringLiteral("Name")) == QLatin1String("Caption")) {
                caption = p.attribute(QStringLiteral("Value"));
                hasCaption = true;
            }
        }
        // An element without a Caption property leaves no caption entry at all.
        if (!hasCaption)
            continue;
        v.lastCaption.insert(id, caption);
        // Example: an ID saved with captions "" and then "R2" gets first and last "R2". An ID
        // saved as "R1" and then "R2" gets first "R1" and last "R2".
        if (!caption.isEmpty() && v.firstCaption.value(id).isEmpty())
            v.firstCaption.insert(id, caption);
    }
    const QDomElement nets = circuitInfo.firstChildElement(QStringLiteral("Nodes"));
    for (QDomElement node = nets.firstChildElement(QStringLiteral("Node")); !node.isNull();
         node = node.nextSiblingElement(QStringLiteral("Node"))) {
        const QString net = node.attribute(QStringLiteral("Name"));
        bool first = true;
        for (QDomElement en = node.firstChildElement(QStringLiteral("ElementNode")); !en.isNull();
             en = en.nextSiblingElement(QStringLiteral("ElementNode"))) {
            NetTerminal t;
            t.net = net;
            // This flag marks the start of each net, and joinedTerminals uses it to restart the
            // joining.
            t.firstOfNet = first;
            t.idText = en.attribute(QStringLiteral("ElementID"));
            // A non-numeric ElementID leaves idValid false and id 0, while idText keeps the text
            // as written.
            t.id = t.idText.toInt(&t.idValid);
            t.terminal = en.attribute(QStringLiteral("ElementNodeName"));
            v.netTerminals.append(t);
            first = false;
        }
    }
    const QDomElement symbol = root.firstChildElement(QStringLiteral("SubCircuitInfo")).firstChildElement(QStringLiteral("Nodes"));
    // Every child of the symbol's list feeds the name tables, but only those tagged Node become
    // SymbolTerminals.
    for (QDomElement item = symbol.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        const QString name = item.attribute(QStringLiteral("ElementNodeName"));
        v.terminalNames.insert(name);
        for (QDomElement former = item.firstChildElement(QStringLiteral("FormerName")); !former.isNull();
             former = former.nextSiblingElement(QStringLiteral("FormerName"))) {
            const QString was = former.attribute(QStringLiteral("Name"));
            // The first terminal in file order that had a former name keeps it.
            if (!v.formerTerminalNames.contains(was))
                v.formerTerminalNames.insert(was, name);
        }
        if (item.tagName() != QLatin1String("Node"))
            continue;
        SymbolTerminal t;
        t.name = name;
        t.id = item.attribute(QStringLiteral("ElementID")).toInt(&t.idValid);
        t.originalName = item.attribute(QStringLiteral("ElementNodeOriginalName"));
        v.symbolTerminals.append(t);
    }
    return v;
}
