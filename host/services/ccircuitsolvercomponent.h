#pragma once

#include "subckthost_export.h"

#include <abstractcomponent.h>

class HostCatalog;
class HostCircuit;
class HostElementDescDict;
class HostElementFactory;
class HostNameService;
class HostObjectLoadSave;
class HostProject;
class HostSolver;
class HostSymbolLoaderCollection;
class HostXmlUtils;
class CCircuitSolverComponentPrivate;

// The host's model component: the circuit being edited with its project and
// solver, the element types and factories, and the host services (names, XML,
// object load/save). Exposes each service object in that order, except those
// whose interface ReferenceHost was told to omit; the objects exist anyway
// and serve the host itself.
class SUBCKTHOST_EXPORT CCircuitSolverComponent final : public Dorn::AbstractComponent
{
    Q_OBJECT

public:
    static Dorn::AbstractComponent *create();
    ~CCircuitSolverComponent() override;

    HostCatalog *catalog() const;
    HostCircuit *circuit() const;
    HostSolver *solver() const;
    HostProject *project() const;
    HostElementDescDict *elementDescDict() const;
    HostElementFactory *elementFactory() const;
    HostSymbolLoaderCollection *symbolLoaders() const;
    HostNameService *nameService() const;
    HostXmlUtils *xmlUtils() const;
    HostObjectLoadSave *objectLoadSave() const;

private:
    CCircuitSolverComponent();
    void exposeService(const QString &objectName, QObject *object, const QString &interfaceName);

    CCircuitSolverComponentPrivate *const d;
};
