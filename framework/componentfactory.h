#pragma once

#include "dorn2_export.h"
#include "icomponentplugin.h"

#include <QList>
#include <QStringList>

namespace Dorn {

class AbstractComponent;
class ComponentFactoryPrivate;

// The one registry of component kinds and of the components made from them.
class DORN2_EXPORT ComponentFactory
{
public:
    static ComponentFactory &instance();
    // The key a module library's plugin must report to be accepted.
    static QString expectedBuildKey();

    void registerComponentInfo(const QString &name, IComponentPlugin::CreateFunction create,
                               const QMetaObject *meta);
    QStringList registeredComponentNames() const;
    const QMetaObject *componentMeta(const QString &name) const;

    // Creates the named component once; later calls give the same object.
    AbstractComponent *createComponent(const QString &name);
    AbstractComponent *findComponent(const QString &name) const;
    // Existing components in creation order.
    QList<AbstractComponent *> components() const;

    // Takes ownership of a plugin compiled into the application and has it
    // register its component.
    void addPlugin(IComponentPlugin *plugin);
    // Loads one module library; false with a message naming the library and
    // the reason when it is refused (also printed as a warning). A refused
    // library is unloaded; an accepted one never is, and loading it again is
    // a no-op that succeeds.
    bool loadPlugin(const QString &libraryPath, QString *errorMessage = nullptr);
    // Loads every library of a folder; returns the messages of those refused.
    QStringList loadPlugins(const QString &directory);

    // Creates every registered component, announces the creation to each,
    // then initialises them (dependencies first).
    void startComponents();
    bool isStarted() const;
    // Finalises every component (dependents first) and destroys them in
    // reverse order of creation, then deletes the plugin objects. The kinds
    // stay registered, so the components can be started again.
    void stopComponents();

private:
    ComponentFactory();
    ~ComponentFactory();
    ComponentFactory(const ComponentFactory &) = delete;
    ComponentFactory &operator=(const ComponentFactory &) = delete;

    ComponentFactoryPrivate *const d;
};

} // namespace Dorn
