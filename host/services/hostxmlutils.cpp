/*
 * Small DOM helpers over documents and elements passed by value; QDom types share their nodes, so
 * writes land in the caller's tree. Text writes replace only an element's text and CDATA children.
 * Binary writes store base64 text plus Encoding and Length attributes. readBinaryData accepts data
 * only when the encoding attribute matches, the text decodes without error and the decoded size
 * equals the stored length.
 */
#include "hostxmlutils.h"

namespace {

const QString encodingAttribute = QStringLiteral("Encoding");
const QString lengthAttribute = QStringLiteral("Length");
const QString base64 = QStringLiteral("base64");

// Text content is replaced, child elements are left alone.
void replaceText(QDomDocument doc, QDomElement element, const QString &text)
{
    // The next sibling is taken before removing, since a removed node no longer leads on to the
    // remaining children.
    QDomNode child = element.firstChild();
    while (!child.isNull()) {
        const QDomNode next = child.nextSibling();
        if (child.isText() || child.isCDATASection())
            element.removeChild(child);
        child = next;
    }
    // Empty text adds no node, so an element written empty has no text child and reads back as
    // empty text.
    if (!text.isEmpty())
        element.appendChild(doc.createTextNode(text));
}

} // namespace

HostXmlUtils::HostXmlUtils(QObject *parent)
    : QObject(parent)
{
}

HostXmlUtils::~HostXmlUtils() = default;

QList<QDomElement> HostXmlUtils::childElements(const QDomElement &parent, const QString &tagName) const
{
    QList<QDomElement> result;
    for (QDomElement e = parent.firstChildElement(tagName); !e.isNull(); e = e.nextSiblingElement(tagName))
        result.append(e);
    return result;
}

QDomElement HostXmlUtils::childElement(const QDomElement &parent, const QString &tagName) const
{
    return parent.firstChildElement(tagName);
}

QDomElement HostXmlUtils::appendChildElement(QDomDocument doc, QDomElement parent, const QString &tagName) const
{
    if (doc.isNull() || parent.isNull())
        return {};
    QDomElement child = doc.createElement(tagName);
    parent.appendChild(child);
    return child;
}

void HostXmlUtils::writeTextData(QDomDocument doc, QDomElement element, const QString &text) const
{
    if (doc.isNull() || element.isNull())
        return;
    replaceText(doc, element, text);
}

QString HostXmlUtils::readTextData(const QDomElement &element) const
{
    // QDomElement::text() joins the text of all descendants, not only the direct children.
    return element.text();
}

void HostXmlUtils::writeBinaryData(QDomDocument doc, QDomElement element, const QByteArray &bytes) const
{
    if (doc.isNull() || element.isNull())
        return;
    element.setAttribute(encodingAttribute, base64);
    element.setAttribute(lengthAttribute, QString::number(bytes.size()));
    replaceText(doc, element, QString::fromLatin1(bytes.toBase64()));
}

bool HostXmlUtils::readBinaryData(const QDomElement &element, QByteArray &bytes) const
{
    // Cleared first so that every false return leaves bytes empty.
    bytes.clear();
    if (element.isNull() || element.attribute(encodingAttribute) != base64)
        return false;
    bool lengthOk = false;
    // A missing or non-numeric Length fails, so data without its length is refused; a Length of 3
    // with text that decodes to 4 bytes fails at the size check below.
    const qlonglong length = element.attribute(lengthAttribute).toLongLong(&lengthOk, 10);
    if (!lengthOk || length < 0)
        return false;

    // Surrounding whitespace, such as indentation in a pretty-printed file, is trimmed before
    // decoding.
    const QString text = element.text().trimmed();
    for (const QChar c : text) {
        // Anything outside Latin-1 cannot be base64; toLatin1() would turn it
        // into '?' and hide the damage.
        if (c.unicode() > 0x7f)
            return false;
    }
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // decoded tests false when the strict decode aborted.
    if (!decoded || decoded.decoded.size() != length)
        return false;
    bytes = std::move(decoded.decoded);
    return true;
}
