/*
 * Turns a host circuit plus a symbol design into one .subckt XML document and writes it through
 * QSaveFile. writeSubCircuit builds two branches. CircuitInfo holds the elements, then the nodes,
 * then the compressed host project. SubCircuitInfo holds the symbol terminals, output variables
 * and parameters. writeCircuitElements must run first: it stamps each element's container object
 * with its list index as a dynamic property, and every later piece reads that property back
 * through elementListIndex to fill ElementID attributes.
 */
#include "csubcircuitwriter.h"

#include "domwriter.h"
#include "hostprojecttransfer.h"
#include "objectiterator.h"
#include "subcircuitformat.h"

#include "icircuit.h"
#include "icircuitelement.h"
#include "icircuitelementnode.h"
#include "icircuitnode.h"
#include "ieditableproperties.h"
#include "ielementdesc.h"
#include "iprojectpart.h"
#include "iqobjectloadsave.h"
#include "ixmlutils.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QVariant>

using namespace SubCircuitFormat;

namespace {

// Tag and attribute names in SubCircuitFormat are plain char arrays; this makes a Latin-1 QString
// of one.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// Asks the element's container object for IEditableProperties through qt_metacast with the
// interface ID; null when the element, its object or the interface is missing.
IEditableProperties *editablePropertiesOf(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    if (!object)
        return nullptr;
    return static_cast<IEditableProperties *>(
        object->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
}

// Reads the index writeCircuitElements stored on the element's object; a null element, null object
// or unset property reads as 0, since an invalid QVariant converts to 0.
qint64 elementListIndex(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    return object ? object->property(ElementListIndexProperty).toLongLong() : 0;
}

// Creates a child named tagName, appends it as parent's last child and returns it so attributes
// can be set on it.
QDomElement appendElement(QDomDocument &doc, QDomElement &parent, const char *tagName)
{
    QDomElement element = doc.createElement(text(tagName));
    parent.appendChild(element);
    return element;
}

} // namespace

// State behind the d-pointer: the circuit (not owned, may be null), the folder files go into, and
// the message of the last failure.
class CSubCircuitWriterPrivate
{
public:
    ICircuit *circuit = nullptr; // the host's
    QString libraryDirectory;
    QString error;
};

CSubCircuitWriter::CSubCircuitWriter(ICircuit *circuit, const QString &libraryDirectory)
    : d(new CSubCircuitWriterPrivate)
{
    d->circuit = circuit;
    d->libraryDirectory = libraryDirectory;
}

CSubCircuitWriter::~CSubCircuitWriter()
{
    delete d;
}

bool CSubCircuitWriter::isAcceptableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Example: directory "/lib" and name "amp" give "/lib/amp.subckt".
QString CSubCircuitWriter::filePath(const QString &name) const
{
    return d->libraryDirectory + QLatin1Char('/') + name + text(FileExtension);
}

CSubCircuitWriter::Result CSubCircuitWriter::writeSubCircuit(const QString &name,
                                                             const SubCircuitContents &contents)
{
    // Cleared first so that errorString() is empty after success, and so the project step below
    // can tell a failed save (error set) from a missing service (error still empty).
    d->error.clear();
    if (!isAcceptableName(name)) {
        d->error = QStringLiteral("The name \"%1\" cannot be used for a file.").arg(name);
        return Result::RefusedName;
    }
    // Creates the folder and any missing parents; the result is not checked, and a folder that
    // cannot be made surfaces as an open failure just below.
    QDir().mkpath(d->libraryDirectory);

    // A failed write must not cost the user the entry that was there before.
    QSaveFile file(filePath(name));
    // Opening a QSaveFile writes into a temporary file beside the target; the target itself
    // changes only on commit().
    if (!file.open(QIODevice::WriteOnly)) {
        d->error = file.errorString();
        return Result::OpenFailed;
    }

    QDomDocument doc(text(DocumentType));
    QDomElement root = doc.createElement(text(SubCircuit));
    doc.appendChild(root);

    QDomElement circuitInfo = appendElement(doc, root, CircuitInfo);
    // Element IDs are set here and read by every later piece.
    writeCircuitElements(doc, circuitInfo);
    // Must follow writeCircuitElements, because each ElementNode's ElementID comes from the index
    // property set there.
    writeCircuitNodes(doc, circuitInfo);
    // False with an empty error means the project or XML service is missing: that piece is simply
    // left out and writing goes on. Only a failed save, which sets the error, abandons the file,
    // and cancelWriting discards the temporary so the old file stays.
    if (!writeProjectFile(doc, circuitInfo) && !d->error.isEmpty()) {
        file.cancelWriting();
        return Result::ProjectFailed;
    }

    QDomElement subCircuitInfo = appendElement(doc, root, SubCircuitInfo);
    // Pixmap and Dimensions land under the document root, not under subCircuitInfo, and are left
    // out when no XML service is found.
    writeSymbol(doc, subCircuitInfo, contents.symbol,
                Dorn::findInterface<IXmlUtils>("com.tarnwick.IXmlUtils/1.0"));
    writeOutputVariables(doc, subCircuitInfo, contents.outputVariables);
    writeParameters(doc, subCircuitInfo, contents.parameters);

    // Written with an indent of one per level; commit() replaces the target only when everything
    // was written. Either failure is reported as OpenFailed with the file's message.
    if (Dorn::writeDocument(doc, &file, 1) && file.commit())
        return Result::Written;
    d->error = file.errorString();
    return Result::OpenFailed;
}

QString CSubCircuitWriter::errorString() const
{
    return d->error;
}

// Without the object load-save service it returns before adding an Elements branch. Each non-null
// element becomes an Element carrying its type name, its position in the circuit's list as ID, its
// model, and the object's saved state as children. Null elements are skipped but still use up
// their index, so IDs can have gaps.
bool CSubCircuitWriter::writeCircuitElements(QDomDocument doc, QDomElement parent)
{
    auto *loadSave = Dorn::findInterface<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
    if (!loadSave)
        return false;
    QDomElement elements = appendElement(doc, parent, Elements);
    if (!d->circuit)
        return true;

    // Gathered once so each rparams value can be matched against every global variable name.
    QStringList globalNames;
    for (int i = 0; i < d->circuit->globalVariableCount(); ++i)
        globalNames.append(d->circuit->globalVariableName(i));

    for (int i = 0; i < d->circuit->elementCount(); ++i) {
        ICircuitElement *element = d->circuit->element(i);
        if (!element)
            continue;
        if (IEditableProperties *properties = editablePropertiesOf(element)) {
            for (int j = 0; j < properties->propertyCount(); ++j) {
                // Only rparams are substituted; a value in any other group keeps its text even
                // when it names a global variable.
                if (properties->propertyGroup(j) != QLatin1String(RParams))
                    continue;
                const QString value = properties->propertyValue(j).toString();
                // Example: with a global variable gain, an rparams value "gain" is replaced on the
                // live element by gain's value before the element is saved.
                if (globalNames.contains(value))
                    properties->setPropertyValue(j, d->circuit->globalVariableValueByName(value));
            }
        }
        QObject *object = element->containerObject();
        // The same i goes into the ID attribute below, so later ElementID values match these IDs.
        if (object)
            object->setProperty(ElementListIndexProperty, i);

        QDomElement e = appendElement(doc, elements, Element);
        IElementDesc *desc = element->elementDesc();
        // An element with no description gets an empty ElementType.
        e.setAttribute(text(ElementType), desc ? desc->elementTypeName() : QString());
        e.setAttribute(text(ID), qlonglong(i));
        e.setAttribute(text(ModelName), element->assignedModel());
        if (object)
            loadSave->saveObject(object, doc, e);
    }
    return true;
}

// Each non-null node becomes a Node with its name and one ElementNode per attached terminal,
// giving the terminal's name and its element's ID. The node's index is stored on its object but
// not written. Always returns true.
bool CSubCircuitWriter::writeCircuitNodes(QDomDocument doc, QDomElement parent)
{
    QDomElement nodes = appendElement(doc, parent, Nodes);
    if (!d->circuit)
        return true;
    for (int j = 0; j < d->circuit->nodeCount(); ++j) {
        ICircuitNode *node = d->circuit->node(j);
        if (!node)
            continue;
        if (QObject *object = node->containerObject())
            object->setProperty(NodeListIndexProperty, j);
        QDomElement n = appendElement(doc, nodes, Node);
        n.setAttribute(text(Name), node->nodeName());
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            ICircuitElementNode *terminal = node->elementNode(k);
            if (!terminal)
                continue;
            QDomElement en = appendElement(doc, n, ElementNode);
            en.setAttribute(text(ElementNodeName), terminal->nodeName());
            en.setAttribute(text(ElementID), elementListIndex(terminal->element()));
        }
    }
    return true;
}

