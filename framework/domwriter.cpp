/*
 * Serializes a DOM document through QXmlStreamWriter into a byte buffer, sorting each element's
 * attributes by name so that equal contents give equal bytes. documentBytes and writeDocument send
 * each top-level node through a DocumentStream, which owns the buffer and the writer. writeNode
 * walks each node's subtree recursively. A stream is used in order: construct it (the doctype is
 * written there), make any mix of startElement/endElement and write calls, then call finish to
 * take the bytes.
 */
#include "domwriter.h"

#include <QBuffer>
#include <QDomNamedNodeMap>
#include <QIODevice>
#include <QStringList>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>

namespace Dorn {

namespace {

// Attributes in name order: the same file for the same contents.
void writeSortedAttributes(QXmlStreamWriter &writer, QList<std::pair<QString, QString>> attributes)
{
    // Pairs compare by name, then by value, so (b,1),(a,2) is written as a=2 then b=1.
    std::sort(attributes.begin(), attributes.end());
    for (const auto &[name, value] : std::as_const(attributes))
        writer.writeAttribute(name, value);
}

void writeNode(QXmlStreamWriter &writer, const QDomNode &node)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        writer.writeStartElement(element.tagName());
        const QDomNamedNodeMap attributes = element.attributes();
        QList<std::pair<QString, QString>> pairs;
        pairs.reserve(attributes.count());
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomNode attribute = attributes.item(i);
            pairs.append({attribute.nodeName(), attribute.nodeValue()});
        }
        // Moved, since the sort works on its own copy of the list.
        writeSortedAttributes(writer, std::move(pairs));
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
            writeNode(writer, child);
        writer.writeEndElement();
        break;
    }
    case QDomNode::TextNode:
        writer.writeCharacters(node.nodeValue());
        break;
    case QDomNode::CDATASectionNode:
        writer.writeCDATA(node.nodeValue());
        break;
    case QDomNode::CommentNode:
        writer.writeComment(node.nodeValue());
        break;
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction instruction = node.toProcessingInstruction();
        // The XML declaration is the writer's own.
        if (instruction.target() == QLatin1String("xml"))
            writer.writeStartDocument();
        else
            writer.writeProcessingInstruction(instruction.target(), instruction.data());
        break;
    }
    // Other node types, the document type among them, write nothing here; the stream's constructor
    // writes the doctype.
    default:
        break;
    }
}

} // namespace

bool writeDocument(const QDomDocument &document, QIODevice *device, int indent)
{
    if (!device || !device->isWritable())
        return false;
    const QByteArray bytes = documentBytes(document, indent);
    // True only when a single write call takes every byte; a partial write counts as failure.
    return device->write(bytes) == bytes.size();
}

QByteArray documentBytes(const QDomDocument &document, int indent)
{
    const QDomDocumentType type = document.doctype();
    DocumentStream stream(type.isNull() ? QString() : type.name(), indent);
    for (QDomNode child = document.firstChild(); !child.isNull(); child = child.nextSibling())
        stream.write(child);
    return stream.finish();
}

class DocumentStreamPrivate
{
public:
    // Declared before buffer, which is built on its address: members are constructed in
    // declaration order.
    QByteArray bytes;
    QBuffer buffer{&bytes};
    QXmlStreamWriter writer;
};

DocumentStream::DocumentStream(const QString &doctype, int indent)
    : d(new DocumentStreamPrivate)
{
    d->buffer.open(QIODevice::WriteOnly);
    d->writer.setDevice(&d->buffer);
    // A negative indent turns formatting off, so the writer adds no line breaks of its own; 0
    // breaks lines without indenting.
    d->writer.setAutoFormatting(indent >= 0);
    d->writer.setAutoFormattingIndent(indent);
    if (!doctype.isEmpty())
        d->writer.writeDTD(QStringLiteral("<!DOCTYPE %1>").arg(doctype));
}

DocumentStream::~DocumentStream()
{
    delete d;
}

void DocumentStream::startElement(const QString &tagName, const QList<std::pair<QString, QString>> &attributes)
{
    d->writer.writeStartElement(tagName);
    writeSortedAttributes(d->writer, attributes);
}

void DocumentStream::endElement()
{
    d->writer.writeEndElement();
}

void DocumentStream::write(const QDomNode &node)
{
    writeNode(d->writer, node);
}

QByteArray DocumentStream::finish()
{
    d->writer.writeEndDocument();
    d->buffer.close();
    // The stream writer starts its first line with a line break; QDom does not.
    if (d->bytes.startsWith('\n'))
        d->bytes.remove(0, 1);
    // Hands out the bytes and leaves the stream's own array empty.
    return std::exchange(d->bytes, QByteArray());
}

} // namespace Dorn
