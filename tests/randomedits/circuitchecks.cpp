#include "circuitchecks.h"

#include "editsession.h"

#include "hostcircuit.h"
#include "hostcircuitdocument.h"
#include "hostproject.h"
#include "hostprojectfile.h"

#include <QDir>
#include <QUndoStack>

const char CircuitChecks::onlyNamesDiffer[] = "only generated names differ";

OperatingPoint CircuitChecks::operatingPoint(Context &context, const CircuitSnapshot &snapshot)
{
    if (context.solved && context.solved->contains(snapshot.deck))
        return context.solved->value(snapshot.deck);
    const OperatingPoint op = OperatingPoint::of(snapshot, QDir(context.work).filePath(QStringLiteral("ngspice")));
    if (context.runs)
        ++*context.runs;
    if (context.unsolved && !op.solved)
        ++*context.unsolved;
    if (context.solved) {
        // Only the latest few decks are worth keeping.
        if (context.solved->size() > 16)
            context.solved->clear();
        context.solved->insert(snapshot.deck, op);
    }
    return op;
}

QList<CircuitChecks::Check> CircuitChecks::all()
{
    QList<Check> checks;

    checks.append({QStringLiteral("deck"), [](Context &c) -> QString {
                       if (c.snapshot.unreadable.isEmpty())
                           return {};
                       return QStringLiteral("the deck does not name every element's nodes: ")
                           + c.snapshot.unreadable.join(QStringLiteral("; "));
                   }});

    checks.append({QStringLiteral("bound terminals"), [](Context &c) -> QString {
                       if (c.snapshot.unboundTerminals.isEmpty())
                           return {};
                       return QStringLiteral("bound to no internal terminal: ")
                           + c.snapshot.unboundTerminals.join(QLatin1Char(' '));
                   }});

    checks.append({QStringLiteral("nets"), [](Context &c) { return c.snapshot.netDisagreement(); }});

    checks.append({QStringLiteral("undo then redo"), [](Context &c) -> QString {
                       HostCircuitDocument *document = c.session->document();
                       if (!document->undoStack()->canUndo())
                           return {};
                       document->undo();
                       document->redo();
                       const CircuitSnapshot again = CircuitSnapshot::take(c.session->circuit());
                       if (again.deck == c.snapshot.deck)
                           return {};
                       return QStringLiteral("%1: the deck after undo and redo:\n%2\ndiffers from\n%3")
                           .arg(again.connections() == c.snapshot.connections() ? QLatin1String(onlyNamesDiffer)
                                                                                : QLatin1String("another circuit"),
                                again.deck, c.snapshot.deck);
                   }});

    // Reopening as the window opens an entry's circuit over the user's: the
    // project in view is set aside meanwhile and comes back untouched.
    checks.append({QStringLiteral("save and reopen"), [](Context &c) -> QString {
                       const QString file = QDir(c.work).filePath(QStringLiteral("check.vmproj"));
                       HostCircuit *circuit = c.session->circuit();
                       if (!HostProjectFile::write(circuit, c.session->loadSave(), file))
                           return QStringLiteral("the project could not be written");
                       if (!c.session->project()->loadProject(file))
                           return QStringLiteral("the saved project could not be read");
                       const CircuitSnapshot reopened = CircuitSnapshot::take(circuit);
                       c.session->project()->closeProject();
                       const CircuitSnapshot back = CircuitSnapshot::take(circuit);
                       if (reopened.connections() != c.snapshot.connections())
                           return QStringLiteral("reopened as another circuit:\n%1\ninstead of\n%2")
                               .arg(reopened.connections(), c.snapshot.connections());
                       if (c.solve) {
                           const QString differs = OperatingPoint::difference(operatingPoint(c, c.snapshot),
                                                                              operatingPoint(c, reopened));
                           if (!differs.isEmpty())
                               return QStringLiteral("operating point after reopening: ") + differs;
                       }
                       if (back.deck != c.snapshot.deck)
                           return QStringLiteral("%1: the project came back from being set aside as:\n%2\ninstead of\n%3")
                               .arg(back.connections() == c.snapshot.connections() ? QLatin1String(onlyNamesDiffer)
                                                                                   : QLatin1String("another circuit"),
                                    back.deck, c.snapshot.deck);
                       return {};
                   }});

    // Here goes "flat and hierarchical decks give the same operating point"
    // once the deck writer writes the hierarchical form: the snapshot's
    // leaves and OperatingPoint::difference compare them as they compare a
    // reopened project.

    return checks;
}
