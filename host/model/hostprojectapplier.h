#pragma once

#include "subckthost_export.h"

#include <QStringList>

class HostCircuit;
class IQObjectLoadSave;
class QDomDocument;
class QDomElement;
class HostProjectApplierPrivate;

// Adds a project's contents to a circuit one saved item at a time, in file
// order (elements, then nodes, global variables, output variables), so that
// a reader need not hold the whole file as a document. Elements of types
// that cannot be made are left out, with their connections; report() names,
// per element, what the file names that its type no longer has.
class SUBCKTHOST_EXPORT HostProjectApplier final
{
public:
    HostProjectApplier(HostCircuit *circuit, IQObjectLoadSave *loadSave);
    ~HostProjectApplier();
    HostProjectApplier(const HostProjectApplier &) = delete;
    HostProjectApplier &operator=(const HostProjectApplier &) = delete;

    // e belongs to doc, which the object loader is handed with it.
    void addElement(const QDomDocument &doc, const QDomElement &e);
    void addNode(const QDomElement &n);
    void addGlobalVariable(const QDomElement &g);
    void addOutputVariable(const QDomElement &o);
    // One line per element, as HostProjectFile::apply answers.
    QStringList report() const;

private:
    HostProjectApplierPrivate *const d;
};
