/*
 * Builds the host's element explorer and circuit editor when constructed. Each is offered as a
 * named object unless ReferenceHost omits its interface, and their widgets are handed out by the
 * last part of a dotted name. When the factory announces creation, it finds the solver component
 * and depends on it. It then feeds the explorer its element descriptions, routes an activated type
 * to a placement at the view's centre, and gives the editor the circuit and a document that is
 * made once. The destructor withdraws what it exposed before deleting it.
 */
#include "ccircuiteditorcomponent.h"

#include "ccircuitsolvercomponent.h"
#include "hostcircuitdocument.h"
#include "hostcircuiteditor.h"
#include "hostobjectloadsave.h"
#include "hostelementexplorer.h"
#include "referencehost.h"

#include <componentfactory.h>
#include <icircuitview.h>

#include <QGraphicsView>
#include <QPointer>

class CCircuitEditorComponentPrivate
{
public:
    // The main window may take the explorer into a dock and delete it first.
    QPointer<HostElementExplorer> explorer;
    HostCircuitEditor *editor = nullptr;
    // Null until creationAnnounced finds the solver component; owned and deleted here.
    HostCircuitDocument *document = nullptr;
};

Dorn::AbstractComponent *CCircuitEditorComponent::create()
{
    return new CCircuitEditorComponent;
}

CCircuitEditorComponent::CCircuitEditorComponent()
    : d(new CCircuitEditorComponentPrivate)
{
    d->explorer = new HostElementExplorer;
    exposeService(QStringLiteral("elementExplorer"), d->explorer, QStringLiteral("IElementExplorer"));
    d->editor = new HostCircuitEditor;
    exposeService(QStringLiteral("circuitEditor"), d->editor, QStringLiteral("ICircuitEditor"));
}

CCircuitEditorComponent::~CCircuitEditorComponent()
{
    // Null when something else has already deleted the explorer; then withdrawing and deleting it
    // again are skipped.
    if (d->explorer) {
        withdrawObject(d->explorer);
        delete d->explorer.data();
    }
    withdrawObject(d->editor);
    delete d->editor;
    delete d->document;
    delete d;
}

HostElementExplorer *CCircuitEditorComponent::elementExplorer() const
{
    return d->explorer;
}

HostCircuitEditor *CCircuitEditorComponent::circuitEditor() const
{
    return d->editor;
}

HostCircuitDocument *CCircuitEditorComponent::document() const
{
    return d->document;
}

QWidget *CCircuitEditorComponent::fetchWidget(const QString &completeName) const
{
    // Example: "main.canvas.elementExplorer" has the last section "elementExplorer"; a name with
    // no dot is compared whole.
    if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("elementExplorer"))
        return d->explorer;
    if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("circuitView"))
        return d->editor->circuitView()->graphicsView();
    return nullptr;
}

void CCircuitEditorComponent::creationAnnounced()
{
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    // Without a solver component nothing is wired here.
    if (!model)
        return;
    addDependency(model, this);
    if (d->explorer) {
        d->explorer->setElementDescDict(model->elementDescDict());
        connect(d->explorer, &HostElementExplorer::elementActivated, d->editor,
                [this](const QString &typeName) { d->editor->placeAtViewCentre(typeName); });
    }
    d->editor->setCircuit(model->circuit());
    // The document is made only on the first announcement that finds a solver; later ones keep it
    // and its history.
    if (!d->document) {
        d->document = new HostCircuitDocument(model->circuit(), model->project(), model->objectLoadSave());
        d->editor->setDocument(d->document);
    }
}

void CCircuitEditorComponent::exposeService(const QString &objectName, QObject *object, const QString &interfaceName)
{
    if (interfaceName.isEmpty() || !ReferenceHost::isOmitted(interfaceName))
        exposeObject(objectName, object);
}
