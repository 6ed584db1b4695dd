/*
 * Implements a command-line command that places one or more elements of a named type in the host's
 * circuit and prints, for each, its caption, its terminals wired to fresh nodes, its editable
 * properties, its nested internal elements and its output-variable lines. addOptions registers the
 * command's two options; isRequested and needsLibrary read the parsed command line; run does the
 * work. The circuit is reached through the registered solver's circuit and is cleared before run
 * returns, on success and when placing fails.
 */
#include "instantiatecommand.h"
#include "libraryentrycheck.h"

#include <hostcircuit.h>

#include <icircuit.h>
#include <icircuitblockoutputvariablespartwriter.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <icircuitsolver.h>
#include <ieditableproperties.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <ielementdescdict.h>
#include <objectiterator.h>

#include <QCommandLineParser>
#include <QTextStream>

namespace {

// The option names are shared by addOptions, isRequested, needsLibrary and run, so renaming one
// here changes them all.
const QString instantiateOption = QStringLiteral("instantiate");
const QString countOption = QStringLiteral("count");

// Asks the object for the interface by its id string, giving null for a null object or one that
// does not answer that id.
template<typename T>
T *cast(QObject *object, const char *id)
{
    return object ? static_cast<T *>(object->qt_metacast(id)) : nullptr;
}

// Null when no solver is registered, when it has no circuit, or when that circuit's container is
// not a HostCircuit.
HostCircuit *hostCircuit()
{
    auto *solver = Dorn::findInterface<ICircuitSolver>("com.tarnwick.ICircuitSolver/1.0");
    return solver && solver->circuit() ? qobject_cast<HostCircuit *>(solver->circuit()->containerObject()) : nullptr;
}

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    return cast<IEditableProperties>(element->containerObject(), "com.tarnwick.IEditableProperties/1.0");
}

// "p=node n=node" from the element's "Nodes" properties.
QString terminalNodes(ICircuitElement *element)
{
    // Only properties in the "Nodes" group are kept, so an element with no editable properties, or
    // none in that group, gives an empty string.
    QStringList parts;
    if (IEditableProperties *props = propertiesOf(element)) {
        for (int i = 0; i < props->propertyCount(); ++i) {
            if (props->propertyGroup(i) == QLatin1String("Nodes"))
                parts << props->propertyName(i) + QLatin1Char('=') + props->propertyValueString(i);
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Elements that are not circuits themselves end the recursion; each level nests two spaces deeper,
// so depth 2 indents by four spaces and its children by six.
void printInternals(QTextStream &out, ICircuitElement *element, int depth)
{
    auto *inner = cast<ICircuit>(element->containerObject(), "com.tarnwick.ICircuit/1.0");
    if (!inner)
        return;
    const QString indent(depth * 2, QLatin1Char(' '));
    for (int i = 0; i < inner->elementCount(); ++i) {
        ICircuitElement *e = inner->element(i);
        out << indent << e->caption() << ": " << terminalNodes(e) << '\n';
        printInternals(out, e, depth + 1);
    }
    if (inner->nodeCount() > 0) {
        out << indent << "nodes:";
        for (int i = 0; i < inner->nodeCount(); ++i)
            out << ' ' << inner->node(i)->nodeName();
        out << '\n';
    }
}

// Plain output variables come first, then AC ones with the flag set; each is registered as
// "<name>_<instance>", so variable "v" of element 3 becomes "v_3".
void printOutputVariables(QTextStream &out, HostCircuit *circuit, ICircuitElement *element, int instance)
{
    auto *writer = cast<ICircuitBlockOutputVariablesPartWriter>(
        element->containerObject(), "com.tarnwick.ICircuitBlockOutputVariablesPartWriter/1.0");
    void *found = nullptr;
    IElementDesc *desc = element->elementDesc();
    // Prints nothing when the element has no part writer, no description, or a description without
    // basic parameters.
    if (!writer || !desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &found))
        return;
    auto *parameters = static_cast<IElementBasicParametersDesc *>(found);
    const QList<QPair<QStringList, bool>> kinds = {{parameters->outputVariables().keys(), false},
                                                   {parameters->acOutputVariables().keys(), true}};
    for (const auto &kind : kinds) {
        for (const QString &name : kind.first) {
            ICircuitOutputVariable *variable = circuit->addOutputVariable(
                QStringLiteral("%1_%2").arg(name).arg(instance), element, name, kind.second);
            QString line;
            // The writer fills a local string so the line can be indented before it reaches the
            // output.
            QTextStream stream(&line);
            writer->writeOutputVariablesPart(stream, variable);
            stream.flush();
            out << "    " << line << '\n';
        }
    }
}

} // namespace

void InstantiateCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(instantiateOption,
                                        QStringLiteral("Place elements of the library type TYPE and print them."),
                                        QStringLiteral("TYPE")));
    parser.addOption(QCommandLineOption(countOption, QStringLiteral("How many elements --instantiate places."),
                                        QStringLiteral("N"), QStringLiteral("1")));
}

