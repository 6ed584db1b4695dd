#pragma once

#include "subckthost_export.h"

#include <QStringList>

class HostCircuit;
class IQObjectLoadSave;
class HostProjectReaderPrivate;

// A project file (.vmproj) read once into a compact tree, to look at before
// anything is placed and then to add to a circuit. Unlike a DOM of the whole
// file, which costs some ten times the file, the tree costs about its size,
// and each saved element becomes a small document only while it is loaded.
class SUBCKTHOST_EXPORT HostProjectReader final
{
public:
    explicit HostProjectReader(const QString &fileName);
    ~HostProjectReader();
    HostProjectReader(const HostProjectReader &) = delete;
    HostProjectReader &operator=(const HostProjectReader &) = delete;

    // False when the file cannot be read, is no XML or is no project.
    bool isValid() const;
    int elementCount() const;
    // The element types the project uses, each once, in file order.
    QStringList elementTypes() const;
    // As HostProjectFile::apply with the document of the same file.
    QStringList apply(HostCircuit *circuit, IQObjectLoadSave *loadSave) const;

private:
    HostProjectReaderPrivate *const d;
};
