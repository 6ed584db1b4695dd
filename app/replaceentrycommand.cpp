/*
 * Implements --replace-entry. It checks the type name, reads the new file whole and opens the
 * project when --in-project is given. It then overwrites the entry's file in the library folder
 * and calls the plugin's file-changed slot directly, so placed elements are rebuilt at once. Order
 * matters: the current entry is read before the file is written, and the EntryUpdateReporter is
 * attached before the slot runs, because lastSummary is read right after the call. The project is
 * saved last when --save-as asks for it.
 */
#include "replaceentrycommand.h"

#include "entryupdatereporter.h"
#include "libraryentrycheck.h"

#include <hostproject.h>

#include <abstractcomponent.h>
#include <componentfactory.h>
#include <ielementdesc.h>
#include <ielementdescdict.h>
#include <iprojectpart.h>
#include <isubcircuitelementdesc.h>
#include <objectiterator.h>

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// The last three are companion options, so main refuses any of them given without --replace-entry.
const QString replaceOption = QStringLiteral("replace-entry");
const QString withOption = QStringLiteral("with");
const QString projectOption = QStringLiteral("in-project");
const QString saveOption = QStringLiteral("save-as");

} // namespace

void ReplaceEntryCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        replaceOption, QStringLiteral("Replace the library entry TYPE (with --with) and print the elements rebuilt."),
        QStringLiteral("TYPE")));
    parser.addOption(QCommandLineOption(withOption, QStringLiteral("The new file of --replace-entry."),
                                        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(projectOption, QStringLiteral("Open the project FILE first."),
                                        QStringLiteral("FILE")));
    parser.addOption(QCommandLineOption(saveOption, QStringLiteral("Save the project to FILE afterwards."),
                                        QStringLiteral("FILE")));
}

QString ReplaceEntryCommand::option() const
{
    return replaceOption;
}

QStringList ReplaceEntryCommand::companionOptions() const
{
    return {withOption, projectOption, saveOption};
}

bool ReplaceEntryCommand::isRequested(const QCommandLineParser &parser) const
{
    return parser.isSet(replaceOption);
}

int ReplaceEntryCommand::run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    // For example, amp.subckt passes, while sub/amp.subckt and any name containing a backslash are
    // refused.
    const QString type = parser.value(replaceOption);
    // The entry's name stays inside the library folder.
    if (!type.endsWith(QLatin1String(".subckt")) || type.contains(QLatin1Char('/'))
        || type.contains(QLatin1Char('\\'))) {
        err << "subckt-host: --replace-entry takes the name of a library entry, such as amp.subckt\n";
        return 1;
    }
    const QString entryPath = LibraryEntryCheck::libraryFolder() + QLatin1Char('/') + type;
    // isFile also refuses a folder that has the entry's name.
    if (!QFileInfo(entryPath).isFile()) {
        err << "subckt-host: no library entry " << type << '\n';
        return 1;
    }
    QFile source(parser.value(withOption));
    // isSet is tested first, so without --with no file is opened. An unreadable file is refused
    // before anything has changed.
    if (!parser.isSet(withOption) || !source.open(QIODevice::ReadOnly)) {
        err << "subckt-host: --with names no readable file\n";
        return 1;
    }
    // These bytes are written to the entry below and later compared with the file after the plugin
    // has handled it.
    const QByteArray bytes = source.readAll();

    // May be null. That is an error only when --in-project is given, or later when --save-as finds
    // no project to save.
    auto *project = Dorn::findInterface<IProjectPart>("com.tarnwick.IProjectPart/1.0");
    if (parser.isSet(projectOption)) {
        if (!project || !project->loadProject(parser.value(projectOption))) {
            err << "subckt-host: cannot open the project " << parser.value(projectOption) << '\n';
            return 1;
        }
        if (auto *hostProject = qobject_cast<HostProject *>(project->containerObject())) {
            const QStringList report = hostProject->loadReport();
            if (!report.isEmpty()) {
                out << "The project names what its entries no longer have:\n";
                for (const QString &line : report)
                    out << "  " << line << '\n';
            }
        }
    }

    EntryUpdateReporter reporter;
    reporter.setOutput(&out);
    QObject *component = Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CSubCircuitComponent"));
    // Checked before the file is touched, so a missing plugin leaves the library entry unchanged.
    if (!component || !reporter.attach()) {
        err << "subckt-host: the sub-circuit plugin is not loaded\n";
        return 1;
    }
    // The entry as it is now, read whole before its file is replaced: what
    // the new one renames is found by comparing with it.
    if (auto *dict = Dorn::findInterface<IElementDescDict>("com.tarnwick.IElementDescDict/1.0")) {
        void *found = nullptr;
        IElementDesc *desc = dict->elementDesc(type);
        if (desc && desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &found))
            static_cast<ISubCircuitElementDesc *>(found)->subCircuitDocument();
    }
    QFile entry(entryPath);
    // Truncate drops the old contents, so a shorter new file leaves no tail of the old one. A
    // short write counts as a failure.
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate) || entry.write(bytes) != bytes.size()) {
        err << "subckt-host: cannot write " << entryPath << '\n';
        return 1;
    }
    // Closed first so all bytes are flushed to the file before the plugin reads it.
    entry.close();
    // What the file watcher would call once back in the event loop.
    QMetaObject::invokeMethod(component, "slotSubCircuitFileChanged", Qt::DirectConnection,
                              Q_ARG(QString, entryPath));
    // An empty summary after the direct call is taken to mean that no placed element was rebuilt.
    if (reporter.lastSummary().isEmpty())
        out << "No placed element of " << type << " to rebuild.\n";
    // The plugin records in the entry what it renamed: the file differs
    // from the one given, and the user is told why.
    if (QFile written(entryPath); written.open(QIODevice::ReadOnly) && written.readAll() != bytes)
        out << "The library's " << type << " keeps the former names of what it renamed, so entries holding it "
            << "and projects that name them find them.\n";

    // On a failed save, the rebuild report already written to out is flushed before exiting with
    // 1.
    if (parser.isSet(saveOption) && (!project || !project->saveProject(parser.value(saveOption)))) {
        err << "subckt-host: cannot save the project to " << parser.value(saveOption) << '\n';
        out.flush();
        return 1;
    }
    out.flush();
    return 0;
}
