/*
 * Runs the sub-circuit component, which owns a description for each library file it can add from
 * the sub-circuits directory. A file watcher keeps those descriptions in step with the disk.
 * creationAnnounced() finds the host's solver circuit, element dictionary and editor through the
 * framework's registry, loads the library and starts watching. It then registers the component
 * under "subckt" as an element factory and symbol loader and records dependencies. The destructor
 * withdraws the descriptions from the dictionary and frees them. The private object d holds all of
 * this shared state, and instance() hands out the component the framework created.
 */
#include "csubcircuitcomponent.h"

#include "csubcircuitdesc.h"
#include "csubcircuitupdatenotifier.h"
#include "objectiterator.h"
#include "subcircuitformat.h"

#include "componentfactory.h"
#include "icircuit.h"
#include "icircuiteditor.h"
#include "icircuitelementfactorycollection.h"
#include "icircuitelementsymbolloadercollection.h"
#include "icircuitsolver.h"
#include "ielementdescdict.h"
#include "ielementexplorer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>
#include <QPointer>

#include "csubcircuitcomponent_p.h"

CSubCircuitComponent::CSubCircuitComponent()
    : Dorn::AbstractComponent(nullptr)
    , d(new CSubCircuitComponentPrivate)
{
    // Changes to a watched library file, and to the library directory, go to these two slots; the
    // watcher has no paths until creationAnnounced() adds them.
    connect(&d->watcher, &QFileSystemWatcher::fileChanged, this,
            &CSubCircuitComponent::slotSubCircuitFileChanged);
    connect(&d->watcher, &QFileSystemWatcher::directoryChanged, this,
            &CSubCircuitComponent::slotSubCircuitDirectoryChanged);
    d->updateNotifier = new CSubCircuitUpdateNotifier(this);
}

CSubCircuitComponent::~CSubCircuitComponent()
{
    // The descriptions are ours: withdraw them from a dictionary that still
    // exists, then free them, so none outlives the component unowned.
    IElementDescDict *dict = d->elementDescDictObject ? d->elementDescDict : nullptr;
    for (CSubCircuitDesc *desc : std::as_const(d->descMap)) {
        if (dict)
            dict->removeElementDesc(desc);
        delete desc;
    }
    // Descriptions set aside in d->retired are freed as well.
    qDeleteAll(d->retired);
    // d is deleted last because the loops above read from it.
    delete d;
}

CSubCircuitComponent *CSubCircuitComponent::instance()
{
    // Cached once found; a component the framework has destroyed is not handed out.
    static QPointer<CSubCircuitComponent> cached;
    // A null or destroyed component makes the factory be asked again. If the result is not a
    // CSubCircuitComponent, null is returned and the next call asks again.
    if (!cached) {
        cached = qobject_cast<CSubCircuitComponent *>(
            Dorn::ComponentFactory::instance().createComponent(QStringLiteral("CSubCircuitComponent")));
    }
    return cached.data();
}

QString CSubCircuitComponent::subCircuitsDirectory()
{
    // The path is computed once per run, beside the application binary; the directory is recreated
    // on any call that finds it missing.
    static const QString path = QStringLiteral("%1/SubCircuits").arg(QCoreApplication::applicationDirPath());
    if (!QDir(path).exists())
        QDir().mkpath(path);
    return path;
}

void *CSubCircuitComponent::findHostObject(const char *interfaceId, QString *objectName,
                                           Dorn::AbstractComponent **owner)
{
    return Dorn::findInterface(interfaceId, objectName, owner);
}

QColor CSubCircuitComponent::subCircuitItemColor() const
{
    return d->itemColor;
}

QString CSubCircuitComponent::subCircuitItemColorName() const
{
    return d->itemColor.name();
}

void CSubCircuitComponent::setSubCircuitItemColorName(const QString &name)
{
    // A name QColor cannot parse leaves itemColor invalid.
    d->itemColor = QColor::fromString(name);
}

QObject *CSubCircuitComponent::fetchObject(const QString &completeName) const
{
    // Only the last dot-separated part is tested, so "x.controller" and "controller" both give
    // this component and any other name gives null. split always returns at least one part, so
    // last() is defined even for an empty name.
    const QStringList parts = completeName.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.last() == QLatin1String("controller"))
        return const_cast<CSubCircuitComponent *>(this);
    return nullptr;
}

