/*
 * Converts a saved object's record to and from child elements of an element. Each meta-property
 * becomes a Property element with Name and Value attributes, and each editable property an
 * EditableProperty element that also has a Group. fromDom reads only direct children with those
 * tags and keeps their document order, which the loader uses to match repeated group and name
 * pairs in turn. A missing attribute reads as an empty string.
 */
#include "hostsavedobject.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

const QString propertyTag = QStringLiteral("Property");
const QString editableTag = QStringLiteral("EditableProperty");
const QString nameAttribute = QStringLiteral("Name");
const QString groupAttribute = QStringLiteral("Group");
const QString valueAttribute = QStringLiteral("Value");

} // namespace

HostSavedObject HostSavedObject::fromDom(const QDomElement &element)
{
    HostSavedObject saved;
    for (QDomElement e = element.firstChildElement(propertyTag); !e.isNull(); e = e.nextSiblingElement(propertyTag))
        saved.properties.append({e.attribute(nameAttribute), e.attribute(valueAttribute)});
    for (QDomElement e = element.firstChildElement(editableTag); !e.isNull(); e = e.nextSiblingElement(editableTag))
        saved.editables.append({e.attribute(groupAttribute), e.attribute(nameAttribute), e.attribute(valueAttribute)});
    return saved;
}

void HostSavedObject::appendTo(QDomDocument &doc, QDomElement &element) const
{
    // All Property elements are written before any EditableProperty element; existing children and
    // the element's own attributes are left as they are.
    for (const Property &p : properties) {
        QDomElement e = doc.createElement(propertyTag);
        e.setAttribute(nameAttribute, p.name);
        e.setAttribute(valueAttribute, p.value);
        element.appendChild(e);
    }
    for (const Editable &p : editables) {
        QDomElement e = doc.createElement(editableTag);
        e.setAttribute(groupAttribute, p.group);
        e.setAttribute(nameAttribute, p.name);
        e.setAttribute(valueAttribute, p.value);
        element.appendChild(e);
    }
}
