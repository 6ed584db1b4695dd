/*
 * Registers the host's components with the framework's component factory and keeps the list of
 * left-out services. registerComponents stores that list, registers the interface pointer types
 * with Qt's meta-type system, and adds one plugin per component. omittedServices and isOmitted
 * read the stored list afterwards.
 */
#include "referencehost.h"

#include "ccircuiteditorcomponent.h"
#include "ccircuitsolvercomponent.h"
#include "hostcomponentplugin.h"
#include "propertyeditorcomponent.h"

#include <componentfactory.h>
#include <icircuit.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <icircuitoutputvariable.h>
#include <ielementdesc.h>

#include <QMenu>

namespace {

// A function-local static is built on first use, so the list exists before any reader asks for it.
QStringList &omitted()
{
    static QStringList names;
    return names;
}

} // namespace

void ReferenceHost::registerComponents(const QStringList &omittedServices)
{
    // The list is stored before the plugins are added, so the isOmitted check below sees this
    // call's list.
    omitted() = omittedServices;

    // Calls by signature text ("connectionNotify(ICircuitNode*)", the
    // "nodeNameChanged" signal) and queued ones need the pointer types known.
    qRegisterMetaType<ICircuit *>();
    qRegisterMetaType<ICircuitElement *>();
    qRegisterMetaType<ICircuitElementNode *>();
    qRegisterMetaType<ICircuitNode *>();
    qRegisterMetaType<ICircuitOutputVariable *>();
    qRegisterMetaType<IElementDesc *>();
    qRegisterMetaType<QMenu *>();

    auto &factory = Dorn::ComponentFactory::instance();
    // The solver and editor components are always registered; only the property editor can be left
    // out.
    factory.addPlugin(new HostComponentPlugin(QStringLiteral("CCircuitSolverComponent"),
                                              &CCircuitSolverComponent::create,
                                              &CCircuitSolverComponent::staticMetaObject));
    factory.addPlugin(new HostComponentPlugin(QStringLiteral("CCircuitEditorComponent"),
                                              &CCircuitEditorComponent::create,
                                              &CCircuitEditorComponent::staticMetaObject));
    // The property editor is found by its component's name, so leaving it
    // out means not registering the component.
    if (!isOmitted(QStringLiteral("IPropertyEditor"))) {
        factory.addPlugin(new HostComponentPlugin(QStringLiteral("PropertyEditorComponent"),
                                                  &PropertyEditorComponent::create,
                                                  &PropertyEditorComponent::staticMetaObject));
    }
}

QStringList ReferenceHost::omittedServices()
{
    return omitted();
}

bool ReferenceHost::isOmitted(const QString &interfaceName)
{
    return omitted().contains(interfaceName);
}
