#pragma once

#include "subckthost_export.h"

#include <abstractcomponent.h>

// The host's property editor component: makes property editor widgets
// ("PropertyEditorComponent.propertyEditor") for whoever shows an object's
// properties, such as the circuit preview's property dialog.
class SUBCKTHOST_EXPORT PropertyEditorComponent final : public Dorn::AbstractComponent
{
    Q_OBJECT

public:
    static Dorn::AbstractComponent *create();
    ~PropertyEditorComponent() override;

    // A new HostPropertyEditor, owned by the caller; null for other names.
    QWidget *createWidget(const QString &completeName) override;

private:
    PropertyEditorComponent();
};
