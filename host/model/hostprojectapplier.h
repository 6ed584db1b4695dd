#pragma once

#include "subckthost_export.h"

#include "hostsavedobject.h"

#include <QStringList>

class HostCircuit;
class IQObjectLoadSave;
class QDomDocument;
class QDomElement;
class HostProjectApplierPrivate;

// One element as the project file saved it: its attributes as text (X and
// Y empty when not saved) and what the object loader saved of it.
struct SUBCKTHOST_EXPORT HostSavedElement
{
    QString type;
    QString x;
    QString y;
    QString caption;
    QString model;
    HostSavedObject object;

    static HostSavedElement fromDom(const QDomElement &e);
};

// One net as the project file saved it, its numbers as text: the
// terminals on it (the element's index in the file, the terminal's name),
// its wires ("x,y x,y ...") and its labels.
struct SUBCKTHOST_EXPORT HostSavedNode
{
    struct Terminal
    {
        QString element;
        QString name;
    };
    struct Label
    {
        QString x;
        QString y;
    };

    QString name;
    QString bendDistance;
    QList<Terminal> terminals;
    QStringList wires;
    QList<Label> labels;

    static HostSavedNode fromDom(const QDomElement &n);
};

// Adds a project's contents to a circuit one saved item at a time, in file
// order (elements, then nodes, global variables, output variables), so that
// a reader need not hold the whole file as a document. Elements of types
// that cannot be made are left out, with their connections; report() names,
// per element, what the file names that its type no longer has. The
// circuit is reading (HostCircuit::beginRead) while the applier lives.
class SUBCKTHOST_EXPORT HostProjectApplier final
{
public:
    HostProjectApplier(HostCircuit *circuit, IQObjectLoadSave *loadSave);
    ~HostProjectApplier();
    HostProjectApplier(const HostProjectApplier &) = delete;
    HostProjectApplier &operator=(const HostProjectApplier &) = delete;

    void addElement(const HostSavedElement &e);
    void addElement(const QDomElement &e);
    void addNode(const HostSavedNode &n);
    void addNode(const QDomElement &n);
    void addGlobalVariable(const QDomElement &g);
    void addOutputVariable(const QDomElement &o);
    // One line per element, as HostProjectFile::apply answers.
    QStringList report() const;

private:
    HostProjectApplierPrivate *const d;
};
