#pragma once

#include "dorn2_export.h"

#include <QList>
#include <QObject>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

namespace Dorn {

class AbstractComponentPrivate;
class ComponentFactory;

// Base of every component. A component exposes named objects; their complete
// names are "ComponentName.objectName", and the framework's ObjectIterator
// walks them in the order they were exposed.
class DORN2_EXPORT AbstractComponent : public QObject
{
    Q_OBJECT

public:
    ~AbstractComponent() override;

    // The name the component was registered under.
    QString componentName() const;
    // Local names of the exposed objects, in the order they were exposed.
    QStringList exposedObjectNames() const;
    QObject *exposedObject(const QString &objectName) const;

    // Parent of every dialog; null when running headless.
    static QMainWindow *mainWindow();
    static void setMainWindow(QMainWindow *window);
    static QWidget *componentHostWidget();
    static void setComponentHostWidget(QWidget *widget);
    // b depends on a: a is initialised before b and finalised after it.
    static void addDependency(AbstractComponent *a, AbstractComponent *b);
    QList<AbstractComponent *> dependencies() const;
    QList<AbstractComponent *> dependentComponents() const;

    virtual QAction *fetchAction(const QString &completeName) const;
    virtual QObject *fetchObject(const QString &completeName) const;
    virtual QWidget *fetchWidget(const QString &completeName) const;
    virtual QMenu *fetchMenu(const QString &completeName) const;
    virtual QToolBar *fetchToolBar(const QString &completeName) const;
    virtual bool addChildObject(const QString &parentCompleteName, QObject *child);
    virtual bool removeChildObject(const QString &parentCompleteName, QObject *child);
    virtual bool addChildWidget(const QString &parentCompleteName, QWidget *child);
    virtual bool removeChildWidget(const QString &parentCompleteName, QWidget *child);
    virtual bool showChildWidget(QWidget *child);
    virtual bool hideChildWidget(QWidget *child);
    virtual void componentCreated(AbstractComponent *component);
    virtual void componentDestroyed(AbstractComponent *component);
    virtual void creationAnnounced();
    virtual void destructionAnnounced();
    virtual void registerDependentComponent(AbstractComponent *component);
    virtual void unregisterDependentComponent(AbstractComponent *component);
    virtual void registerDependingComponent(AbstractComponent *component);
    virtual void unregisterDependingComponent(AbstractComponent *component);
    virtual void initializeComponent();
    virtual void finalizeComponent();
    virtual void aboutToActivate();
    virtual void justActivated();
    virtual void aboutToDeactivate();
    virtual void justDeactivated();
    virtual void aboutToFinalize();
    // Makes a new object or widget of the kind named; the caller owns it.
    virtual QObject *createObject(const QString &completeName);
    virtual QWidget *createWidget(const QString &completeName);

protected:
    explicit AbstractComponent(QObject *parent = nullptr);

    // Exposes object under objectName; the component does not take ownership.
    void exposeObject(const QString &objectName, QObject *object);
    void withdrawObject(QObject *object);

private:
    friend class ComponentFactory;
    AbstractComponentPrivate *const d;
};

} // namespace Dorn