QWidget *CSubCircuitComponent::fetchWidget(const QString &) const
{
    return nullptr;
}

void CSubCircuitComponent::creationAnnounced()
{
    // The circuit is taken once here; the solver's circuit() is the same object for the whole run.
    auto *solver = static_cast<ICircuitSolver *>(findHostObject("com.tarnwick.ICircuitSolver/1.0"));
    d->circuit = solver ? solver->circuit() : nullptr;

    d->elementDescDict = static_cast<IElementDescDict *>(findHostObject("com.tarnwick.IElementDescDict/1.0"));
    // The dictionary's QObject is kept beside it; the destructor goes by this to decide whether to
    // withdraw descriptions.
    d->elementDescDictObject = d->elementDescDict ? d->elementDescDict->containerObject() : nullptr;

    d->circuitEditor = static_cast<ICircuitEditor *>(findHostObject("com.tarnwick.ICircuitEditor/1.0"));

    if (auto *factories = static_cast<ICircuitElementFactoryCollection *>(
            findHostObject("com.tarnwick.ICircuitElementFactoryCollection/1.0"))) {
        factories->registerFactory(QStringLiteral("subckt"), this);
    }

    QDir library(subCircuitsDirectory());
    const QFileInfoList entries = library.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    QStringList added;
    for (const QFileInfo &entry : entries) {
        // Only names the format accepts as library files are tried, and a file whose description
        // is not added is not watched.
        if (SubCircuitFormat::isLibraryFileName(entry.fileName()) && d->addDescription(entry.absoluteFilePath()))
            added.append(entry.absoluteFilePath());
    }
    // Watched at once: the watcher searches the paths it has for each one added.
    if (!added.isEmpty())
        d->watcher.addPaths(added);
    // Files added or removed while running appear or disappear.
    if (library.exists() && d->elementDescDict)
        d->watcher.addPath(library.absolutePath());

    // The symbol loader answers the ICircuitElementSymbol id, so the component is cast by that id
    // and the pointer is used as an ICircuitElementSymbolLoader. Without it, or without a loader
    // collection, the explorer hook and the dependencies below are not set up.
    CSubCircuitComponent *component = instance();
    void *loader = component ? component->qt_metacast("com.tarnwick.ICircuitElementSymbol/1.0") : nullptr;
    if (!loader)
        return;

    auto *loaders = static_cast<ICircuitElementSymbolLoaderCollection *>(
        findHostObject("com.tarnwick.ICircuitElementSymbolLoaderCollection/1.0"));
    if (!loaders)
        return;
    loaders->registerSymbolLoader(QStringLiteral("subckt"), static_cast<ICircuitElementSymbolLoader *>(loader));

    if (auto *explorer = static_cast<IElementExplorer *>(findHostObject("com.tarnwick.IElementExplorer/1.0"))) {
        // The explorer is known only through its interface: its signal is reached by signature.
        connect(explorer->containerObject(), SIGNAL(elementRightClicked(QString,QMenu*)), this,
                SLOT(slotElementRightClicked(QString,QMenu*)));
    }

    Dorn::AbstractComponent *owner = nullptr;
    if (auto *factories = static_cast<ICircuitElementFactoryCollection *>(
            findHostObject("com.tarnwick.ICircuitElementFactoryCollection/1.0", nullptr, &owner))) {
        // This repeats the earlier registration, which the collection tolerates; this lookup also
        // yields the collection's owning component, passed to addDependency.
        factories->registerFactory(QStringLiteral("subckt"), this);
        addDependency(owner, this);
    }

    Dorn::ComponentFactory &factory = Dorn::ComponentFactory::instance();
    // The solver and editor components are tied to this one in the same way.
    addDependency(factory.findComponent(QStringLiteral("CCircuitSolverComponent")), this);
    addDependency(factory.findComponent(QStringLiteral("CCircuitEditorComponent")), this);
}

// Empty: the host lookups and registrations happen in creationAnnounced().
void CSubCircuitComponent::initializeComponent()
{
}

void CSubCircuitComponent::finalizeComponent()
{
    // The host circuit, when one is found by its interface id, is emptied.
    if (auto *circuit = static_cast<ICircuit *>(findHostObject("com.tarnwick.ICircuit/1.0")))
        circuit->clear();
}

QObject *CSubCircuitComponent::containerObject()
{
    // The component itself is the QObject behind its interfaces.
    return this;
}
