#pragma once

#include "dorn2_export.h"

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QString>

#include <utility>

class QIODevice;

namespace Dorn {

// Writes a DOM document as QDomDocument::save would, except that each
// element's attributes come in name order. QDom keeps attributes in a hash
// whose order changes with every process, so the same document would give
// different bytes on every save; files kept under version control would
// show noise.
// False when the device cannot be written.
DORN2_EXPORT bool writeDocument(const QDomDocument &document, QIODevice *device, int indent = 1);
DORN2_EXPORT QByteArray documentBytes(const QDomDocument &document, int indent = 1);

class DocumentStreamPrivate;

// The same bytes as documentBytes, written part by part: a large document
// need not be built whole. Elements are opened and closed around parts
// written in between; a part is written with its whole subtree.
class DORN2_EXPORT DocumentStream final
{
public:
    // doctype: the document type's name, none when empty.
    explicit DocumentStream(const QString &doctype, int indent = 1);
    ~DocumentStream();
    DocumentStream(const DocumentStream &) = delete;
    DocumentStream &operator=(const DocumentStream &) = delete;

    void startElement(const QString &tagName, const QList<std::pair<QString, QString>> &attributes = {});
    void endElement();
    void write(const QDomNode &node);
    // The bytes; the stream is done with.
    QByteArray finish();

private:
    DocumentStreamPrivate *d;
};

} // namespace Dorn
