/*
 * A property table that an object exposes for editing, addressed by index from 0 to
 * propertyCount() minus one. Each index has a name, a group, a value and text conversion both
 * ways. An index may also have an editor widget, which is created, filled with a value, read back,
 * and connected to a receiver's member for change notice. Every call for one property uses that
 * same index.
 */
#pragma once

#include "icontainer.h"

#include <QVariant>

class QWidget;

// Signal of implementers: propertyConfigurationChanged().
class IEditableProperties : virtual public IContainer
{
public:
    virtual int propertyCount() const = 0;
    virtual QString propertyName(int index) const = 0;
    virtual QString propertyGroup(int index) const = 0;
    virtual QVariant propertyValue(int index) const = 0;
    virtual void setPropertyValue(int index, const QVariant &value) = 0;
    virtual bool hasEditor(int index) const = 0;
    virtual QWidget *createEditor(int index) = 0;
    virtual void setEditorValue(int index, QWidget *editor, const QVariant &value) = 0;
    virtual QVariant editorValue(int index, QWidget *editor) const = 0;
    virtual bool connectEditor(int index, QWidget *editor, QObject *receiver, const char *member) = 0;
    virtual QString propertyValueString(int index) const = 0;
    virtual QVariant propertyValueFromString(int index, const QString &text) const = 0;
};

Q_DECLARE_INTERFACE(IEditableProperties, "com.tarnwick.IEditableProperties/1.0")
