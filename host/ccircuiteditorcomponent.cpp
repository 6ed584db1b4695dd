/*
 * Builds the host's GUI component around one element explorer. The explorer is made and exposed
 * when the component is built, and handed out by name. Once creation is announced, it gets the
 * solver component's element descriptions. On destruction it is withdrawn and deleted, unless it
 * is already gone.
 */
#include "ccircuiteditorcomponent.h"

#include "ccircuitsolvercomponent.h"
#include "hostelementexplorer.h"
#include "referencehost.h"

#include <componentfactory.h>

#include <QPointer>

class CCircuitEditorComponentPrivate
{
public:
    // The main window may take the explorer into a dock and delete it first.
    QPointer<HostElementExplorer> explorer;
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
}

CCircuitEditorComponent::~CCircuitEditorComponent()
{
    // The QPointer is null when the explorer was already deleted elsewhere.
    if (d->explorer) {
        withdrawObject(d->explorer);
        delete d->explorer.data();
    }
    delete d;
}

HostElementExplorer *CCircuitEditorComponent::elementExplorer() const
{
    return d->explorer;
}

QWidget *CCircuitEditorComponent::fetchWidget(const QString &completeName) const
{
    // Only the last dot-separated section counts, so any prefix before "elementExplorer" matches.
    if (completeName.section(QLatin1Char('.'), -1) == QLatin1String("elementExplorer"))
        return d->explorer;
    return nullptr;
}

void CCircuitEditorComponent::creationAnnounced()
{
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    // Without the solver component, no dependency is added and the explorer gets no descriptions.
    if (!model)
        return;
    addDependency(model, this);
    if (d->explorer)
        d->explorer->setElementDescDict(model->elementDescDict());
}

void CCircuitEditorComponent::exposeService(const QString &objectName, QObject *object, const QString &interfaceName)
{
    // An empty interface name is always exposed; a named one only when ReferenceHost does not omit
    // it.
    if (interfaceName.isEmpty() || !ReferenceHost::isOmitted(interfaceName))
        exposeObject(objectName, object);
}
