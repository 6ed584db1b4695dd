#include "circuitchecks.h"

#include "editsession.h"

#include "csubcircuit.h"
#include "csubcircuitdesc.h"
#include "hostcircuit.h"
#include "hostcircuitdocument.h"
#include "hostproject.h"
#include "hostprojectfile.h"

#include <icircuitelement.h>
#include <ieditableproperties.h>

#include <QDir>
#include <QTextStream>
#include <QDomDocument>
#include <QUndoStack>

#include <algorithm>

const char CircuitChecks::onlyNamesDiffer[] = "only generated names differ";

namespace {

QString valueOf(QObject *object, const QString &group, const QString &name)
{
    auto *properties = object ? static_cast<IEditableProperties *>(object->qt_metacast("com.tarnwick.IEditableProperties/1.0"))
                              : nullptr;
    for (int i = 0; properties && i < properties->propertyCount(); ++i) {
        const QString own = properties->propertyGroup(i);
        // A sub-circuit lists a group of its parameters as "rparams - Group 1".
        const bool inGroup = group.isEmpty() || own == group || own.startsWith(group + QLatin1String(" - Group "));
        if (properties->propertyName(i) == name && own != QLatin1String("Nodes") && inGroup)
            return properties->propertyValueString(i);
    }
    return QStringLiteral("<none>");
}

// Each exposed parameter of each placed sub-circuit, at every depth, shows
// the value its internal element has. Once an update was undone an element
// may be of the entry's former version while the file stays edited (the
// window says so): a parameter only the edited file has is then not shown.
void compareShownValues(ICircuit *circuit, const QString &prefix, int depth, bool formerVersions, QStringList *wrong)
{
    for (int i = 0; circuit && depth < 32 && i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        auto *sub = qobject_cast<CSubCircuit *>(element->containerObject());
        auto *desc = dynamic_cast<CSubCircuitDesc *>(element->elementDesc());
        if (!sub || !desc)
            continue;
        const QString path = prefix + (depth ? QStringLiteral("/") : QStringLiteral("#")) + QString::number(i);
        const QDomNodeList parameters = desc->subCircuitDocument().elementsByTagName(QStringLiteral("Parameter"));
        for (int p = 0; p < parameters.size(); ++p) {
            const QDomElement parameter = parameters.at(p).toElement();
            ICircuitElement *inner = sub->elementByUniqueId(parameter.attribute(QStringLiteral("ElementID")).toInt());
            if (!inner)
                continue;
            const QString shown = valueOf(sub, QString(), parameter.attribute(QStringLiteral("Name")));
            if (formerVersions && shown == QLatin1String("<none>"))
                continue;
            const QString held = valueOf(inner->containerObject(), parameter.attribute(QStringLiteral("ParameterType")),
                                         parameter.attribute(QStringLiteral("ElementParameter")));
            if (shown != held)
                *wrong << QStringLiteral("%1 shows %2 = \"%3\", its element %4 has %5 = \"%6\"")
                              .arg(path, parameter.attribute(QStringLiteral("Name")), shown, inner->caption(),
                                   parameter.attribute(QStringLiteral("ElementParameter")), held);
        }
        compareShownValues(sub, path, depth + 1, formerVersions, wrong);
    }
}

// Undoing an entry's update brings its elements back but leaves its file
// edited (the window says so): an element made anew since (redo of its
// placing, a reopening) comes from the edited entry, another circuit.
bool editedEntryFile(const CircuitChecks::Context &c)
{
    return c.session->updateUndone();
}

// Whether every net has a path to ground at the operating point: through
// resistors and voltage sources, not through a capacitor or a current
// source.
bool everyNetGrounded(const CircuitSnapshot &s)
{
    QHash<int, int> parent;
    const auto find = [&parent](int net) {
        while (parent.contains(net) && parent.value(net) != net)
            net = parent.value(net);
        return net;
    };
    for (const CircuitSnapshot::Leaf &leaf : s.leaves) {
        if (leaf.type != QLatin1String("resistor") && leaf.type != QLatin1String("voltage_source"))
            continue;
        int first = -1;
        for (const QString &terminal : leaf.terminals) {
            const auto net = s.graphNet.constFind(leaf.path + QLatin1Char(':') + terminal);
            if (net == s.graphNet.constEnd())
                continue;
            if (first < 0)
                first = find(net.value());
            else
                parent.insert(find(net.value()), first);
        }
    }
    const int ground = find(s.graphGround);
    return std::all_of(s.graphNet.cbegin(), s.graphNet.cend(), [&find, ground](int net) { return find(net) == ground; });
}

QString deckOf(CircuitChecks::Context &c, HostDeckWriter::Form form)
{
    QString deck;
    QTextStream stream(&deck);
    HostDeckWriter writer(c.session->circuit());
    writer.setForm(form);
    writer.write(stream);
    return deck;
}

} // namespace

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

    // What the user reads in a placed sub-circuit's properties is what its
    // element simulates.
    checks.append({QStringLiteral("shown values"), [](Context &c) -> QString {
                       QStringList wrong;
                       compareShownValues(c.session->circuit(), QString(), 0, c.session->updateUndone(), &wrong);
                       // The first, so its kind leads the answer.
                       return wrong.isEmpty() ? QString() : wrong.join(QStringLiteral("; "));
                   }});

    checks.append({QStringLiteral("undo then redo"), [](Context &c) -> QString {
                       HostCircuitDocument *document = c.session->document();
                       if (!document->undoStack()->canUndo())
                           return {};
                       document->undo();
                       document->redo();
                       const CircuitSnapshot again = CircuitSnapshot::take(c.session->circuit());
                       if (again.deck == c.snapshot.deck)
                           return {};
                       if (again.connections() != c.snapshot.connections() && editedEntryFile(c))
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
                       if (editedEntryFile(c) && (reopened.connections() != c.snapshot.connections()
                                                  || back.connections() != c.snapshot.connections()))
                           return {};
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

    // ngspice's own expansion of the entries' definitions checks our
    // flattening: both forms solve to the same node voltages and output
    // variables, to ngspice's precision at the operating point.
    checks.append({QStringLiteral("deck forms"), [](Context &c) -> QString {
                       if (!c.solve)
                           return {};
                       const QString work = QDir(c.work).filePath(QStringLiteral("forms"));
                       const OperatingPoint flat = OperatingPoint::ofDeck(c.session->circuit(), HostDeckWriter::Form::Flat, work);
                       const OperatingPoint hierarchical
                           = OperatingPoint::ofDeck(c.session->circuit(), HostDeckWriter::Form::Hierarchical, work);
                       if (c.runs)
                           *c.runs += 2;
                       if (c.unsolved && !flat.solved)
                           ++*c.unsolved;
                       if (c.unsolved && !hierarchical.solved)
                           ++*c.unsolved;
                       const QString differs = OperatingPoint::difference(flat, hierarchical, 1e-9, 1e-12);
                       if (differs.isEmpty())
                           return {};
                       // Where a net has no path to ground its node floats:
                       // whether gmin stepping finds a point depends on the
                       // order ngspice numbers the nodes in, not on the circuit.
                       if (!everyNetGrounded(c.snapshot) && flat.solved != hierarchical.solved)
                           return {};
                       return QStringLiteral("flat and hierarchical decks: %1\n%2").arg(differs, deckOf(c, HostDeckWriter::Form::Hierarchical));
                   }});

    return checks;
}
