#pragma once

#include "subcircuit_export.h"
#include "subcircuitsymbol.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

class ICircuit;
class ICircuitElement;
class IProjectPart;
class IQObjectLoadSave;
class IXmlUtils;

// One output variable of an internal element that the sub-circuit exposes.
struct ExposedOutputVariable
{
    ICircuitElement *element = nullptr;
    QString name;         // exposed name
    QString originalName; // the generated default name
    QString type;         // "OutVar" or "OutVarAC"
    QString outVarName;   // the variable's own name on the element
};

// One parameter of an internal element that the sub-circuit exposes. Its
// value is taken from the live element when the file is written.
struct ExposedParameter
{
    ICircuitElement *element = nullptr;
    QString type;             // parameter group: "iparams", "rparams", ...
    QString name;             // exposed name
    QString originalName;     // the generated default name
    QString elementParameter; // the parameter's own name on the element
    int group = 0;            // 0: ungrouped
};

// What a .subckt holds besides the circuit itself.
struct SubCircuitContents
{
    SubCircuitSymbol symbol;
    QList<ExposedOutputVariable> outputVariables;
    QList<ExposedParameter> parameters;
};

class CSubCircuitWriterPrivate;

// Writes .subckt files from a host circuit. Holds no widgets: the save wizard
// fills SubCircuitContents from its own and calls writeSubCircuit.
// Writing changes the live circuit: rparams naming a global variable take its
// value, and every element and node object gets its list index as a dynamic
// property.
class SUBCIRCUIT_EXPORT CSubCircuitWriter final
{
public:
    enum class Result {
        Written,
        RefusedName, // nothing written
        OpenFailed,   // nothing written; an existing file is left as it was
        ProjectFailed // the host's project could not be saved: nothing written
    };

    // Host services are looked up in the framework's object registry; a
    // missing one leaves its piece out of the file.
    CSubCircuitWriter(ICircuit *circuit, const QString &libraryDirectory);
    ~CSubCircuitWriter();
    CSubCircuitWriter(const CSubCircuitWriter &) = delete;
    CSubCircuitWriter &operator=(const CSubCircuitWriter &) = delete;

    // Refuses empty names, "." and "..", and names holding '/' or '\\', which
    // would leave the library directory.
    static bool isAcceptableName(const QString &name);
    // libraryDirectory + "/" + name + ".subckt"
    QString filePath(const QString &name) const;

    // The whole file, written atomically, attributes in a stable order.
    Result writeSubCircuit(const QString &name, const SubCircuitContents &contents);
    // Why the last writeSubCircuit failed; empty after success.
    QString errorString() const;

    bool writeCircuitElements(QDomDocument doc, QDomElement parent);
    bool writeCircuitNodes(QDomDocument doc, QDomElement parent);
    // False without the host's project or XML service (the piece is left
    // out), and when the project cannot be saved (errorString() tells why).
    bool writeProjectFile(QDomDocument doc, QDomElement parent);

    // Nodes under parent; Pixmap and Dimensions under the document's root,
    // only when xmlUtils is non-null. Element IDs come from
    // "_ElementListIndex_", so writeCircuitElements runs first.
    static void writeSymbol(QDomDocument doc, QDomElement parent, const SubCircuitSymbol &symbol,
                            IXmlUtils *xmlUtils);
    static void writeOutputVariables(QDomDocument doc, QDomElement parent,
                                     const QList<ExposedOutputVariable> &variables);
    static void writeParameters(QDomDocument doc, QDomElement parent,
                                const QList<ExposedParameter> &parameters);

private:
    CSubCircuitWriterPrivate *const d;
};
