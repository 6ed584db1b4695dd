#pragma once

// Everything a library entry's description answers, as lines of text, to
// compare two reads of the same file (the quick pass and Qt's reader); and
// the two readers' tokens of the same bytes.

#include "csubcircuitdesc.h"
#include "csubcircuitdescscanner.h"

#include <QBuffer>
#include <QDomDocument>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QXmlStreamReader>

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

// The answers of the file at path read by the quick pass and by Qt's
// reader alone; empty when they agree.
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
    return QStringLiteral("answers differ:\n%1\n--- Qt's reader:\n%2")
        .arg(quickLines.join(QLatin1Char('\n')), qtLines.join(QLatin1Char('\n')));
}

// A reader's tokens as lines: elements with their attributes and, when
// withText, the text inside the root (CDATA and white space marked).
template<typename Reader>
QStringList tokens(Reader &reader, bool withText)
{
    QStringList lines;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            QString line = QStringLiteral("<") + reader.qualifiedName().toString();
            for (const auto &a : reader.attributes())
                line += QStringLiteral(" %1=[%2]").arg(a.qualifiedName().toString(), a.value().toString());
            lines << line;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            lines << QStringLiteral("</") + reader.qualifiedName().toString();
            break;
        case QXmlStreamReader::Characters:
            if (withText && depth > 0) {
                lines << QStringLiteral("%1%2[%3]")
                             .arg(reader.isCDATA() ? QStringLiteral("cdata") : QStringLiteral("text"),
                                  reader.isWhitespace() ? QStringLiteral(" white") : QString(),
                                  reader.text().toString());
            }
            break;
        default:
            break;
        }
    }
    return lines;
}

// Whatever the quick pass accepts, Qt's reader accepts with the same
// elements and attributes, and the same text tokens where the quick pass
// vouches for its text. Empty when so.
inline QString tokenDifference(const QByteArray &bytes)
{
    auto qtTokens = [&bytes](bool withText, QString *error) {
        QXmlStreamReader reader(bytes);
        reader.setNamespaceProcessing(false);
        const QStringList lines = tokens(reader, withText);
        if (reader.hasError())
            *error = reader.errorString();
        return lines;
    };
    auto differ = [](const char *what, const QStringList &quick, const QStringList &qt) {
        return QStringLiteral("%1 differ:\n%2\n--- Qt's reader:\n%3")
            .arg(QLatin1String(what), quick.join(QLatin1Char('\n')), qt.join(QLatin1Char('\n')));
    };
    for (const bool withText : {false, true}) {
        CSubCircuitDescScanner scanner(bytes);
        const QStringList quick = tokens(scanner, withText);
        if (scanner.hasError())
            return QString(); // left to Qt's reader
        QString error;
        const QStringList qt = qtTokens(withText, &error);
        if (!error.isEmpty())
            return QStringLiteral("the quick pass accepts what Qt's reader refuses: ") + error;
        if (quick != qt)
            return differ(withText ? "text tokens" : "elements", quick, qt);
    }
    return QString();
}

// The quick pass reading the bytes in small chunks answers as it does with
// them whole: the same tokens, refusals, size and hash. Empty when so.
inline QString chunkDifference(const QByteArray &bytes)
{
    for (const bool withText : {false, true}) {
        CSubCircuitDescScanner whole(bytes);
        const QStringList wholeTokens = tokens(whole, withText);
        for (const qsizetype chunk : {1, 2, 3, 7, 64}) {
            QBuffer device;
            device.setData(bytes);
            device.open(QIODevice::ReadOnly);
            CSubCircuitDescScanner chunked(&device, chunk);
            const QStringList chunkedTokens = tokens(chunked, withText);
            const QString where = QStringLiteral(" in chunks of %1").arg(chunk);
            if (chunked.hasError() != whole.hasError())
                return QStringLiteral("refusals differ") + where;
            if (chunkedTokens != wholeTokens)
                return QStringLiteral("tokens differ") + where;
            if (!whole.hasError()
                && (chunked.bytesRead() != bytes.size()
                    || chunked.bytesHash() != CSubCircuitDescScanner::contentHash(bytes)))
                return QStringLiteral("size or hash differs") + where;
        }
    }
    return QString();
}

} // namespace DescAnswers
