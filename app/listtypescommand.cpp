/*
 * Prints the --list-types listing: one line per type of the host's dictionary, with its kind and
 * terminals. Every type also goes through LibraryEntryCheck::check, which reports problems only
 * for library entries. Each problem goes to stderr with the entry's file and makes the exit code
 * 1, but the type stays in the listing.
 */
#include "listtypescommand.h"
#include "libraryentrycheck.h"

#include <ielementdesc.h>
#include <ielementdescdict.h>
#include <ielementdescnodeinfo.h>
#include <objectiterator.h>

#include <QCommandLineParser>
#include <QTextStream>

namespace {

const QString optionName = QStringLiteral("list-types");

} // namespace

void ListTypesCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(optionName,
                                        QStringLiteral("Print the element types with their kind and terminals. A library "
                                                       "entry that cannot be placed whole is named on "
                                                       "stderr with the reason and makes the exit code 1.")));
}

QString ListTypesCommand::option() const
{
    return optionName;
}

bool ListTypesCommand::isRequested(const QCommandLineParser &parser) const
{
    return parser.isSet(optionName);
}

int ListTypesCommand::run(const QCommandLineParser &, QTextStream &out, QTextStream &err)
{
    auto *dict = Dorn::findInterface<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    if (!dict) {
        err << "subckt-host: the host offers no element type dictionary\n";
        return 1;
    }
    int unusable = 0;
    for (const QString &name : dict->elementTypeNames()) {
        IElementDesc *desc = dict->elementDesc(name);
        // A name the dictionary has no description for is left out without a message.
        if (!desc)
            continue;
        // Listed all the same: the host has the type, it just cannot place it whole.
        const LibraryEntryCheck::Problem problem = LibraryEntryCheck::check(dict, desc);
        if (!problem.isEmpty()) {
            ++unusable;
            err << "subckt-host: " << LibraryEntryCheck::filePath(desc) << ": " << problem.reason << '\n';
        }
        out << name << ' ' << desc->elementKind();
        void *info = nullptr;
        // A type without IElementDescNodeInfo, or one that answers with a null pointer, gets a
        // line with only its name and kind.
        if (desc->queryInterface(QStringLiteral("IElementDescNodeInfo"), &info) && info) {
            auto *nodes = static_cast<IElementDescNodeInfo *>(info);
            for (const QString &terminal : nodes->nodeNames())
                out << ' ' << terminal << ':' << nodes->nodeType(terminal);
        }
        out << '\n';
    }
    out.flush();
    err.flush();
    // Both streams are flushed before returning, so the listing and the reasons are written out
    // before main stops the components.
    return unusable == 0 ? 0 : 1;
}
