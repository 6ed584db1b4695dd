#pragma once

// A document's elements, attributes (by name) and text as lines, in
// document order, from a pugixml tree or from Qt's DOM: to compare two
// reads of the same bytes. Adjacent text of one kind reads as one, as a
// DOM reader takes it; comments and processing instructions are left out.

#include <domaccess.h>

#include <QDomDocument>
#include <QStringList>

#include <pugixml.hpp>

namespace TreeLines {

inline void addText(QStringList &lines, bool cdata, const QString &value)
{
    const QString kind = cdata ? QStringLiteral("cdata[") : QStringLiteral("text[");
    if (!lines.isEmpty() && lines.last().startsWith(kind))
        lines.last().insert(lines.last().size() - 1, value);
    else
        lines << kind + value + QLatin1Char(']');
}

inline QString startLine(const QString &name, QStringList attributes)
{
    attributes.sort();
    return QStringLiteral("<") + name + attributes.join(QString());
}

inline void addChildren(QStringList &lines, const pugi::xml_node &parent)
{
    for (const pugi::xml_node &node : parent.children()) {
        if (node.type() == pugi::node_element) {
            QStringList attributes;
            for (const pugi::xml_attribute &a : node.attributes())
                attributes << QStringLiteral(" %1=[%2]").arg(Dorn::DomAccess::text(a.name()), Dorn::DomAccess::text(a.value()));
            lines << startLine(Dorn::DomAccess::text(node.name()), attributes);
            addChildren(lines, node);
            lines << QStringLiteral("</") + Dorn::DomAccess::text(node.name());
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            addText(lines, node.type() == pugi::node_cdata, Dorn::DomAccess::text(node.value()));
        }
    }
}

// An entity reference's expansion stands in its place.
inline void addChildren(QStringList &lines, const QDomNode &parent)
{
    for (QDomNode node = parent.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isElement()) {
            QStringList attributes;
            const QDomNamedNodeMap map = node.attributes();
            for (int i = 0; i < map.count(); ++i)
                attributes << QStringLiteral(" %1=[%2]").arg(map.item(i).nodeName(), map.item(i).nodeValue());
            lines << startLine(node.nodeName(), attributes);
            addChildren(lines, node);
            lines << QStringLiteral("</") + node.nodeName();
        } else if (node.isCDATASection() || node.isText()) {
            addText(lines, node.isCDATASection(), node.nodeValue());
        } else if (node.isEntityReference()) {
            addChildren(lines, node);
        }
    }
}

inline QStringList of(const pugi::xml_document &tree)
{
    QStringList lines;
    addChildren(lines, tree);
    return lines;
}

inline QStringList of(const QDomDocument &document)
{
    QStringList lines;
    addChildren(lines, document);
    return lines;
}

// parseTree() reads what the DOM reads, with the same elements, attributes
// and text, and refuses what it refuses: whether pugixml read the bytes
// alone or the DOM's document was copied. Empty when so.
inline QString difference(const QByteArray &bytes)
{
    QDomDocument dom;
    QString domError;
    const bool domParsed = Dorn::DomAccess::parse(bytes, &dom, &domError);
    pugi::xml_document tree;
    bool quick = false;
    QString error;
    const bool parsed = Dorn::DomAccess::parseTree(bytes, &tree, &error, &quick);
    const QString how = quick ? QStringLiteral("pugixml alone") : QStringLiteral("the copy of the DOM");
    if (parsed != domParsed) {
        return QStringLiteral("%1 %2 what the DOM %3: %4")
            .arg(how, parsed ? QStringLiteral("accepts") : QStringLiteral("refuses"),
                 domParsed ? QStringLiteral("accepts") : QStringLiteral("refuses"), parsed ? domError : error);
    }
    if (!parsed)
        return QString();
    const QStringList treeLines = of(tree);
    const QStringList domLines = of(dom);
    if (treeLines == domLines)
        return QString();
    return QStringLiteral("trees differ, %1:\n%2\n--- the DOM's:\n%3")
        .arg(how, treeLines.join(QLatin1Char('\n')), domLines.join(QLatin1Char('\n')));
}

} // namespace TreeLines
