#pragma once

#include "subckthost_export.h"

#include <QStringList>

// Entry point of the reference host for the application and for tests.
class SUBCKTHOST_EXPORT ReferenceHost
{
public:
    // Hands the framework the host's components (CCircuitSolverComponent,
    // CCircuitEditorComponent, PropertyEditorComponent) so they are created
    // before any loaded plugin. omittedServices lists bare interface names
    // ("IXmlUtils", ...) whose objects the host then does not expose;
    // "IPropertyEditor" leaves out the property editor component. Call
    // before startComponents().
    static void registerComponents(const QStringList &omittedServices = {});
    // The list given to the last registerComponents().
    static QStringList omittedServices();
    static bool isOmitted(const QString &interfaceName);
};
