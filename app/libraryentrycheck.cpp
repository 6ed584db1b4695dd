/*
 * Finds what keeps a library entry from being placed whole. check treats the description's own
 * "Error" as damage. walk then reads the entry's file and goes depth first through the element
 * types it holds, carrying the chain of entries being walked so that an entry met again is
 * reported as recursion. The first problem found ends the walk. readEntry, libraryFolder and
 * filePath serve the commands that list or replace entries.
 */
#include "libraryentrycheck.h"

#include <ielementdesc.h>
#include <ielementdescdict.h>
#include <isubcircuitelementdesc.h>

#include <domaccess.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <pugixml.hpp>

namespace {

// Returns null for a null desc or for one that is not a sub-circuit entry.
ISubCircuitElementDesc *entryOf(IElementDesc *desc)
{
    void *out = nullptr;
    return desc && desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &out)
        ? static_cast<ISubCircuitElementDesc *>(out)
        : nullptr;
}

QString errorOf(IElementDesc *desc)
{
    return desc->elementInfo().value(QStringLiteral("Error")).toString();
}

// The inner types of the entry at the end of chain, depth first; chain holds
// the entries being walked, outermost first.
LibraryEntryCheck::Problem walk(IElementDescDict *dict, ISubCircuitElementDesc *entry, QStringList &chain)
{
    pugi::xml_document tree;
    LibraryEntryCheck::readEntry(entry, &tree);
    const pugi::xml_node elements = tree.document_element().child("CircuitInfo").child("Elements");
    // Each type is looked at once per file; empty types and repeats of a type already seen are
    // skipped.
    QStringList seen;
    for (pugi::xml_node e = elements.child("Element"); e; e = e.next_sibling("Element")) {
        const QString type = Dorn::DomAccess::text(e.attribute("ElementType").value());
        if (type.isEmpty() || seen.contains(type))
            continue;
        seen.append(type);
        IElementDesc *inner = dict->elementDesc(type);
        if (!inner) {
            return {QStringLiteral("incomplete"),
                    QStringLiteral("holds an element of type %1, which the host does not know").arg(type)};
        }
        ISubCircuitElementDesc *innerEntry = entryOf(inner);
        // A type that is not a sub-circuit entry holds no inner elements, so there is nothing
        // further to walk.
        if (!innerEntry)
            continue;
        if (chain.contains(type)) {
            // With chain [a.subckt, b.subckt] and type a.subckt, indexOf gives 0 and the reason
            // reads "recursive: a.subckt includes b.subckt includes a.subckt".
            const QStringList path = chain.mid(chain.indexOf(type)) + QStringList(type);
            return {QStringLiteral("refused"), QStringLiteral("recursive: %1").arg(path.join(QLatin1String(" includes ")))};
        }
        const QString error = errorOf(inner);
        if (!error.isEmpty())
            return {QStringLiteral("incomplete"), QStringLiteral("holds %1, which is damaged: %2").arg(type, error)};
        // Appended before the recursive call and removed after it, so chain always holds the path
        // from the outermost entry to the one being read, and sibling branches never see each
        // other's types.
        chain.append(type);
        const LibraryEntryCheck::Problem problem = walk(dict, innerEntry, chain);
        chain.removeLast();
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace

bool LibraryEntryCheck::readEntry(ISubCircuitElementDesc *entry, pugi::xml_document *tree)
{
    // A null entry gives an empty path, which cannot be opened, so the result is false.
    QFile file(entry ? entry->subCircuitFilePath() : QString());
    return file.open(QIODevice::ReadOnly) && Dorn::DomAccess::parseTree(file.readAll(), tree);
}

QString LibraryEntryCheck::libraryFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/SubCircuits");
}

// The name must be longer than seven characters, so ".subckt" alone is refused while "a.subckt" is
// accepted.
bool LibraryEntryCheck::isLibraryTypeName(const QString &typeName)
{
    // As the plugin takes a file for an entry: that extension, in that case.
    return typeName.size() > 7 && typeName.endsWith(QLatin1String(".subckt"));
}

QString LibraryEntryCheck::filePath(IElementDesc *desc)
{
    ISubCircuitElementDesc *entry = entryOf(desc);
    return entry ? entry->subCircuitFilePath() : desc->elementTypeName();
}

LibraryEntryCheck::Problem LibraryEntryCheck::check(IElementDescDict *dict, IElementDesc *desc)
{
    ISubCircuitElementDesc *entry = entryOf(desc);
    if (!entry)
        return {};
    const QString error = errorOf(desc);
    if (!error.isEmpty())
        return {QStringLiteral("damaged"), error};
    // The chain starts with the entry itself, so an entry holding its own type is caught as
    // "recursive: a.subckt includes a.subckt".
    QStringList chain{desc->elementTypeName()};
    return walk(dict, entry, chain);
}
