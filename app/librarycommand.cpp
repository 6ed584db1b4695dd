/*
 * Prints the --library listing. Each type name of the host's dictionary whose description answers
 * to ISubCircuitElementDesc is an entry; other types are skipped and not counted.
 * LibraryEntryCheck::check runs on each entry first, and any problem is printed under the entry
 * and on stderr with the entry's file. The terminals, the five parameter stores with group numbers
 * read from the entry's file, and the output variable names follow. Any problem makes the exit
 * code 1, yet the loop goes on to the remaining entries.
 */
#include "librarycommand.h"
#include "libraryentrycheck.h"

#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <ielementdescdict.h>
#include <ielementdescnodeinfo.h>
#include <isubcircuitelementdesc.h>
#include <objectiterator.h>
#include <domaccess.h>

#include <QCommandLineParser>
#include <QHash>
#include <QTextStream>

#include <pugixml.hpp>

namespace {

const QString optionName = QStringLiteral("library");

// Asks desc for the interface called name and returns null when it is not offered, so callers test
// the result before using it.
template<typename T>
T *query(IElementDesc *desc, const char *name)
{
    void *out = nullptr;
    return desc->queryInterface(QString::fromLatin1(name), &out) ? static_cast<T *>(out) : nullptr;
}

// The user's group number of each exposed parameter, from the file itself:
// the stores keep only name and value.
QHash<QString, QString> parameterGroups(ISubCircuitElementDesc *desc)
{
    // Keys are "ParameterType/Name", so printStore finds a group only when the file's
    // ParameterType equals the label it passes, such as "rparams/R1". When the file cannot be read
    // or is no XML, the tree stays empty, the chain of child calls yields null nodes and the loop
    // never runs, so the map is empty.
    QHash<QString, QString> groups;
    pugi::xml_document tree;
    LibraryEntryCheck::readEntry(desc, &tree);
    const pugi::xml_node list = tree.document_element().child("SubCircuitInfo").child("Parameters");
    for (pugi::xml_node p = list.child("Parameter"); p; p = p.next_sibling("Parameter")) {
        groups.insert(Dorn::DomAccess::text(p.attribute("ParameterType").value()) + QLatin1Char('/')
                          + Dorn::DomAccess::text(p.attribute("Name").value()),
                      Dorn::DomAccess::text(p.attribute("Group").value()));
    }
    return groups;
}

void printStore(QTextStream &out, const QString &label, const Dorn::DataStore &store,
                const QHash<QString, QString> &groups)
{
    // An empty store prints no line, not even its label.
    if (store.isEmpty())
        return;
    out << "  " << label << ':';
    for (const QString &name : store.keys()) {
        out << ' ' << name << '=' << store.value(name).toString();
        const QString group = groups.value(label + QLatin1Char('/') + name);
        // An empty group or group "0" adds nothing. A parameter R1 with value 1k in group 2 prints
        // as " R1=1k [group 2]".
        if (!group.isEmpty() && group != QLatin1String("0"))
            out << " [group " << group << ']';
    }
    out << '\n';
}

void printNames(QTextStream &out, const QString &label, const Dorn::DataStore &store)
{
    if (store.isEmpty())
        return;
    out << "  " << label << ": " << store.keys().join(QLatin1Char(' ')) << '\n';
}

} // namespace

void LibraryCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        optionName, QStringLiteral("Print the sub-circuit library: terminals, parameters, output variables. "
                                   "An entry that cannot be placed whole is listed with the reason and "
                                   "makes the exit code 1; the listing still shows every entry.")));
}

QString LibraryCommand::option() const
{
    return optionName;
}

bool LibraryCommand::isRequested(const QCommandLineParser &parser) const
{
    return parser.isSet(optionName);
}

bool LibraryCommand::needsLibrary(const QCommandLineParser &) const
{
    return true;
}

int LibraryCommand::run(const QCommandLineParser &, QTextStream &out, QTextStream &err)
{
    auto *dict = Dorn::findInterface<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    // Without the dictionary there is nothing to list, so the command exits with 1 before any
    // output.
    if (!dict) {
        err << "subckt-host: the host offers no element type dictionary\n";
        return 1;
    }
    int entries = 0;
    int unusable = 0;
    for (const QString &typeName : dict->elementTypeNames()) {
        IElementDesc *desc = dict->elementDesc(typeName);
        auto *subCircuit = desc ? query<ISubCircuitElementDesc>(desc, "ISubCircuitElementDesc") : nullptr;
        if (!subCircuit)
            continue;
        ++entries;
        out << typeName << '\n';

        const LibraryEntryCheck::Problem problem = LibraryEntryCheck::check(dict, desc);
        if (!problem.isEmpty()) {
            ++unusable;
            out << "  " << problem.kind << ": " << problem.reason << '\n';
            err << "subckt-host: " << subCircuit->subCircuitFilePath() << ": " << problem.reason << '\n';
            // Only a damaged entry stops here. A refused or incomplete entry still had its own
            // file read, so its terminals and parameters are printed below the reason.
            if (problem.kind == QLatin1String("damaged"))
                continue; // what a damaged file holds is not the entry
        }
        if (auto *nodes = query<IElementDescNodeInfo>(desc, "IElementDescNodeInfo")) {
            out << "  nodes:";
            for (const QString &node : nodes->nodeNames())
                out << ' ' << node << ':' << nodes->nodeType(node);
            out << '\n';
        }
        if (auto *parameters = query<IElementBasicParametersDesc>(desc, "IElementBasicParametersDesc")) {
            const QHash<QString, QString> groups = parameterGroups(subCircuit);
            printStore(out, QStringLiteral("iparams"), parameters->iParams(), groups);
            printStore(out, QStringLiteral("rparams"), parameters->rParams(), groups);
            printStore(out, QStringLiteral("sparams"), parameters->sParams(), groups);
            printStore(out, QStringLiteral("igparams"), parameters->igParams(), groups);
            printStore(out, QStringLiteral("stparams"), parameters->stParams(), groups);
            printNames(out, QStringLiteral("output variables"), parameters->outputVariables());
            printNames(out, QStringLiteral("ac output variables"), parameters->acOutputVariables());
        }
    }
    // An empty library is reported but is no failure: with no entries, unusable stays 0 and the
    // exit code is 0.
    if (entries == 0)
        out << "no sub-circuits in the library\n";
    out.flush();
    err.flush();
    return unusable == 0 ? 0 : 1;
}