// The host saves its current project to bytes through HostProjectTransfer, and those bytes are
// stored compressed, as binary data through the XML service, in a project-file element under
// parent. On a failed save, saveProject has already filled d->error.
bool CSubCircuitWriter::writeProjectFile(QDomDocument doc, QDomElement parent)
{
    auto *project = Dorn::findInterface<IProjectPart>("com.tarnwick.IProjectPart/1.0");
    auto *xmlUtils = Dorn::findInterface<IXmlUtils>("com.tarnwick.IXmlUtils/1.0");
    if (!project || !xmlUtils)
        return false;
    QByteArray bytes;
    if (!HostProjectTransfer::saveProject(project, &bytes, &d->error))
        return false;

    QDomElement element = appendElement(doc, parent, VelmarProjectFile);
    xmlUtils->writeBinaryData(doc, element, compressProject(bytes));
    return true;
}

// One Node per symbol terminal with its X and Y. Binding attributes follow when the terminal
// belongs to an element, or when a kept binding stands in for it; a node that has neither gets
// position only.
void CSubCircuitWriter::writeSymbol(QDomDocument doc, QDomElement parent, const SubCircuitSymbol &symbol,
                                    IXmlUtils *xmlUtils)
{
    QDomElement nodes = appendElement(doc, parent, Nodes);
    for (const SubCircuitSymbolNode &node : symbol.nodes) {
        QDomElement n = appendElement(doc, nodes, Node);
        n.setAttribute(text(X), node.position.x());
        n.setAttribute(text(Y), node.position.y());
        ICircuitElementNode *terminal = node.terminal;
        // A terminal that belongs to no element cannot be bound on loading.
        if (!terminal || !terminal->element()) {
            // A binding read from a file and not found again goes back whole:
            // stripped, the terminal would lose its name and its wires.
            if (node.kept.isValid()) {
                n.setAttribute(text(ElementID), node.kept.elementId);
                n.setAttribute(text(ElementNodeOriginalName), node.originalName);
                n.setAttribute(text(ElementNodeName), node.name);
                n.setAttribute(text(ElementNodeType), node.kept.type);
                n.setAttribute(text(Color), node.kept.color);
            }
            continue;
        }
        // A bound terminal's type and colour come from the live terminal, not from the kept
        // binding.
        n.setAttribute(text(ElementID), elementListIndex(terminal->element()));
        n.setAttribute(text(ElementNodeOriginalName), node.originalName);
        n.setAttribute(text(ElementNodeName), node.name);
        n.setAttribute(text(ElementNodeType), terminal->nodeDescription());
        n.setAttribute(text(Color), terminal->color().name());
    }

    if (!xmlUtils)
        return;
    // Pixmap and Dimensions hang from the document root, wherever parent is.
    QDomElement root = doc.documentElement();

    // Scaled down first, so Width and Height give the stored size rather than the designed one; a
    // null picture writes 0 x 0 with empty data.
    const QImage picture = storablePicture(symbol.picture);
    QDomElement pixmap = doc.createElement(text(Pixmap));
    pixmap.setAttribute(text(Width), picture.isNull() ? 0 : picture.width());
    pixmap.setAttribute(text(Height), picture.isNull() ? 0 : picture.height());
    xmlUtils->writeBinaryData(doc, pixmap, pictureBytes(picture));
    root.appendChild(pixmap);

    QDomElement dimensions = doc.createElement(text(Dimensions));
    // Size is in grid points; Alignment is ZoomFit or Center according to the zoomFit flag.
    dimensions.setAttribute(text(Width), symbol.size.width());
    dimensions.setAttribute(text(Height), symbol.size.height());
    dimensions.setAttribute(text(Alignment), text(symbol.zoomFit ? AlignmentZoomFit : AlignmentCenter));
    root.appendChild(dimensions);
}

