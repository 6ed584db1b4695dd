#pragma once

#include "icontainer.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>

class IXmlUtils : virtual public IContainer
{
public:
    // Direct children of parent with that tag name, in document order.
    virtual QList<QDomElement> childElements(const QDomElement &parent, const QString &tagName) const = 0;
    virtual QDomElement childElement(const QDomElement &parent, const QString &tagName) const = 0;
    virtual QDomElement appendChildElement(QDomDocument doc, QDomElement parent, const QString &tagName) const = 0;
    virtual void writeTextData(QDomDocument doc, QDomElement element, const QString &text) const = 0;
    virtual QString readTextData(const QDomElement &element) const = 0;
    // Stores bytes in the element; readBinaryData gives back exactly those bytes.
    virtual void writeBinaryData(QDomDocument doc, QDomElement element, const QByteArray &bytes) const = 0;
    virtual bool readBinaryData(const QDomElement &element, QByteArray &bytes) const = 0;
};

Q_DECLARE_INTERFACE(IXmlUtils, "com.tarnwick.IXmlUtils/1.0")
