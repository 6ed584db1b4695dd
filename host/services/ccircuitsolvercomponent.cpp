/*
 * Builds the host's object graph in the constructor, in dependency order, and tears it down in the
 * destructor. The element catalog is loaded first and each of its types is added to the
 * description dictionary. The factory reads the catalog, the circuit uses the factory and the name
 * service, the project wraps the circuit and load/save, and the solver works on the circuit. Each
 * object is then offered through exposeService, and the accessors hand out the same pointers for
 * the host's own use.
 */
#include "ccircuitsolvercomponent.h"

#include "hostcatalog.h"
#include "hostcircuit.h"
#include "hostelementdescdict.h"
#include "hostelementfactorycollection.h"
#include "hostelementtype.h"
#include "hostnameservice.h"
#include "hostobjectloadsave.h"
#include "hostproject.h"
#include "hostsolver.h"
#include "hostsymbolloadercollection.h"
#include "hostxmlutils.h"
#include "referencehost.h"

class CCircuitSolverComponentPrivate
{
public:
    // Held by value, so catalog() returns its address, which stays valid for the component's
    // lifetime.
    HostCatalog catalog;
    HostNameService *names = nullptr;
    HostXmlUtils *xml = nullptr;
    HostObjectLoadSave *loadSave = nullptr;
    HostElementDescDict *dict = nullptr;
    HostElementFactory *factory = nullptr;
    HostSymbolLoaderCollection *symbolLoaders = nullptr;
    HostCircuit *circuit = nullptr;
    HostProject *project = nullptr;
    HostSolver *solver = nullptr;
};

Dorn::AbstractComponent *CCircuitSolverComponent::create()
{
    return new CCircuitSolverComponent;
}

CCircuitSolverComponent::CCircuitSolverComponent()
    : d(new CCircuitSolverComponentPrivate)
{
    // A catalog that cannot be read only logs a warning; construction carries on with whatever
    // types the catalog holds.
    if (!d->catalog.load(HostCatalog::builtInPath()))
        qWarning("Reference host: the element catalog %s cannot be read", qPrintable(HostCatalog::builtInPath()));

    d->names = new HostNameService;
    d->xml = new HostXmlUtils;
    d->loadSave = new HostObjectLoadSave;
    d->dict = new HostElementDescDict;
    for (HostElementType *type : d->catalog.types())
        d->dict->addElementDesc(type);
    // Without the collection the host still creates its own types.
    if (ReferenceHost::isOmitted(QStringLiteral("ICircuitElementFactoryCollection")))
        d->factory = new HostElementFactory(&d->catalog);
    else
        d->factory = new HostElementFactoryCollection(&d->catalog);
    d->symbolLoaders = new HostSymbolLoaderCollection;
    d->circuit = new HostCircuit(d->factory, d->names);
    d->project = new HostProject(d->circuit, d->loadSave);
    // The circuit's owner can only be set after the project exists, because the project is built
    // from the circuit.
    d->circuit->setCircuitOwner(d->project);
    d->solver = new HostSolver(d->circuit);

    exposeService(QStringLiteral("solver"), d->solver, QStringLiteral("ICircuitSolver"));
    exposeService(QStringLiteral("circuit"), d->circuit, QString());
    exposeService(QStringLiteral("project"), d->project, QStringLiteral("IProjectPart"));
    exposeService(QStringLiteral("elementDescDict"), d->dict, QStringLiteral("IElementDescDict"));
    exposeService(QStringLiteral("elementFactory"), d->factory, QString());
    exposeService(QStringLiteral("symbolLoaders"), d->symbolLoaders,
                  QStringLiteral("ICircuitElementSymbolLoaderCollection"));
    exposeService(QStringLiteral("nameService"), d->names, QStringLiteral("INameService"));
    exposeService(QStringLiteral("xmlUtils"), d->xml, QStringLiteral("IXmlUtils"));
    exposeService(QStringLiteral("objectLoadSave"), d->loadSave, QStringLiteral("IQObjectLoadSave"));
}

CCircuitSolverComponent::~CCircuitSolverComponent()
{
    // Every object is withdrawn before the first delete, so none stays exposed once it is deleted.
    const QList<QObject *> objects{d->solver, d->circuit, d->project, d->dict, d->factory,
                                   d->symbolLoaders, d->names, d->xml, d->loadSave};
    for (QObject *object : objects)
        withdrawObject(object);
    // The circuit first: disposing of its elements needs the project (its
    // owner), the factory and the name service.
    delete d->solver;
    delete d->circuit;
    delete d->project;
    delete d->factory;
    delete d->symbolLoaders;
    delete d->dict;
    delete d->loadSave;
    delete d->xml;
    delete d->names;
    delete d;
}

void CCircuitSolverComponent::exposeService(const QString &objectName, QObject *object, const QString &interfaceName)
{
    // An object with no interface name is always exposed; any other is exposed only while its
    // interface is not omitted.
    if (interfaceName.isEmpty() || !ReferenceHost::isOmitted(interfaceName))
        exposeObject(objectName, object);
}

HostCatalog *CCircuitSolverComponent::catalog() const
{
    return &d->catalog;
}

HostCircuit *CCircuitSolverComponent::circuit() const
{
    return d->circuit;
}

HostSolver *CCircuitSolverComponent::solver() const
{
    return d->solver;
}

HostProject *CCircuitSolverComponent::project() const
{
    return d->project;
}

HostElementDescDict *CCircuitSolverComponent::elementDescDict() const
{
    return d->dict;
}

HostElementFactory *CCircuitSolverComponent::elementFactory() const
{
    return d->factory;
}

HostSymbolLoaderCollection *CCircuitSolverComponent::symbolLoaders() const
{
    return d->symbolLoaders;
}

HostNameService *CCircuitSolverComponent::nameService() const
{
    return d->names;
}

HostXmlUtils *CCircuitSolverComponent::xmlUtils() const
{
    return d->xml;
}

HostObjectLoadSave *CCircuitSolverComponent::objectLoadSave() const
{
    return d->loadSave;
}
