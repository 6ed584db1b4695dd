#pragma once

#include "icontainer.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

// What IQObjectLoadSave::saveObject writes of an object, as children of the
// element it is given: its meta-properties ("Property", Name and Value) and
// its editable properties ("EditableProperty", Group, Name and Value). Every
// writer and reader of those children spells them from here.
namespace SavedObjectForm {

inline const QString PropertyTag = QStringLiteral("Property");
inline const QString EditableTag = QStringLiteral("EditableProperty");
inline const QString NameAttribute = QStringLiteral("Name");
inline const QString GroupAttribute = QStringLiteral("Group");
inline const QString ValueAttribute = QStringLiteral("Value");

} // namespace SavedObjectForm

// Those children read once, apart from the document they were saved in, in
// file order: a reader that holds a file in another form, or restores many
// objects from one saved form, fills it without a DOM walk per object.
struct SavedObjectRecord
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

    static SavedObjectRecord fromDom(const QDomElement &element)
    {
        using namespace SavedObjectForm;
        SavedObjectRecord saved;
        for (QDomElement e = element.firstChildElement(PropertyTag); !e.isNull(); e = e.nextSiblingElement(PropertyTag))
            saved.properties.append({e.attribute(NameAttribute), e.attribute(ValueAttribute)});
        for (QDomElement e = element.firstChildElement(EditableTag); !e.isNull(); e = e.nextSiblingElement(EditableTag))
            saved.editables.append({e.attribute(GroupAttribute), e.attribute(NameAttribute), e.attribute(ValueAttribute)});
        return saved;
    }

    // The same children added to element, as saveObject writes them.
    void appendTo(QDomDocument &doc, QDomElement &element) const
    {
        using namespace SavedObjectForm;
        for (const Property &p : properties) {
            QDomElement e = doc.createElement(PropertyTag);
            e.setAttribute(NameAttribute, p.name);
            e.setAttribute(ValueAttribute, p.value);
            element.appendChild(e);
        }
        for (const Editable &p : editables) {
            QDomElement e = doc.createElement(EditableTag);
            e.setAttribute(GroupAttribute, p.group);
            e.setAttribute(NameAttribute, p.name);
            e.setAttribute(ValueAttribute, p.value);
            element.appendChild(e);
        }
    }
};

// A loader that also takes what was saved as a record: what loadObject does
// with an element holding those children.
class IQObjectLoadSaveExt : virtual public IContainer
{
public:
    virtual bool loadSavedObject(QObject *object, const SavedObjectRecord &saved) = 0;
};

Q_DECLARE_INTERFACE(IQObjectLoadSaveExt, "com.tarnwick.IQObjectLoadSaveExt/1.0")
