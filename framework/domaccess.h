#pragma once

#include "dorn2_export.h"
#include "domelement.h"

#include <QDomDocument>
#include <QString>

namespace pugi {
class xml_document;
}

namespace Dorn {

// Finds elements by dotted tag paths ("SubCircuitInfo.Nodes.Node"). A path
// starts at the root's children; it may also start with the root's own name.
class DORN2_EXPORT DomAccess
{
public:
    explicit DomAccess(const QDomDocument &document);
    // Reads and parses the file; an unreadable or malformed file gives an
    // empty document, on which every query matches nothing.
    explicit DomAccess(const QString &filePath);

    // Deepest element nesting parse() accepts: far above what any of our
    // files holds. The DOM parser's cost grows with the square of the depth,
    // so a deeper file is refused by a linear read before it gets there.
    static constexpr int MaxNestingDepth = 256;
    // Parses bytes into document. On failure document is left empty and
    // error (when given) says why: not XML (with line and column) or nested
    // too deep.
    static bool parse(const QByteArray &bytes, QDomDocument *document, QString *error = nullptr);
    // The same read into a compact tree (pugixml) for files too large to
    // hold as a DOM: several times faster and smaller. The tree holds what
    // parse() reads, and what parse() refuses is refused the same way (then
    // the document is left empty). A file of the plain form our writers
    // write is read by pugixml alone (quick, when given, says so); any other
    // is read by parse() and copied into the tree.
    static bool parseTree(const QByteArray &bytes, pugi::xml_document *document, QString *error = nullptr,
                          bool *quick = nullptr);
    // parse() copied into the tree: what parseTree() gives a file that is
    // not of the plain form, to compare the two ways.
    static bool parseTreeThroughDom(const QByteArray &bytes, pugi::xml_document *document, QString *error = nullptr);
    // A name or value of the compact tree as text: as QString::fromUtf8,
    // except that a U+FEFF at the start is kept, as the DOM keeps it.
    static QString text(const char *utf8);

    QDomDocument document() const;
    bool isValid() const;
    DomElement query(const QString &dottedPath) const;

private:
    QDomDocument m_document;
};

} // namespace Dorn
