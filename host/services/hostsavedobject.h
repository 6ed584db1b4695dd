#pragma once

#include "subckthost_export.h"

#include <QList>
#include <QString>

class QDomDocument;
class QDomElement;

// What HostObjectLoadSave saved of an object, apart from the document it was
// saved in: its meta-properties ("Property" children) and its editable
// properties ("EditableProperty" children), in file order. A reader that
// holds the file in another form fills it without a DOM element per object.
struct SUBCKTHOST_EXPORT HostSavedObject
{
    struct Property
    {
        QString name;
        QString value;
    };
    struct Editable
    {
        QString group;
        QString name;
        QString value;
    };

    QList<Property> properties;
    QList<Editable> editables;

    static HostSavedObject fromDom(const QDomElement &element);
    // The same children added to element, as saveObject writes them.
    void appendTo(QDomDocument &doc, QDomElement &element) const;
};
