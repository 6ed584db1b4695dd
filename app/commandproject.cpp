#include "commandproject.h"

#include "libraryentrycheck.h"

#include <ccircuitsolvercomponent.h>
#include <hostcircuit.h>
#include <hostelementdescdict.h>
#include <hostobjectloadsave.h>
#include <hostprojectreader.h>
#include <ielementdescdict.h>

#include <QStringList>

bool CommandProject::load(CCircuitSolverComponent *model, const QString &projectFile, QTextStream &err, QString *reason)
{
    HostCircuit *circuit = model ? model->circuit() : nullptr;
    if (!circuit) {
        *reason = QStringLiteral("the host has no circuit");
        return false;
    }
    // Read into a compact tree: a DOM of a large project costs ten times its file.
    const HostProjectReader project(projectFile);
    if (!project.isValid()) {
        *reason = QStringLiteral("no project file that can be read");
        return false;
    }
    // An element whose type is missing, or an entry that cannot be placed
    // whole (damaged, recursive, holding such an entry), would leave a
    // circuit other than the one saved.
    const int savedCount = project.elementCount();
    QStringList missing;
    IElementDescDict *dict = model->elementDescDict();
    for (const QString &type : project.elementTypes()) {
        IElementDesc *desc = dict->elementDesc(type);
        if (!desc) {
            missing << type;
            continue;
        }
        const LibraryEntryCheck::Problem problem = LibraryEntryCheck::check(dict, desc);
        if (!problem.isEmpty()) {
            *reason = QStringLiteral("uses %1, which is %2: %3").arg(type, problem.kind, problem.reason);
            return false;
        }
    }
    if (!missing.isEmpty()) {
        *reason = QStringLiteral("uses element types the host does not have: %1").arg(missing.join(QStringLiteral(", ")));
        return false;
    }
    circuit->clear();
    // What the project names that its entries do not have is left out of
    // the circuit: said, never passed over.
    for (const QString &line : project.apply(circuit, model->objectLoadSave()))
        err << "subckt-host: " << projectFile << ": the project names what its entry does not have: " << line << '\n';
    err.flush();
    if (circuit->elementCount() != savedCount) {
        *reason = QStringLiteral("%1 of its %2 elements could not be placed").arg(savedCount - circuit->elementCount()).arg(savedCount);
        circuit->clear();
        return false;
    }
    return true;
}
