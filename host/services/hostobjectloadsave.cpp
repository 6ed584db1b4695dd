#include "hostobjectloadsave.h"

#include "hostsavedobject.h"

#include <ieditableproperties.h>

#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QVarLengthArray>

#include <algorithm>

using namespace SavedObjectForm;

namespace {

IEditableProperties *editablePropertiesOf(QObject *object)
{
    return static_cast<IEditableProperties *>(object->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
}

// Property name -> index, per class: a hierarchy restores thousands of
// elements of a few classes, each property looked up by name.
struct PropertyIndexes
{
    QByteArray className; // a class of a plug-in loaded later may take the address
    QHash<QString, int> byName;
};

int propertyIndex(const QMetaObject *meta, const QString &name)
{
    static QHash<const QMetaObject *, PropertyIndexes> known;
    auto it = known.find(meta);
    if (it == known.end() || it->className != meta->className()) {
        PropertyIndexes indexes;
        indexes.className = meta->className();
        // From the first to the last: a name a subclass declares again
        // answers the subclass's, as indexOfProperty does.
        for (int i = 0; i < meta->propertyCount(); ++i)
            indexes.byName.insert(QString::fromLatin1(meta->property(i).name()), i);
        it = known.insert(meta, indexes);
    }
    return it->byName.value(name, -1);
}

bool saveable(const QMetaProperty &p)
{
    return p.isStored() && p.isWritable() && p.isReadable()
        && qstrcmp(p.name(), "objectName") != 0;
}

} // namespace

HostObjectLoadSave::HostObjectLoadSave(QObject *parent)
    : QObject(parent)
{
}

HostObjectLoadSave::~HostObjectLoadSave() = default;

bool HostObjectLoadSave::saveObject(QObject *object, QDomDocument doc, QDomElement element)
{
    if (!object || doc.isNull() || element.isNull())
        return false;
    save(object).appendTo(doc, element);
    return true;
}

HostSavedObject HostObjectLoadSave::save(QObject *object) const
{
    HostSavedObject saved;
    if (!object)
        return saved;
    const QMetaObject *meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!saveable(p))
            continue;
        const QVariant value = p.read(object);
        QString text;
        if (p.isEnumType())
            text = QString::number(value.toInt());
        else if (value.canConvert<QString>())
            text = value.toString();
        else
            continue; // pointers and the like cannot be written as text
        saved.properties.append({QString::fromLatin1(p.name()), text});
    }
    if (IEditableProperties *props = editablePropertiesOf(object)) {
        saved.editables.reserve(props->propertyCount());
        for (int i = 0; i < props->propertyCount(); ++i)
            saved.editables.append({props->propertyGroup(i), props->propertyName(i), props->propertyValueString(i)});
    }
    return saved;
}

bool HostObjectLoadSave::loadObject(QObject *object, QDomDocument, QDomElement element)
{
    if (!object || element.isNull())
        return false;
    return load(object, HostSavedObject::fromDom(element));
}

bool HostObjectLoadSave::load(QObject *object, const HostSavedObject &saved)
{
    if (!object)
        return false;
    const QMetaObject *meta = object->metaObject();
    for (const HostSavedObject::Property &e : saved.properties) {
        const int index = propertyIndex(meta, e.name);
        if (index < 0)
            continue;
        const QMetaProperty p = meta->property(index);
        if (!saveable(p))
            continue;
        const QString &text = e.value;
        QVariant value(text);
        if (p.isEnumType()) {
            // Only a value the enumeration has: the setter takes what it is
            // given as one of its values (a flip of 5 is none of them).
            bool ok = false;
            const int number = text.toInt(&ok);
            const QMetaEnum e = p.enumerator();
            if (!ok || (e.isFlag() ? e.valueToKeys(number).isEmpty() && number != 0 : !e.valueToKey(number)))
                continue;
            value = number;
        } else if (!value.convert(p.metaType())) {
            continue;
        }
        p.write(object, value);
    }

    IEditableProperties *props = editablePropertiesOf(object);
    if (!props)
        return true;
    // Properties are matched by group and name; a repeated pair matches the
    // next one of that pair.
    // On the stack for the usual few properties: a placement loads thousands of elements.
    QVarLengthArray<bool, 64> taken(props->propertyCount());
    std::fill(taken.begin(), taken.end(), false);
    QList<const HostSavedObject::Editable *> unmatched;
    for (const HostSavedObject::Editable &e : saved.editables) {
        bool matched = false;
        for (int i = 0; i < props->propertyCount() && i < taken.size(); ++i) {
            if (taken.at(i) || props->propertyGroup(i) != e.group || props->propertyName(i) != e.name)
                continue;
            taken[i] = true;
            matched = true;
            props->setPropertyValue(i, props->propertyValueFromString(i, e.value));
            break;
        }
        if (!matched && e.group != QLatin1String("Nodes"))
            unmatched.append(&e);
    }
    // A parameter moved into or out of a group since it was saved keeps its
    // value: matched by name alone, among parameters nothing else took.
    for (const HostSavedObject::Editable *e : std::as_const(unmatched)) {
        for (int i = 0; i < props->propertyCount() && i < taken.size(); ++i) {
            if (taken.at(i) || props->propertyGroup(i) == QLatin1String("Nodes") || props->propertyName(i) != e->name)
                continue;
            taken[i] = true;
            props->setPropertyValue(i, props->propertyValueFromString(i, e->value));
            break;
        }
    }
    return true;
}