// One OutputVariable per exposed variable, in list order. ElementID comes from the element's index
// property, so writeCircuitElements must already have run.
void CSubCircuitWriter::writeOutputVariables(QDomDocument doc, QDomElement parent,
                                             const QList<ExposedOutputVariable> &variables)
{
    QDomElement list = appendElement(doc, parent, OutputVariables);
    for (const ExposedOutputVariable &variable : variables) {
        QDomElement v = appendElement(doc, list, OutputVariable);
        v.setAttribute(text(ElementID), elementListIndex(variable.element));
        v.setAttribute(text(Name), variable.name);
        v.setAttribute(text(OriginalName), variable.originalName);
        v.setAttribute(text(OutVarType), variable.type);
        v.setAttribute(text(OutVarName), variable.outVarName);
    }
}

// Like writeOutputVariables, plus the parameter's current value read from the live element; group
// 0 is written as empty text.
void CSubCircuitWriter::writeParameters(QDomDocument doc, QDomElement parent,
                                        const QList<ExposedParameter> &parameters)
{
    QDomElement list = appendElement(doc, parent, Parameters);
    for (const ExposedParameter &parameter : parameters) {
        QDomElement p = appendElement(doc, list, Parameter);
        p.setAttribute(text(ElementID), elementListIndex(parameter.element));
        p.setAttribute(text(ParameterType), parameter.type);
        p.setAttribute(text(Name), parameter.name);
        p.setAttribute(text(OriginalName), parameter.originalName);
        p.setAttribute(text(ElementParameter), parameter.elementParameter);
        p.setAttribute(text(Group), groupText(parameter.group));

        // Stays empty when the element has no editable properties or no property matches.
        QString value;
        if (IEditableProperties *properties = editablePropertiesOf(parameter.element)) {
            // A placed sub-circuit lists a grouped parameter of its own in
            // "rparams - Group 1" where the exposure list says "rparams".
            const QString groupPrefix = parameter.type + QLatin1String(" - Group ");
            // First match wins. Example: for type rparams and elementParameter R, a property named
            // R in group "rparams - Group 1" matches, while one named R in "iparams" does not.
            for (int j = 0; j < properties->propertyCount(); ++j) {
                const QString group = properties->propertyGroup(j);
                if ((group == parameter.type || group.startsWith(groupPrefix))
                    && properties->propertyName(j) == parameter.elementParameter) {
                    value = properties->propertyValueString(j);
                    break;
                }
            }
        }
        p.setAttribute(text(ParameterValue), value);
    }
}
