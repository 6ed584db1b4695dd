#pragma once

// Everything a library entry's description answers, as lines of text, to
// compare two reads of the same file (pugixml's and the DOM's); and the two
// readers' trees of the same bytes.

#include "csubcircuitdesc.h"
#include "domaccess.h"
#include "treelines.h"

#include <QDomDocument>
#include <QImage>
#include <QPixmap>
#include <QStringList>

#include <algorithm>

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

} // namespace DescAnswers
