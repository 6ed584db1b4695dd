#pragma once

#include "subckthost_export.h"

#include <abstractcomponent.h>

class HostElementExplorer;
class CCircuitEditorComponentPrivate;

// The host's GUI component. For now it holds the element explorer; the
// circuit editor canvas and the property editor join it the same way: made
// in the constructor, exposed through exposeService, wired in
// creationAnnounced.
class SUBCKTHOST_EXPORT CCircuitEditorComponent final : public Dorn::AbstractComponent
{
    Q_OBJECT

public:
    static Dorn::AbstractComponent *create();
    ~CCircuitEditorComponent() override;

    HostElementExplorer *elementExplorer() const;

    QWidget *fetchWidget(const QString &completeName) const override;
    void creationAnnounced() override;

private:
    CCircuitEditorComponent();
    void exposeService(const QString &objectName, QObject *object, const QString &interfaceName);

    CCircuitEditorComponentPrivate *const d;
};
