#include "listtypescommand.h"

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
                                        QStringLiteral("Print the element types with their kind and terminals.")));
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
    for (const QString &name : dict->elementTypeNames()) {
        IElementDesc *desc = dict->elementDesc(name);
        if (!desc)
            continue;
        out << name << ' ' << desc->elementKind();
        void *info = nullptr;
        if (desc->queryInterface(QStringLiteral("IElementDescNodeInfo"), &info) && info) {
            auto *nodes = static_cast<IElementDescNodeInfo *>(info);
            for (const QString &terminal : nodes->nodeNames())
                out << ' ' << terminal << ':' << nodes->nodeType(terminal);
        }
        out << '\n';
    }
    out.flush();
    return 0;
}
