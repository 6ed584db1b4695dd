/*
 * Implements the --check command. It declares the option with its PROJECT value, loads the project
 * into the solver component's circuit through CommandProject::load, runs HostCircuitCheck over it,
 * and prints each finding followed by a count of errors and warnings. A missing circuit or a
 * refused load prints one line on err and returns 1. Findings of Error severity make the exit code
 * 1; warnings alone leave it 0.
 */
#include "checkcommand.h"

#include "commandproject.h"

#include <ccircuitsolvercomponent.h>
#include <componentfactory.h>
#include <hostcircuit.h>
#include <hostcircuitcheck.h>
#include <hostelementdescdict.h>
#include <hostobjectloadsave.h>
#include <hostprojectfile.h>

#include <QCommandLineParser>
#include <QDomElement>
#include <QTextStream>

namespace {

const QString checkOption = QStringLiteral("check");

} // namespace

void CheckCommand::addOptions(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption(
        checkOption,
        QStringLiteral("Check the project before simulating it and print what the check finds (refused values, terminals "
                       "of entries bound to nothing, no ground, open terminals, nets with one connection); exit code 1 "
                       "on an error."),
        QStringLiteral("PROJECT")));
}

QString CheckCommand::option() const
{
    return checkOption;
}

bool CheckCommand::isRequested(const QCommandLineParser &parser) const
{
    return parser.isSet(checkOption);
}

int CheckCommand::run(const QCommandLineParser &parser, QTextStream &out, QTextStream &err)
{
    const QString projectFile = parser.value(checkOption);
    // Prefixes the message with the program name and project path, flushes, and returns the exit
    // code, so each failure is a single "return fail(...)".
    const auto fail = [&err, &projectFile](const QString &message) {
        err << "subckt-host: " << projectFile << ": " << message << '\n';
        err.flush();
        return 1;
    };
    auto *model = qobject_cast<CCircuitSolverComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitSolverComponent")));
    HostCircuit *circuit = model ? model->circuit() : nullptr;
    if (!circuit)
        return fail(QStringLiteral("the host has no circuit"));
    QString reason;
    if (!CommandProject::load(model, projectFile, err, &reason))
        return fail(reason);

    // The findings are taken before the circuit is cleared, so the host circuit is left empty once
    // the command has looked at it.
    const QList<HostCheckFinding> findings = HostCircuitCheck(circuit).findings();
    circuit->clear();
    int errors = 0;
    for (const HostCheckFinding &finding : findings) {
        out << projectFile << ": " << finding.toString() << '\n';
        // Every finding that is not an Error is counted as a warning in the summary.
        errors += finding.severity == HostCheckFinding::Severity::Error ? 1 : 0;
    }
    // Three findings with one error print "1 error, 2 warnings"; the singular is chosen only for
    // exactly one.
    out << projectFile << ": " << errors << (errors == 1 ? " error, " : " errors, ") << findings.size() - errors
        << (findings.size() - errors == 1 ? " warning\n" : " warnings\n");
    out.flush();
    return errors > 0 ? 1 : 0;
}
