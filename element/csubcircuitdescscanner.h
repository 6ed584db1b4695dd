#pragma once

#include "subcircuit_export.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

class CSubCircuitDescScannerPrivate;

// The description's quick pass over a library file's bytes: checks that the
// file is well-formed and hands out the tokens QXmlStreamReader would
// (elements with their attributes, text), several times faster. It knows
// the plain form library files take: UTF-8, at most a document type name,
// ASCII names, no processing instructions. On anything else, and on any
// fault, it stops as refused, and the caller reads the file with
// QXmlStreamReader instead, whose answers and error messages then stand.
// So everything it accepts must be what Qt's reader accepts, read alike.
//
// The members answer as QXmlStreamReader's of the same names, so one
// template reads the description from either.
class SUBCIRCUIT_EXPORT CSubCircuitDescScanner final
{
public:
    static constexpr qsizetype DefaultChunkSize = 64 * 1024;
    class Attribute
    {
    public:
        Attribute(QString name, QString value) : m_name(std::move(name)), m_value(std::move(value)) {}
        QStringView qualifiedName() const { return m_name; }
        QStringView value() const { return m_value; }

    private:
        QString m_name;
        QString m_value;
    };
    class Attributes : public QList<Attribute>
    {
    public:
        // Null when absent, as QXmlStreamAttributes::value.
        QStringView value(QLatin1String qualifiedName) const;
    };

    // Bytes the caller keeps for the scanner's lifetime.
    explicit CSubCircuitDescScanner(QByteArrayView bytes);
    // The device from its current position to its end, read chunkSize
    // bytes at a time into a buffer that grows only to the longest token:
    // a large file costs neither memory nor fresh pages of its size.
    explicit CSubCircuitDescScanner(QIODevice *device, qsizetype chunkSize = DefaultChunkSize);
    ~CSubCircuitDescScanner();
    CSubCircuitDescScanner(const CSubCircuitDescScanner &) = delete;
    CSubCircuitDescScanner &operator=(const CSubCircuitDescScanner &) = delete;

    // StartElement, EndElement, Characters, EndDocument, or Invalid once refused.
    QXmlStreamReader::TokenType readNext();
    bool atEnd() const;
    // True once refused: the file is for QXmlStreamReader to judge.
    bool hasError() const;
    void raiseError(const QString &message = QString());

    // Of the element just opened or closed.
    QLatin1String qualifiedName() const;
    // Of the element just opened.
    Attributes attributes() const;
    // Of the text just read: Qt's reader may split text with references,
    // line ends or CDATA into other tokens than this one, so asking for such
    // text refuses the file (answers an empty view).
    bool isWhitespace() const;
    bool isCDATA() const;
    QStringView text();

    // The bytes read so far and their hash: the whole file's once the
    // document ended (EndDocument). The hash is contentHash()'s of the same
    // bytes, however they came in.
    qint64 bytesRead() const;
    size_t bytesHash() const;
    static size_t contentHash(QByteArrayView bytes);

private:
    CSubCircuitDescScannerPrivate *d;
};
