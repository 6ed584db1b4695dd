#pragma once

#include <QByteArray>

namespace pugi {
class xml_document;
}

namespace Dorn {

class PlainTreeReaderPrivate;

// Reads a file of the plain form our writers write into a pugixml tree,
// vouching that the DOM (DomAccess::parse) would read the same elements,
// attributes and text from it: UTF-8 without any other encoding declared,
// at most a document type name, ASCII names without namespaces, no
// processing instructions, at most DomAccess::MaxNestingDepth levels.
// pugixml takes much that the DOM refuses (a repeated attribute, '<' in a
// value, an undeclared entity, text after the root...), so everything it
// does not check is checked here. A file it does not vouch for, well-formed
// or not, is for the DOM to judge: read() then answers false and the
// document is left empty.
class PlainTreeReader final
{
public:
    PlainTreeReader();
    ~PlainTreeReader();
    PlainTreeReader(const PlainTreeReader &) = delete;
    PlainTreeReader &operator=(const PlainTreeReader &) = delete;

    bool read(const QByteArray &bytes, pugi::xml_document *document);

private:
    PlainTreeReaderPrivate *const d;
};

} // namespace Dorn
