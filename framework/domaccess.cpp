#include "domaccess.h"

#include <QFile>
#include <QXmlStreamReader>

#include <pugixml.hpp>

namespace Dorn {

DomAccess::DomAccess(const QDomDocument &document)
    : m_document(document)
{
}

DomAccess::DomAccess(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument parsed;
    // A document that fails half-way must not leave a partial tree behind.
    if (parse(file.readAll(), &parsed))
        m_document = parsed;
}

bool DomAccess::parse(const QByteArray &bytes, QDomDocument *document, QString *error)
{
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
        if (token == QXmlStreamReader::StartElement && ++depth > MaxNestingDepth) {
            return fail(QStringLiteral("nested deeper than %1 elements (line %2)")
                            .arg(MaxNestingDepth)
                            .arg(reader.lineNumber()));
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    if (reader.hasError()) {
        return fail(QStringLiteral("not XML: %1 (line %2, column %3)")
                        .arg(reader.errorString())
                        .arg(reader.lineNumber())
                        .arg(reader.columnNumber()));
    }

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

bool DomAccess::parseTree(const QByteArray &bytes, pugi::xml_document *document, QString *error)
{
    pugi::xml_document local;
    pugi::xml_document &parsed = document ? *document : local;
    // The parser reads nesting without recursion; its depth is checked on
    // the tree, walked without recursion too.
    const pugi::xml_parse_result result = parsed.load_buffer(bytes.constData(), size_t(bytes.size()));
    const auto fail = [&parsed, error](const QString &why) {
        parsed.reset();
        if (error)
            *error = why;
        return false;
    };
    if (!result || !parsed.document_element()) {
        const qsizetype offset = result ? bytes.size() : qsizetype(result.offset);
        const qsizetype line = bytes.left(offset).count('\n') + 1;
        return fail(QStringLiteral("not XML: %1 (line %2)")
                        .arg(result ? QStringLiteral("no root element") : QString::fromLatin1(result.description()))
                        .arg(line));
    }
    // XML has one root; the parser would take a fragment of several.
    int roots = 0;
    for (const pugi::xml_node &top : parsed.children())
        roots += top.type() == pugi::node_element;
    if (roots != 1)
        return fail(QStringLiteral("not XML: more than one root element"));
    int depth = 1; // of node: the root is 1
    for (pugi::xml_node node = parsed.document_element(); node;) {
        if (node.type() == pugi::node_element && depth > MaxNestingDepth)
            return fail(QStringLiteral("nested deeper than %1 elements").arg(MaxNestingDepth));
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        // Up to the next sibling; the document has none, and no parent.
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }
    if (error)
        error->clear();
    return true;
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
    if (steps.contains(QString()))
        return DomElement();

    QList<QDomElement> current{root};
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
        current.swap(next);
    }
    return DomElement(current);
}

} // namespace Dorn
