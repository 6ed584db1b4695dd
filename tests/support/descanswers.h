#pragma once

// Everything a library entry's description answers, as lines of text, to
// compare two reads of the same file (pugixml's and the DOM's); and the two
// readers' trees of the same bytes.

#include "csubcircuitdesc.h"
#include "domaccess.h"

#include <QDomDocument>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <algorithm>

#include <pugixml.hpp>

namespace DescAnswers {

inline QStringList storeLines(const char *label, const Dorn::DataStore &store)
{
    QStringList keys = store.keys();
    std::sort(keys.begin(), keys.end());
    QStringList lines;
    for (const QString &key : std::as_const(keys)) {
        const QVariant value = store.value(key);
        lines << QStringLiteral("%1 [%2] = %3 (%4)")
                     .arg(QLatin1String(label), key, value.toString(), QLatin1String(value.typeName()));
    }
    return lines;
}

// withDocument: the document too (a DOM parse of the file).
inline QStringList of(const CSubCircuitDesc &desc, bool withDocument = true)
{
    QStringList lines;
    lines << QStringLiteral("readError = ") + desc.readError();
    lines << storeLines("info", desc.elementInfo());
    lines << storeLines("st", desc.stParams()) << storeLines("i", desc.iParams()) << storeLines("r", desc.rParams())
          << storeLines("ig", desc.igParams()) << storeLines("s", desc.sParams())
          << storeLines("out", desc.outputVariables()) << storeLines("ac", desc.acOutputVariables());
    const QStringList nodes = desc.nodeNames();
    lines << QStringLiteral("nodes = ") + nodes.join(QLatin1Char('|'));
    for (const QString &node : nodes)
        lines << QStringLiteral("type [%1] = %2").arg(node, desc.nodeType(node));
    lines << QStringLiteral("E = ") + desc.typeENodeNames().join(QLatin1Char('|'))
          << QStringLiteral("D = ") + desc.typeDNodeNames().join(QLatin1Char('|'))
          << QStringLiteral("T = ") + desc.typeTNodeNames().join(QLatin1Char('|'))
          << QStringLiteral("P = ") + desc.typePNodeNames().join(QLatin1Char('|'))
          << QStringLiteral("G = ") + desc.typeGNodeNames().join(QLatin1Char('|'));
    const QImage symbol = desc.symbolPixmap().toImage();
    lines << QStringLiteral("symbol = %1x%2 %3")
                 .arg(symbol.width())
                 .arg(symbol.height())
                 .arg(symbol.isNull() ? 0 : qHashBits(symbol.constBits(), size_t(symbol.sizeInBytes())));
    if (withDocument)
        lines << QStringLiteral("document = ") + desc.subCircuitDocument().toString(-1);
    return lines;
}

// The answers of the file at path read by pugixml where it can and by the
// DOM alone; empty when they agree.
inline QString answerDifference(const QString &path, bool withDocument = true)
{
    CSubCircuitDesc quick(path);
    CSubCircuitDesc::setQuickPass(false);
    CSubCircuitDesc qt(path);
    CSubCircuitDesc::setQuickPass(true);
    const QStringList quickLines = of(quick, withDocument);
    const QStringList qtLines = of(qt, withDocument);
    if (quickLines == qtLines)
        return QString();
    return QStringLiteral("answers differ:\n%1\n--- through the DOM:\n%2")
        .arg(quickLines.join(QLatin1Char('\n')), qtLines.join(QLatin1Char('\n')));
}

// A tree's elements, attributes (by name) and text as lines, in document
// order. Adjacent text of one kind reads as one, as a DOM reader takes it.
inline QStringList treeLines(const pugi::xml_document &tree)
{
    QStringList lines;
    const auto walk = [&lines](const pugi::xml_node &parent, const auto &self) -> void {
        for (const pugi::xml_node &node : parent.children()) {
            if (node.type() == pugi::node_element) {
                QStringList attributes;
                for (const pugi::xml_attribute &a : node.attributes())
                    attributes << QStringLiteral(" %1=[%2]").arg(QString::fromUtf8(a.name()), QString::fromUtf8(a.value()));
                attributes.sort();
                lines << QStringLiteral("<") + QString::fromUtf8(node.name()) + attributes.join(QString());
                self(node, self);
                lines << QStringLiteral("</") + QString::fromUtf8(node.name());
            } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
                const QString kind = node.type() == pugi::node_cdata ? QStringLiteral("cdata[") : QStringLiteral("text[");
                const QString value = QString::fromUtf8(node.value());
                if (!lines.isEmpty() && lines.last().startsWith(kind))
                    lines.last().insert(lines.last().size() - 1, value);
                else
                    lines << kind + value + QLatin1Char(']');
            }
        }
    };
    walk(tree, walk);
    return lines;
}

// Whatever pugixml reads alone, the DOM reads too, with the same elements,
// attributes and text. Empty when so, or when the file was left to the DOM.
inline QString treeDifference(const QByteArray &bytes)
{
    pugi::xml_document quick;
    bool readQuickly = false;
    Dorn::DomAccess::parseTree(bytes, &quick, nullptr, &readQuickly);
    if (!readQuickly)
        return QString();
    pugi::xml_document dom;
    QString error;
    if (!Dorn::DomAccess::parseTreeThroughDom(bytes, &dom, &error))
        return QStringLiteral("pugixml alone accepts what the DOM refuses: ") + error;
    const QStringList quickLines = treeLines(quick);
    const QStringList domLines = treeLines(dom);
    if (quickLines == domLines)
        return QString();
    return QStringLiteral("trees differ:\n%1\n--- the DOM's:\n%2")
        .arg(quickLines.join(QLatin1Char('\n')), domLines.join(QLatin1Char('\n')));
}

} // namespace DescAnswers