QString InstantiateCommand::option() const
{
    return instantiateOption;
}

bool InstantiateCommand::isRequested(const QCommandLineParser &parser) const
{
    return parser.isSet(instantiateOption);
}

QStringList InstantiateCommand::companionOptions() const
{
    return {countOption};
}

bool InstantiateCommand::needsLibrary(const QCommandLineParser &parser) const
{
    // The library is needed only when the requested type names a library entry.
    return LibraryEntryCheck::isLibraryTypeName(parser.value(instantiateOption));
}

int InstantiateCommand::run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    const QString type = parser.value(instantiateOption);
    // The standard output is flushed first so text already printed comes before the error message;
    // the command then exits with 1.
    const auto fail = [&err, &out](const QString &message) {
        out.flush();
        err << "subckt-host: " << message << '\n';
        err.flush();
        return 1;
    };
    bool ok = false;
    const int count = parser.value(countOption).toInt(&ok);
    // A non-numeric value, zero or a negative count is a usage error, reported with exit code 2
    // rather than fail's 1.
    if (!ok || count < 1) {
        fail(QStringLiteral("--count takes a whole number of at least 1"));
        return 2;
    }
    HostCircuit *circuit = hostCircuit();
    auto *dict = Dorn::findInterface<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    if (!circuit || !dict)
        return fail(QStringLiteral("the host has no circuit"));
    IElementDesc *desc = dict->elementDesc(type);
    if (!desc)
        return fail(QStringLiteral("no element type %1").arg(type));
    // The entry is checked before anything is placed, so a faulty entry fails without touching the
    // circuit.
    const LibraryEntryCheck::Problem problem = LibraryEntryCheck::check(dict, desc);
    if (!problem.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(LibraryEntryCheck::filePath(desc), problem.reason));

    for (int i = 0; i < count; ++i) {
        ICircuitElement *element = circuit->placeElement(type);
        if (!element) {
            // The plugin keeps why it refused the entry with its description.
            const QString why = desc->elementInfo().value(QStringLiteral("Error")).toString();
            // Clearing removes the elements placed on earlier passes, so a failure leaves the
            // circuit empty.
            circuit->clear();
            return fail(QStringLiteral("%1: %2").arg(LibraryEntryCheck::filePath(desc),
                                                    why.isEmpty() ? QStringLiteral("cannot be placed") : why));
        }
        out << element->caption() << '\n';

        out << "  terminals:";
        for (const QString &terminal : element->elementNodeNames()) {
            // Names are unique per element and terminal, e.g. terminal "p" of element 1 goes to
            // "n1_p", so no two placed elements share a node.
            const QString node = QStringLiteral("n%1_%2").arg(i).arg(terminal);
            circuit->connectTerminal(element->elementNode(terminal), node);
            out << ' ' << terminal << '=' << node;
        }
        out << '\n';

        if (IEditableProperties *props = propertiesOf(element)) {
            out << "  properties:\n";
            for (int p = 0; p < props->propertyCount(); ++p) {
                out << "    [" << props->propertyGroup(p) << "] " << props->propertyName(p) << " = "
                    << props->propertyValueString(p) << '\n';
            }
        }

        out << "  internal elements:\n";
        printInternals(out, element, 2);
        out << "  output variables:\n";
        printOutputVariables(out, circuit, element, i);
    }
    out.flush();
    // The placed elements are removed so the printed instances do not stay in the host's circuit.
    circuit->clear();
    return 0;
}
