#include "domwriter.h"

#include <QBuffer>
#include <QDomNamedNodeMap>
#include <QIODevice>
#include <QStringList>
#include <QXmlStreamWriter>

#include <algorithm>

namespace Dorn {

namespace {

void writeNode(QXmlStreamWriter &writer, const QDomNode &node)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode: {
        const QDomElement element = node.toElement();
        writer.writeStartElement(element.tagName());
        const QDomNamedNodeMap attributes = element.attributes();
        QStringList names;
        names.reserve(attributes.count());
        for (int i = 0; i < attributes.count(); ++i)
            names.append(attributes.item(i).nodeName());
        std::sort(names.begin(), names.end());
        for (const QString &name : std::as_const(names))
            writer.writeAttribute(name, element.attribute(name));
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
    return device->write(bytes) == bytes.size();
}

QByteArray documentBytes(const QDomDocument &document, int indent)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(indent >= 0);
    writer.setAutoFormattingIndent(indent);
    const QDomDocumentType type = document.doctype();
    if (!type.isNull() && !type.name().isEmpty())
        writer.writeDTD(QStringLiteral("<!DOCTYPE %1>").arg(type.name()));
    for (QDomNode child = document.firstChild(); !child.isNull(); child = child.nextSibling())
        writeNode(writer, child);
    writer.writeEndDocument();
    buffer.close();
    // The stream writer starts its first line with a line break; QDom does not.
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);
    return bytes;
}

} // namespace Dorn
