#pragma once

#include "subckthost_export.h"

#include <abstractcomponent.h>

class HostCircuitDocument;
class HostCircuitEditor;
class HostElementExplorer;
class CCircuitEditorComponentPrivate;

// The host's GUI component: the element explorer and the circuit editor with
// its canvas, each made in the constructor, exposed through exposeService and
// wired to the model component in creationAnnounced.
class SUBCKTHOST_EXPORT CCircuitEditorComponent final : public Dorn::AbstractComponent
{
    Q_OBJECT

public:
    static Dorn::AbstractComponent *create();
    ~CCircuitEditorComponent() override;

    HostElementExplorer *elementExplorer() const;
    HostCircuitEditor *circuitEditor() const;
    // The edited circuit's history and unsaved state; null before start.
    HostCircuitDocument *document() const;

    QWidget *fetchWidget(const QString &completeName) const override;
    void creationAnnounced() override;

private:
    CCircuitEditorComponent();
    void exposeService(const QString &objectName, QObject *object, const QString &interfaceName);

    CCircuitEditorComponentPrivate *const d;
};
