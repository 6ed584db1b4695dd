/*
 * Makes the property editor component and, when asked by the complete name of the property editor,
 * a new HostPropertyEditor widget; any other name gets null.
 */
#include "propertyeditorcomponent.h"

#include "hostpropertyeditor.h"

Dorn::AbstractComponent *PropertyEditorComponent::create()
{
    return new PropertyEditorComponent;
}

PropertyEditorComponent::PropertyEditorComponent() = default;

PropertyEditorComponent::~PropertyEditorComponent() = default;

QWidget *PropertyEditorComponent::createWidget(const QString &completeName)
{
    if (completeName == QLatin1String("PropertyEditorComponent.propertyEditor"))
        return new HostPropertyEditor;
    return nullptr;
}
