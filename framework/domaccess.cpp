/*
 * Turns XML bytes into a QDomDocument after a first streaming pass that rejects documents nested
 * deeper than MaxNestingDepth or carrying a character 0 in an attribute name. It also answers
 * dotted-path queries against the loaded document. parseTree fills a pugixml tree, first through
 * PlainTreeReader and, when that declines, by parsing to DOM and copying the elements, attributes
 * and text across. The file constructor keeps a document only when parse succeeds, so isValid
 * tells whether anything was loaded.
 */
#include "domaccess.h"

#include "plaintreereader.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cstring>

#include <pugixml.hpp>

namespace Dorn {

namespace {

// toStdString gives UTF-8 bytes, the encoding in which pugixml's char strings are set.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The DOM's elements, attributes and text under from, appended to to; an
// entity reference's expansion stands in its place. Comments and processing
// instructions are of no use to a reader. Nesting is bounded by parse()'s
// depth limit.
void copyChildren(const QDomNode &from, pugi::xml_node to)
{
    for (QDomNode node = from.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            pugi::xml_node element = to.append_child(utf8(node.nodeName()).c_str());
            const QDomNamedNodeMap attributes = node.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomNode a = attributes.item(i);
                element.append_attribute(utf8(a.nodeName()).c_str()).set_value(utf8(a.nodeValue()).c_str());
            }
            copyChildren(node, element);
        } else if (node.isCDATASection()) {
            to.append_child(pugi::node_cdata).set_value(utf8(node.nodeValue()).c_str());
        } else if (node.isText()) {
            to.append_child(pugi::node_pcdata).set_value(utf8(node.nodeValue()).c_str());
        } else if (node.isEntityReference()) {
            copyChildren(node, to);
        }
    }
}

} // namespace

DomAccess::DomAccess(const QDomDocument &document)
    : m_document(document)
{
}

DomAccess::DomAccess(const QString &filePath)
{
    QFile file(filePath);
    // An unreadable file leaves m_document empty, so isValid returns false.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument parsed;
    // A document that fails half-way must not leave a partial tree behind.
    if (parse(file.readAll(), &parsed))
        m_document = parsed;
}

bool DomAccess::parse(const QByteArray &bytes, QDomDocument *document, QString *error)
{
    // Every failure clears the caller's document and reports why. Both pointers may be null, in
    // which case parse only validates.
    const auto fail = [document, error](const QString &why) {
        if (document)
            document->clear();
        if (error)
            *error = why;
        return false;
    };

    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // depth counts open elements. The start tag that takes it past MaxNestingDepth fails at
        // once, before the DOM parse could recurse that deep.
        if (token == QXmlStreamReader::StartElement && ++depth > MaxNestingDepth) {
            return fail(QStringLiteral("nested deeper than %1 elements (line %2)")
                            .arg(MaxNestingDepth)
                            .arg(reader.lineNumber()));
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
        // Qt's reader takes a character 0 in an attribute name, which XML
        // allows nowhere (and a tree's names would end at it).
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &a : attributes) {
                if (a.qualifiedName().contains(QChar(0))) {
                    return fail(QStringLiteral("not XML: character 0 in an attribute name (line %1)")
                                    .arg(reader.lineNumber()));
                }
            }
        }
    }
    if (reader.hasError()) {
        return fail(QStringLiteral("not XML: %1 (line %2, column %3)")
                        .arg(reader.errorString())
                        .arg(reader.lineNumber())
                        .arg(reader.columnNumber()));
    }

    // The bytes are parsed a second time here, since the first pass only checked them; this DOM
    // replaces document only on success.
    QDomDocument parsed;
    QString message;
    int line = 0;
    int column = 0;
    if (!parsed.setContent(bytes, &message, &line, &column))
        return fail(QStringLiteral("not XML: %1 (line %2, column %3)").arg(message).arg(line).arg(column));
    if (document)
        *document = parsed;
    if (error)
        error->clear();
    return true;
}

bool DomAccess::parseTree(const QByteArray &bytes, pugi::xml_document *document, QString *error, bool *quick)
{
    pugi::xml_document local;
    // With no document given, the parse goes into a local tree and only the result counts.
    pugi::xml_document &tree = document ? *document : local;
    const bool plain = PlainTreeReader().read(bytes, &tree);
    if (quick)
        *quick = plain;
    if (!plain)
        return parseTreeThroughDom(bytes, &tree, error);
    if (error)
        error->clear();
    return true;
}

bool DomAccess::parseTreeThroughDom(const QByteArray &bytes, pugi::xml_document *document, QString *error)
{
    pugi::xml_document local;
    pugi::xml_document &tree = document ? *document : local;
    // Clears whatever tree held, including partial output from PlainTreeReader, so a failed parse
    // leaves it empty.
    tree.reset();
    QDomDocument parsed;
    if (!parse(bytes, &parsed, error))
        return false;
    copyChildren(parsed, tree);
    return true;
}

// For input starting with the UTF-8 byte order mark, the extra U+FEFF in front replaces the one
// fromUtf8 drops, so the text keeps its leading character.
QString DomAccess::text(const char *utf8)
{
    // fromUtf8 takes the first U+FEFF for a byte order mark and drops it.
    if (std::strncmp(utf8, "\xEF\xBB\xBF", 3) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(utf8);
    return QString::fromUtf8(utf8);
}

QDomDocument DomAccess::document() const
{
    return m_document;
}

bool DomAccess::isValid() const
{
    return !m_document.documentElement().isNull();
}

DomElement DomAccess::query(const QString &dottedPath) const
{
    const QDomElement root = m_document.documentElement();
    if (root.isNull() || dottedPath.isEmpty())
        return DomElement();
    const QStringList steps = dottedPath.split(QLatin1Char('.'));
    // An empty step, as in "a..b" or a trailing dot, matches nothing.
    if (steps.contains(QString()))
        return DomElement();

    QList<QDomElement> current{root};
    // The first step may name the root or its children. With root "config", both "config.window"
    // and "window" select the root's window children, and a bare "config" returns the root itself.
    qsizetype first = steps.first() == root.tagName() ? 1 : 0;
    // Every current match sits at the same depth, so their subtrees are
    // disjoint and collecting children match by match keeps document order.
    for (qsizetype i = first; i < steps.size() && !current.isEmpty(); ++i) {
        const QString &tag = steps.at(i);
        QList<QDomElement> next;
        for (const QDomElement &parent : std::as_const(current)) {
            for (QDomElement child = parent.firstChildElement(tag); !child.isNull();
                 child = child.nextSiblingElement(tag))
                next.append(child);
        }
        // Once a step finds nothing, the loop stops and the result is built from an empty list.
        current.swap(next);
    }
    return DomElement(current);
}

} // namespace Dorn
