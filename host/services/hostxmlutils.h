#pragma once

#include "subckthost_export.h"

#include <ixmlutils.h>

#include <QObject>

// XML helpers of the host. Binary data is stored as base64 text with its
// length, so any byte sequence (empty, NUL bytes, invalid UTF-8) survives.
class SUBCKTHOST_EXPORT HostXmlUtils final : public QObject, public virtual IXmlUtils
{
    Q_OBJECT
    Q_INTERFACES(IXmlUtils)

public:
    explicit HostXmlUtils(QObject *parent = nullptr);
    ~HostXmlUtils() override;

    QObject *containerObject() override { return this; }

    QList<QDomElement> childElements(const QDomElement &parent, const QString &tagName) const override;
    QDomElement childElement(const QDomElement &parent, const QString &tagName) const override;
    QDomElement appendChildElement(QDomDocument doc, QDomElement parent, const QString &tagName) const override;
    void writeTextData(QDomDocument doc, QDomElement element, const QString &text) const override;
    QString readTextData(const QDomElement &element) const override;
    void writeBinaryData(QDomDocument doc, QDomElement element, const QByteArray &bytes) const override;
    bool readBinaryData(const QDomElement &element, QByteArray &bytes) const override;
};
