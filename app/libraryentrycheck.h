#pragma once

#include <QString>

class IElementDesc;
class IElementDescDict;
class ISubCircuitElementDesc;

namespace pugi {
class xml_document;
}

// What keeps a library entry from being placed whole, in the words the
// plugin uses: the file's damage or a refusal (the description's "Error"),
// or, at any level inside it, an element type the host does not know, a
// damaged entry or the entry itself again.
class LibraryEntryCheck final
{
public:
    struct Problem
    {
        QString kind;   // "damaged", "refused", "incomplete"; empty: none
        QString reason;
        bool isEmpty() const { return kind.isEmpty(); }
    };

    // "<application dir>/SubCircuits", where the plugin keeps the library.
    static QString libraryFolder();
    // Library types are named after their files.
    static bool isLibraryTypeName(const QString &typeName);
    // The file an entry was read from; the type name when it is no entry.
    static QString filePath(IElementDesc *desc);
    static Problem check(IElementDescDict *dict, IElementDesc *desc);
    // The entry's file as a compact tree, for one question: a command that
    // asks about every entry of a library would otherwise keep every
    // entry's DOM (several times its file) to the end. False when the file
    // cannot be read or is no XML.
    static bool readEntry(ISubCircuitElementDesc *entry, pugi::xml_document *tree);
};
