#pragma once

#include "subckthost_export.h"

#include <QDomDocument>
#include <QString>

class HostCircuit;
class IQObjectLoadSave;

// The host's project file (.vmproj): the circuit's elements with their type,
// caption, model and saved properties; its nodes with the terminals they
// join; its global and output variables.
class SUBCKTHOST_EXPORT HostProjectFile final
{
public:
    static QDomDocument toDocument(HostCircuit *circuit, IQObjectLoadSave *loadSave);
    static bool write(HostCircuit *circuit, IQObjectLoadSave *loadSave, const QString &fileName);
    // A null document when the file cannot be read or is no project.
    static QDomDocument read(const QString &fileName);
    // Adds the document's contents to the circuit. Elements of types that
    // cannot be made are left out, with their connections. Answers, one line
    // per element, the terminals and parameters the file names that the
    // element's type no longer has (a library entry edited since), as in
    // "amp_subckt$0 (amp.subckt, project file): terminal gnd removed (was on
    // N$2); parameter R2 removed".
    static QStringList apply(const QDomDocument &doc, HostCircuit *circuit, IQObjectLoadSave *loadSave);
};
