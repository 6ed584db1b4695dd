#pragma once

#include "icontainer.h"

#include <QByteArray>

class QWidget;

// The property the host's property editor has just changed: its name and its
// index among the object's editable properties (-1 for a meta-property).
struct EditedProperty
{
    QByteArray name;
    int index = -1;

    const char *propertyName() const { return name.constData(); }
    int propertyIndex() const { return index; }
};

class IPropertyEditorNotifications : virtual public IContainer
{
public:
    virtual void propertyEditorShown(QWidget *propertyEditor, QObject *object) = 0;
    virtual void propertyEditorHidden(QWidget *propertyEditor, QObject *object) = 0;
    virtual void validatePropertyChange(const EditedProperty &editedProperty, QWidget *editor) = 0;
};

Q_DECLARE_INTERFACE(IPropertyEditorNotifications, "com.tarnwick.IPropertyEditorNotifications/1.0")
