/*
 * Drives a host main window through one random edit at a time and reports what each edit did, for
 * randomised edit sequences whose circuits CircuitSnapshot then checks. Each EditStep carries a
 * kind and three numbers; apply() dispatches on the kind, and the numbers pick elements,
 * terminals, names and values by modulo or through Choice, so the same step on the same circuit
 * always does the same thing. Most edits go through the user's own paths: selection in the scene,
 * typing into the property editor, triggering window actions. A timer answers any modal box that
 * appears. The session also writes new library entries and later rewrites them, tracking each in
 * EditSessionPrivate::entries until reset() starts the next sequence.
 */
#include "editsession.h"

#include "circuitsnapshot.h"
#include "hostmainwindow.h"
#include "pluginhost.h"

#include "ccircuiteditorcomponent.h"
#include "ccircuitsolvercomponent.h"
#include "hostcircuitdocument.h"
#include "hostcircuiteditor.h"
#include "hostcircuitscene.h"
#include "hostelementitem.h"
#include "hostnodeitem.h"
#include "hostproject.h"
#include "hostprojectfile.h"
#include "hostpropertyeditor.h"
#include "hostterminalitem.h"

#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <iqobjectloadsave.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

// Resistor appears twice, so it is picked for two of the six residues of step.a, e.g. a = 7 gives
// 7 % 6 = 1, a resistor.
const QStringList primitiveTypes = {QStringLiteral("resistor"),       QStringLiteral("resistor"),
                                    QStringLiteral("voltage_source"), QStringLiteral("current_source"),
                                    QStringLiteral("capacitor"),      QStringLiteral("ground")};
// Names typed into "Nodes": ground, names the host generates for nodes
// outside and inside sub-circuits, plain ones, and ones the deck's safe
// form of a generated name gives ("N$0" is written N_0).
const QStringList nodeNames = {QStringLiteral("0"),   QStringLiteral("N$0"), QStringLiteral("N$1"),
                               QStringLiteral("out"), QStringLiteral("in"),  QStringLiteral("sc_e$0"),
                               QStringLiteral("mid"), QStringLiteral("N_0"), QStringLiteral("sc_e_0")};
// Captions typed by a rename; some match element types, node names or names the host generates, so
// the host's handling of such clashes is exercised.
const QStringList captions = {QStringLiteral("A"),   QStringLiteral("B"),  QStringLiteral("R1"),
                              QStringLiteral("X1"),  QStringLiteral("out"), QStringLiteral("N$0"),
                              QStringLiteral("rc_lowpass_subckt$0"), QStringLiteral("x_y"), QString(),
                              QStringLiteral("resistor_0"), QStringLiteral("V1")};
// Accepted values, and ones an element must refuse or keep apart.
const QStringList values = {QStringLiteral("1k"),  QStringLiteral("2k2"), QStringLiteral("10"),
                            QStringLiteral("470"), QStringLiteral("1meg"), QStringLiteral("5"),
                            QStringLiteral("0"),   QStringLiteral("-1"),   QString(),
                            QStringLiteral("abc"), QStringLiteral("1e999"), QStringLiteral("1 2")};
// Pools for the names an entry exposes; freeName draws only unused ones, so an entry exposes at
// most eight terminals, six parameters and four output variables.
const QStringList terminalNames = {QStringLiteral("a"),   QStringLiteral("b"),   QStringLiteral("in"),
                                   QStringLiteral("out"), QStringLiteral("p_1"), QStringLiteral("vdd"),
                                   QStringLiteral("gnd"), QStringLiteral("x")};
const QStringList parameterNames = {QStringLiteral("P"), QStringLiteral("Q"), QStringLiteral("Rv"),
                                    QStringLiteral("Gain"), QStringLiteral("R_1"), QStringLiteral("Cv")};
const QStringList variableNames = {QStringLiteral("Vo"), QStringLiteral("Io"), QStringLiteral("V_x"),
                                   QStringLiteral("W")};
// Same order as the stores array in parametersOf, so index g names the store a key came from; the
// string becomes ParameterSpec::type.
const char *const parameterGroups[] = {"iparams", "rparams", "sparams", "igparams", "stparams"};

// The fixed entries: two of the examples, one nested in the other.
const QStringList fixedEntries = {QStringLiteral("rc_lowpass"), QStringLiteral("voltage_divider"),
                                  QStringLiteral("nested_rc_filter")};

// Small deterministic choices from a step's numbers.
struct Choice
{
    // Xorshift state; seeded from the step, then advanced by each below() call.
    quint32 state;
    // Example: a = 1, b = 0, c = 0 gives 7919 + 17 = 7936 as the starting state.
    explicit Choice(const EditStep &step) : state(step.a * 7919u + step.b * 104729u + step.c * 31u + 17u) {}
    // Returns a value in [0, n), or 0 when n <= 0; the state advances in both cases, so later
    // draws depend on how many calls came before.
    int below(int n)
    {
        // The three shift-xor steps of a 32-bit xorshift generator; quint32 wraps, so no step
        // overflows.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return n > 0 ? int(state % quint32(n)) : 0;
    }
};

// One terminal an entry exposes.
struct TerminalSpec
{
    // Index of the element in the entry's circuit, as elementCount/element count them.
    int element;
    // Terminal name as elementNodeNames gives it.
    QString terminal;
    // The name it is exposed under; empty until freeName fills it.
    QString name;
};

// One parameter an entry exposes.
struct ParameterSpec
{
    int element;
    // The store the parameter lives in, one of parameterGroups.
    QString type;
    // The key in that store.
    QString parameter;
    // Exposed name; empty until chosen.
    QString name;
    // 0 means no shared group; parameters with the same non-zero number share one exposed value.
    int group;
};

struct VariableSpec
{
    // Element index, as in TerminalSpec.
    int element;
    // Key from the element's outputVariables.
    QString variable;
    QString name;
};

// A library entry a sequence made: where its circuit is kept and what it
// exposes, by element index in that circuit.
struct EntrySpec
{
    // Library name; the .subckt file in the library directory carries it.
    QString name;
    // Path of the .vmproj holding the entry's own circuit, opened again to update it.
    QString source;
    QList<TerminalSpec> terminals;
    QList<ParameterSpec> parameters;
    QList<VariableSpec> variables;
};

// Null for a null element, an element with no description, or one whose description lacks the
// interface.
IElementBasicParametersDesc *basicsOf(ICircuitElement *element)
{
    // Every case without the interface returns null here, so callers skip the element rather than
    // fail.
    IElementDesc *desc = element ? element->elementDesc() : nullptr;
    void *found = nullptr;
    if (!desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &found))
        return nullptr;
    return static_cast<IElementBasicParametersDesc *>(found);
}

// One spec per key in each of the five stores, in element order then store order, with group 0 and
// no exposed name yet.
QList<ParameterSpec> parametersOf(ICircuit *circuit)
{
    QList<ParameterSpec> all;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        IElementBasicParametersDesc *basics = basicsOf(circuit->element(i));
        if (!basics)
            continue;
        // Same order as parameterGroups, so stores[g] and parameterGroups[g] describe one store.
        const Dorn::DataStore stores[] = {basics->iParams(), basics->rParams(), basics->sParams(),
                                          basics->igParams(), basics->stParams()};
        for (int g = 0; g < 5; ++g) {
            for (const QString &key : stores[g].keys())
                all.append({i, QString::fromLatin1(parameterGroups[g]), key, QString(), 0});
        }
    }
    return all;
}

// One spec per output variable key of each element that has the basic parameters interface.
QList<VariableSpec> variablesOf(ICircuit *circuit)
{
    QList<VariableSpec> all;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        if (IElementBasicParametersDesc *basics = basicsOf(circuit->element(i))) {
            for (const QString &key : basics->outputVariables().keys())
                all.append({i, key, QString()});
        }
    }
    return all;
}

// Every terminal of every element, element by element, in each element's own name order.
QList<TerminalSpec> terminalsOf(ICircuit *circuit)
{
    QList<TerminalSpec> all;
    for (int i = 0; i < circuit->elementCount(); ++i) {
        for (const QString &name : circuit->element(i)->elementNodeNames())
            all.append({i, name, QString()});
    }
    return all;
}

// Picks a pool name no item of taken already uses; empty when all are used, e.g. two taken of
// eight leaves six to pick from.
template<typename T>
QString freeName(const QList<T> &taken, const QStringList &pool, Choice &choice)
{
    QStringList free = pool;
    for (const T &t : taken)
        free.removeAll(t.name);
    // choice is drawn only when a name is free, so an exhausted pool leaves the generator
    // untouched.
    return free.isEmpty() ? QString() : free.at(choice.below(int(free.size())));
}

} // namespace

// State shared by every edit: the host's objects found once by the constructor, the entries this
// sequence made, and flags the checks read.
class EditSessionPrivate
{
public:
    HostMainWindow *window = nullptr;
    HostCircuit *circuit = nullptr;
    HostProject *project = nullptr;
    HostCircuitDocument *document = nullptr;
    HostCircuitScene *scene = nullptr;
    HostPropertyEditor *properties = nullptr;
    IQObjectLoadSave *loadSave = nullptr;
    // Directory for the entries' projects and the save-and-reopen file.
    QString work;
    // Fires every 5 ms to answer modal boxes from within whatever event loop shows them.
    QTimer answering;
    // Title and text of every modal answered since the last reset.
    QStringList messages;
    QList<EntrySpec> entries; // made by the sequence running
    // Counts resets; prefixes entry names so each sequence's entries get new library names.
    int sequence = 0;
    // Set once an undo undid a command whose text starts with "Update ", kept until reset.
    bool updateUndone = false;
    // Set once an entry update succeeded, kept until reset.
    bool entryUpdated = false;

    // Runs from the timer: records a box's title and text, then presses Discard, else Ok, else
    // rejects; any other dialog is recorded by title and rejected.
    void answerModal()
    {
        // Null when no modal is up, in which case neither branch runs and the tick does nothing.
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->windowTitle() + QStringLiteral(": ") + box->text();
            // Opening an entry's circuit over unsaved work asks first; the
            // work stays set aside either way.
            if (QAbstractButton *discard = box->button(QMessageBox::Discard))
                discard->click();
            else if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            // Only the title is kept for plain dialogs, as they have no single text.
            messages << dialog->windowTitle();
            dialog->reject();
        }
    }

    // Three passes let work posted during an edit run, including work posted by the first pass.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // False when the window has no such action or it is disabled, so the caller reports nothing
    // done.
    bool trigger(const char *name)
    {
        QAction *action = window->action(QString::fromLatin1(name));
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
        return true;
    }

    // pick modulo the count, e.g. pick 7 over three elements gives index 1; null on an empty
    // circuit.
    ICircuitElement *element(quint32 pick) const
    {
        const int count = circuit->elementCount();
        return count ? circuit->element(int(pick % quint32(count))) : nullptr;
    }

    // Gathers terminals in element order, then each element's name order, dropping nulls before
    // the modulo so pick spans only real terminals.
    ICircuitElementNode *terminal(quint32 pick) const
    {
        QList<ICircuitElementNode *> all;
        for (int i = 0; i < circuit->elementCount(); ++i) {
            ICircuitElement *e = circuit->element(i);
            for (const QString &name : e->elementNodeNames())
                all << e->elementNode(name);
        }
        all.removeAll(nullptr);
        return all.isEmpty() ? nullptr : all.at(int(pick % quint32(all.size())));
    }

    // Clearing first leaves exactly the given item selected, which decides what the property
    // editor shows and what Delete removes; a null item leaves nothing selected.
    void select(QGraphicsItem *item)
    {
        scene->clearSelection();
        if (item)
            item->setSelected(true);
        settle();
    }

    // Types text into the property editor's row name of section (any
    // section when empty) and ends the edit as the user does.
    bool type(const QString &section, const QString &name, const QString &text)
    {
        // The first row with that name wins, searching sections in order; with an empty section
        // every section is searched.
        QWidget *editor = nullptr;
        for (int i = 0; i < properties->topLevelItemCount() && !editor; ++i) {
            QTreeWidgetItem *top = properties->topLevelItem(i);
            if (!section.isEmpty() && top->text(0) != section)
                continue;
            for (int j = 0; j < top->childCount() && !editor; ++j) {
                if (top->child(j)->text(0) == name)
                    editor = properties->itemWidget(top->child(j), 1);
            }
        }
        // A missing or disabled editor means the user could not type there, so nothing is done.
        if (!editor || !editor->isEnabled())
            return false;
        // Only an editable combo accepts free text; a fixed list is refused.
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            if (!combo->isEditable())
                return false;
            combo->setEditText(text);
        } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            // Focus, text, then Return, so the edit ends as a keyboard commit does.
            edit->setFocus();
            edit->setText(text);
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            return false;
        }
        // Lets the property change reach the circuit before the caller reads it.
        settle();
        return true;
    }

    // Places on an 80-pixel grid, x from b % 12 and y from c % 8, e.g. b = 13, c = 9 places at
    // (80, 80).
    QString placePrimitive(const EditStep &step)
    {
        // step.a picks the type, so a repeated type list weights the choice.
        const QString type = primitiveTypes.at(int(step.a % quint32(primitiveTypes.size())));
        if (!scene->placeElement(type, QPointF((step.b % 12) * 80.0, (step.c % 8) * 80.0)))
            return {};
        return QStringLiteral("placed ") + type;
    }

    // Fixed entries first, then those this sequence made, in order; each new entry adds a choice
    // for placeEntry.
    QStringList entryTypes() const
    {
        QStringList types = fixedEntries;
        for (const EntrySpec &entry : entries)
            types << entry.name;
        return types;
    }

    QString placeEntry(const EditStep &step)
    {
        const QStringList types = entryTypes();
        // The placeable type is the entry name with ".subckt" appended, as the files are
        // registered.
        const QString type = types.at(int(step.a % quint32(types.size()))) + QStringLiteral(".subckt");
        if (!scene->placeElement(type, QPointF((step.b % 12) * 80.0, (step.c % 8) * 80.0)))
            return {};
        return QStringLiteral("placed ") + type;
    }

    // Joins two terminals picked by a and b as a drag in the scene would; the same terminal twice,
    // a missing item or a refused connection does nothing.
    QString wire(const EditStep &step)
    {
        ICircuitElementNode *from = terminal(step.a);
        ICircuitElementNode *to = terminal(step.b);
        if (!from || !to || from == to)
            return {};
        HostTerminalItem *fromItem = scene->terminalItem(from);
        HostTerminalItem *toItem = scene->terminalItem(to);
        if (!fromItem || !toItem || !scene->connectItems(fromItem, toItem))
            return {};
        return QStringLiteral("wired %1.%2 to %3.%4")
            .arg(from->element()->caption(), from->nodeName(), to->element()->caption(), to->nodeName());
    }

    // Types node into the row named after the terminal in the Nodes section of its element; an
    // empty node disconnects it.
    QString setNode(const EditStep &step, const QString &node)
    {
        ICircuitElementNode *t = terminal(step.a);
        if (!t || !t->element())
            return {};
        // Selecting the element makes the property editor show its Nodes rows.
        select(scene->elementItem(t->element()));
        const QString caption = t->element()->caption();
        if (!type(QStringLiteral("Nodes"), t->nodeName(), node))
            return {};
        return QStringLiteral("typed \"%1\" as node of %2.%3").arg(node, caption, t->nodeName());
    }

    // Deletes one element through the Delete action, as the user would.
    QString deleteElement(const EditStep &step)
    {
        ICircuitElement *e = element(step.a);
        if (!e)
            return {};
        // Caption is read before deletion, when the element still exists.
        const QString caption = e->caption();
        select(scene->elementItem(e));
        return trigger("actionDelete") ? QStringLiteral("deleted ") + caption : QString();
    }

    // Deletes one node object through the Delete action; nothing when the circuit has no nodes.
    QString deleteNode(const EditStep &step)
    {
        const int count = circuit->nodeCount();
        if (!count)
            return {};
        ICircuitNode *node = circuit->node(int(step.a % quint32(count)));
        const QString name = node->nodeName();
        select(scene->nodeItem(node));
        return trigger("actionDelete") ? QStringLiteral("deleted node ") + name : QString();
    }

    // Types a caption from the captions list into the Caption row of the picked element.
    QString rename(const EditStep &step)
    {
        ICircuitElement *e = element(step.a);
        if (!e)
            return {};
        const QString caption = e->caption();
        const QString text = captions.at(int(step.b % quint32(captions.size())));
        select(scene->elementItem(e));
        if (!type(QString(), QStringLiteral("Caption"), text))
            return {};
        return QStringLiteral("renamed %1 to \"%2\"").arg(caption, text);
    }

    // Types one of the values into a property of the picked element other than its Nodes rows.
    QString setValue(const EditStep &step)
    {
        ICircuitElement *e = element(step.a);
        IEditableProperties *props = e ? PluginHost::propertiesOf(e) : nullptr;
        if (!props)
            return {};
        // Indices of non-Nodes properties; e.g. groups Nodes, Nodes, Values give only index 2 to
        // choose from.
        QList<int> editable;
        for (int i = 0; i < props->propertyCount(); ++i) {
            if (props->propertyGroup(i) != QLatin1String("Nodes"))
                editable << i;
        }
        if (editable.isEmpty())
            return {};
        // step.b picks the property, step.c the text, so edits vary independently.
        const int index = editable.at(int(step.b % quint32(editable.size())));
        const QString group = props->propertyGroup(index);
        const QString name = props->propertyName(index);
        const QString text = values.at(int(step.c % quint32(values.size())));
        const QString caption = e->caption();
        select(scene->elementItem(e));
        if (!type(group, name, text))
            return {};
        return QStringLiteral("typed \"%1\" as %2 of %3").arg(text, name, caption);
    }

    // The wizard's contents for spec, from the circuit in view (the entry's own).
    bool contentsOf(const EntrySpec &spec, SubCircuitContents *contents)
    {
        // Out-of-range indices give null, which makes the whole spec fail.
        const auto element = [this](int index) {
            return index >= 0 && index < circuit->elementCount() ? circuit->element(index) : nullptr;
        };
        int i = 0;
        for (const TerminalSpec &t : spec.terminals) {
            ICircuitElement *e = element(t.element);
            ICircuitElementNode *terminal = e ? e->elementNode(t.terminal) : nullptr;
            if (!terminal)
                return false;
            SubCircuitSymbolNode node;
            // The first five terminals sit at y = 30 with x from -30 to 30 in steps of 15; later
            // ones go to y = -30, e.g. i = 6 gives (-15, -30).
            node.position = QPointF(-30 + 15 * (i % 5), i < 5 ? 30 : -30);
            node.terminal = terminal;
            // Terminals and output variables use the element name here; parameters below use the
            // caption.
            node.originalName = e->elementName() + QLatin1Char('_') + t.terminal;
            node.name = t.name;
            contents->symbol.nodes.append(node);
            ++i;
        }
        for (const ParameterSpec &p : spec.parameters) {
            ICircuitElement *e = element(p.element);
            if (!e)
                return false;
            ExposedParameter parameter;
            parameter.element = e;
            parameter.type = p.type;
            parameter.name = p.name;
            // Built from the caption, unlike the other two kinds.
            parameter.originalName = e->caption() + QLatin1Char('_') + p.parameter;
            parameter.elementParameter = p.parameter;
            parameter.group = p.group;
            contents->parameters.append(parameter);
        }
        for (const VariableSpec &v : spec.variables) {
            ICircuitElement *e = element(v.element);
            if (!e)
                return false;
            ExposedOutputVariable variable;
            variable.element = e;
            variable.name = v.name;
            variable.originalName = e->elementName() + QLatin1Char('_') + v.variable;
            // Each exposed variable is typed "OutVar" and keeps the element's key as outVarName.
            variable.type = QStringLiteral("OutVar");
            variable.outVarName = v.variable;
            contents->outputVariables.append(variable);
        }
        return true;
    }

    // Writes the entry's .subckt into the library, then its circuit to spec.source; false at the
    // first step that fails.
    bool write(const EntrySpec &spec)
    {
        // Contents are built first, so an unresolvable spec writes nothing.
        SubCircuitContents contents;
        if (!contentsOf(spec, &contents))
            return false;
        CSubCircuitWriter writer(circuit, PluginHost::libraryDirectory());
        if (writer.writeSubCircuit(spec.name, contents) != CSubCircuitWriter::Result::Written)
            return false;
        return HostProjectFile::write(circuit, loadSave, spec.source);
    }

    // Exposes a random set of the current circuit's terminals, parameters and perhaps one output
    // variable as a new entry, writes it and registers it for placing.
    QString makeEntry(const EditStep &step)
    {
        const QList<TerminalSpec> terminals = terminalsOf(circuit);
        if (terminals.isEmpty())
            return {};
        Choice choice(step);
        // Shared by every session and never reset, so with sequence in the name each entry name in
        // a process is new, e.g. sequence 3 and count 0 give "s3e0".
        static int made = 0;
        EntrySpec spec;
        spec.name = QStringLiteral("s%1e%2").arg(sequence).arg(made++);
        spec.source = QDir(work).filePath(spec.name + QStringLiteral(".vmproj"));
        // One to three draws; a repeated terminal or an exhausted pool skips a draw, so fewer may
        // be exposed.
        const int terminalCount = 1 + choice.below(3);
        for (int i = 0; i < terminalCount; ++i) {
            TerminalSpec t = terminals.at(choice.below(int(terminals.size())));
            bool taken = false;
            for (const TerminalSpec &other : std::as_const(spec.terminals))
                taken = taken || (other.element == t.element && other.terminal == t.terminal);
            // The name is drawn even for a repeated terminal, so that draw still advances choice.
            t.name = freeName(spec.terminals, terminalNames, choice);
            if (!taken && !t.name.isEmpty())
                spec.terminals.append(t);
        }
        const QList<ParameterSpec> parameters = parametersOf(circuit);
        // Zero to two parameters, none when the circuit has none.
        const int parameterCount = parameters.isEmpty() ? 0 : choice.below(3);
        for (int i = 0; i < parameterCount; ++i) {
            ParameterSpec p = parameters.at(choice.below(int(parameters.size())));
            bool taken = false;
            for (const ParameterSpec &other : std::as_const(spec.parameters))
                taken = taken || (other.element == p.element && other.parameter == p.parameter);
            p.name = freeName(spec.parameters, parameterNames, choice);
            if (!taken && !p.name.isEmpty())
                spec.parameters.append(p);
        }
        // Two parameters of one type may share a value.
        if (spec.parameters.size() == 2 && spec.parameters.at(0).type == spec.parameters.at(1).type
            && choice.below(2)) {
            // Group number 1 makes the two share one exposed value.
            spec.parameters[0].group = 1;
            spec.parameters[1].group = 1;
        }
        const QList<VariableSpec> variables = variablesOf(circuit);
        // In half the draws one output variable is exposed.
        if (!variables.isEmpty() && choice.below(2)) {
            VariableSpec v = variables.at(choice.below(int(variables.size())));
            v.name = freeName(spec.variables, variableNames, choice);
            spec.variables.append(v);
        }
        // The refusal text is not empty, so the step still reports something done.
        if (!write(spec))
            return QStringLiteral("the writer refused ") + spec.name;
        // Registering makes the new name placeable by placeEntry.
        CSubCircuitComponent::instance()->registerSubCircuitFile(
            QDir(PluginHost::libraryDirectory()).filePath(spec.name + QStringLiteral(".subckt")));
        // Only written entries are kept, so updateEntry never opens an unwritten source.
        entries.append(spec);
        settle();
        QStringList exposed;
        for (const TerminalSpec &t : std::as_const(spec.terminals))
            exposed << QStringLiteral("%1=#%2.%3").arg(t.name).arg(t.element).arg(t.terminal);
        for (const ParameterSpec &p : std::as_const(spec.parameters))
            exposed << QStringLiteral("%1=#%2.%3%4").arg(p.name).arg(p.element).arg(p.parameter,
                                                                                    p.group ? QStringLiteral("(g)") : QString());
        for (const VariableSpec &v : std::as_const(spec.variables))
            exposed << QStringLiteral("%1=#%2.%3").arg(v.name).arg(v.element).arg(v.variable);
        return QStringLiteral("made entry %1 (%2)").arg(spec.name, exposed.join(QLatin1Char(' ')));
    }

    // Changes spec in one way; the circuit in view is the entry's own.
    QString change(EntrySpec &spec, Choice &choice, quint32 how)
    {
        // Eleven ways, chosen by how: cases 0 to 9 change what is exposed, the default changes the
        // circuit itself.
        switch (how % 11) {
        case 0: {
            const QList<TerminalSpec> all = terminalsOf(circuit);
            // On an empty list below returns 0 and value gives the default with element -1,
            // refused below.
            TerminalSpec t = all.value(choice.below(int(all.size())), {-1, {}, {}});
            for (const TerminalSpec &other : std::as_const(spec.terminals)) {
                if (other.element == t.element && other.terminal == t.terminal)
                    return {};
            }
            t.name = freeName(spec.terminals, terminalNames, choice);
            if (t.element < 0 || t.name.isEmpty())
                return {};
            spec.terminals.append(t);
            return QStringLiteral("terminal %1 added").arg(t.name);
        }
        case 1: {
            // At least one terminal stays exposed.
            if (spec.terminals.size() < 2)
                return {};
            return QStringLiteral("terminal %1 removed").arg(spec.terminals.takeAt(choice.below(int(spec.terminals.size()))).name);
        }
        case 2: {
            if (spec.terminals.isEmpty())
                return {};
            // freeName excludes this terminal's own name too, so the new name always differs from
            // the old.
            TerminalSpec &t = spec.terminals[choice.below(int(spec.terminals.size()))];
            const QString name = freeName(spec.terminals, terminalNames, choice);
            if (name.isEmpty())
                return {};
            const QString old = t.name;
            t.name = name;
            return QStringLiteral("terminal %1 renamed to %2").arg(old, name);
        }
        case 3: {
            const QList<ParameterSpec> all = parametersOf(circuit);
            ParameterSpec p = all.value(choice.below(int(all.size())), {-1, {}, {}, {}, 0});
            for (const ParameterSpec &other : std::as_const(spec.parameters)) {
                if (other.element == p.element && other.parameter == p.parameter)
                    return {};
            }
            p.name = freeName(spec.parameters, parameterNames, choice);
            if (p.element < 0 || p.name.isEmpty())
                return {};
            spec.parameters.append(p);
            return QStringLiteral("parameter %1 added").arg(p.name);
        }
        case 4:
            if (spec.parameters.isEmpty())
                return {};
            return QStringLiteral("parameter %1 removed").arg(spec.parameters.takeAt(choice.below(int(spec.parameters.size()))).name);
        case 5: {
            if (spec.parameters.isEmpty())
                return {};
            ParameterSpec &p = spec.parameters[choice.below(int(spec.parameters.size()))];
            const QString name = freeName(spec.parameters, parameterNames, choice);
            if (name.isEmpty())
                return {};
            const QString old = p.name;
            p.name = name;
            return QStringLiteral("parameter %1 renamed to %2").arg(old, name);
        }
        case 6: {
            // Regroup: the first two of one type join a group, or leave it.
            for (int i = 0; i < spec.parameters.size(); ++i) {
                for (int j = i + 1; j < spec.parameters.size(); ++j) {
                    if (spec.parameters.at(i).type != spec.parameters.at(j).type)
                        continue;
                    // If the first has a group, both leave it; otherwise both join group 1 or 2.
                    // Only the first pair of one type is touched.
                    const int group = spec.parameters.at(i).group ? 0 : 1 + choice.below(2);
                    spec.parameters[i].group = group;
                    spec.parameters[j].group = group;
                    return QStringLiteral("parameters %1 and %2 %3").arg(spec.parameters.at(i).name, spec.parameters.at(j).name,
                                                                         group ? QStringLiteral("grouped") : QStringLiteral("ungrouped"));
                }
            }
            return {};
        }
        case 7: {
            const QList<VariableSpec> all = variablesOf(circuit);
            VariableSpec v = all.value(choice.below(int(all.size())), {-1, {}, {}});
            v.name = freeName(spec.variables, variableNames, choice);
            if (v.element < 0 || v.name.isEmpty())
                return {};
            spec.variables.append(v);
            return QStringLiteral("output variable %1 added").arg(v.name);
        }
        case 8:
            if (spec.variables.isEmpty())
                return {};
            return QStringLiteral("output variable %1 removed").arg(spec.variables.takeAt(choice.below(int(spec.variables.size()))).name);
        case 9: {
            if (spec.variables.isEmpty())
                return {};
            VariableSpec &v = spec.variables[choice.below(int(spec.variables.size()))];
            const QString name = freeName(spec.variables, variableNames, choice);
            if (name.isEmpty())
                return {};
            const QString old = v.name;
            v.name = name;
            return QStringLiteral("output variable %1 renamed to %2").arg(old, name);
        }
        default: {
            // A value inside: the entry's circuit itself changes.
            const QList<ParameterSpec> all = parametersOf(circuit);
            if (all.isEmpty())
                return {};
            const ParameterSpec p = all.at(choice.below(int(all.size())));
            ICircuitElement *e = circuit->element(p.element);
            // Only the first six values, those the elements accept, are used inside an entry.
            const QString value = values.at(choice.below(6));
            PluginHost::setParameter(e, p.type, p.parameter, value);
            return QStringLiteral("inside, %1 of #%2 set to %3").arg(p.parameter).arg(p.element).arg(value);
        }
        }
    }

    // Opens a made entry's circuit, applies one to three changes, writes it back and closes it,
    // returning to the user's circuit.
    QString updateEntry(const EditStep &step)
    {
        if (entries.isEmpty())
            return {};
        // step.a picks which entry.
        EntrySpec &spec = entries[int(step.a % quint32(entries.size()))];
        // The entry's circuit opens over the user's, as Edit Sub-circuit
        // opens it; what the user had stays set aside meanwhile.
        if (!project->loadProject(spec.source))
            return QStringLiteral("could not open the circuit of ") + spec.name;
        Choice choice(step);
        EntrySpec changed = spec;
        QStringList what;
        // n = 1 + c % 3; each change uses how = b + 5i, e.g. b = 3 gives 3, 8 and 13, cases 3, 8
        // and 2.
        for (int i = 0, n = 1 + int(step.c % 3); i < n; ++i) {
            const QString one = change(changed, choice, step.b + quint32(i) * 5u);
            if (!one.isEmpty())
                what << one;
        }
        // Nothing is written when no change took; the project closes in every case.
        const bool written = !what.isEmpty() && write(changed);
        project->closeProject();
        settle();
        if (what.isEmpty())
            return {};
        if (!written)
            return QStringLiteral("the writer refused ") + spec.name;
        // The stored spec changes only once written, so a refusal keeps the old one.
        spec = changed;
        // Registering again lets the library pick up the rewritten file.
        CSubCircuitComponent::instance()->registerSubCircuitFile(
            QDir(PluginHost::libraryDirectory()).filePath(spec.name + QStringLiteral(".subckt")));
        settle();
        return QStringLiteral("updated %1: %2").arg(spec.name, what.join(QStringLiteral(", ")));
    }

    // Saves the project, opens it again, and reports a fault if captions, in element order, or the
    // circuit's connections came back different.
    EditSession::Outcome saveReopen()
    {
        EditSession::Outcome outcome;
        const QString file = QDir(work).filePath(QStringLiteral("project.vmproj"));
        QStringList captionsBefore;
        for (int i = 0; i < circuit->elementCount(); ++i)
            captionsBefore << circuit->element(i)->caption();
        // connections() leaves out node and generated names, so a reopen that renames them is not
        // a fault.
        const QString before = CircuitSnapshot::take(circuit).connections();
        // A failed save or open ends the step with a fault and no comparison.
        if (!window->saveAs(file)) {
            outcome.fault = QStringLiteral("Save As failed");
            return outcome;
        }
        if (!window->openProject(file)) {
            outcome.fault = QStringLiteral("Open failed");
            return outcome;
        }
        settle();
        QStringList captionsAfter;
        for (int i = 0; i < circuit->elementCount(); ++i)
            captionsAfter << circuit->element(i)->caption();
        const QString after = CircuitSnapshot::take(circuit).connections();
        if (captionsAfter != captionsBefore)
            outcome.fault = QStringLiteral("reopened with captions %1 instead of %2")
                                .arg(captionsAfter.join(QLatin1Char(',')), captionsBefore.join(QLatin1Char(',')));
        else if (after != before)
            outcome.fault = QStringLiteral("reopened as another circuit:\n%1\ninstead of\n%2").arg(after, before);
        // done is set after the comparison either way; fault carries any difference.
        outcome.done = QStringLiteral("saved and reopened");
        return outcome;
    }
};

// Finds the host's circuit, project, document, scene, property editor and load-save service,
// starts answering modals, and installs the fixed entries in the library.
EditSession::EditSession(HostMainWindow *window, const QString &workDirectory)
    : d(new EditSessionPrivate)
{
    d->window = window;
    d->work = workDirectory;
    // mkpath also succeeds when the directory already exists.
    QDir().mkpath(workDirectory);
    auto &factory = Dorn::ComponentFactory::instance();
    // Components are looked up by name; a missing one leaves its pointers null.
    auto *model = qobject_cast<CCircuitSolverComponent *>(factory.findComponent(QStringLiteral("CCircuitSolverComponent")));
    auto *editor = qobject_cast<CCircuitEditorComponent *>(factory.findComponent(QStringLiteral("CCircuitEditorComponent")));
    d->circuit = PluginHost::circuit();
    d->project = model ? model->project() : nullptr;
    d->document = editor ? editor->document() : nullptr;
    d->scene = editor ? editor->circuitEditor()->circuitScene() : nullptr;
    d->properties = window->findChild<HostPropertyEditor *>();
    d->loadSave = PluginHost::service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
    // Modal boxes are answered from inside the loop that shows them.
    d->answering.setInterval(5);
    // The timer is the connection's context, so the lambda stops with the timer.
    QObject::connect(&d->answering, &QTimer::timeout, &d->answering, [this] { d->answerModal(); });
    d->answering.start();
    // The fixed entries, one nested in another.
    const QString examples = QString::fromLocal8Bit(qgetenv("SUBCKT_SOURCE_DIR")) + QStringLiteral("/examples/");
    for (const QString &name : fixedEntries) {
        const QString target = QDir(PluginHost::libraryDirectory()).filePath(name + QStringLiteral(".subckt"));
        // QFile::copy does not overwrite, so an earlier copy is removed first.
        QFile::remove(target);
        QFile::copy(examples + name + QStringLiteral(".subckt"), target);
        // Owner read and write, so the library copy can be replaced or rewritten later.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        // Registered in list order, so the nested example comes after the two it can use.
        CSubCircuitComponent::instance()->registerSubCircuitFile(target);
    }
}

EditSession::~EditSession()
{
    // Stopped before d is deleted, so no tick can reach answerModal afterwards.
    d->answering.stop();
    delete d;
}

// Prepares a new sequence: closes every open project, opens an empty one and clears what the last
// sequence kept.
void EditSession::reset()
{
    // Loops until closeProject returns false, so entry circuits opened over the user's also close.
    while (d->project->closeProject()) {
    }
    d->project->newProject();
    d->entries.clear();
    d->updateUndone = false;
    d->entryUpdated = false;
    // A new sequence number gives this sequence's entries new names.
    ++d->sequence;
    d->messages.clear();
    d->settle();
}

// Runs one step; an empty done means the step changed nothing.
EditSession::Outcome EditSession::apply(const EditStep &step)
{
    Outcome outcome;
    switch (step.kind) {
    case EditStep::PlacePrimitive:
        outcome.done = d->placePrimitive(step);
        break;
    case EditStep::PlaceEntry:
        outcome.done = d->placeEntry(step);
        break;
    case EditStep::Wire:
        outcome.done = d->wire(step);
        break;
    case EditStep::WireByName:
        // step.a picks the terminal, step.b the name.
        outcome.done = d->setNode(step, nodeNames.at(int(step.b % quint32(nodeNames.size()))));
        break;
    case EditStep::Disconnect:
        // An empty node name disconnects the terminal.
        outcome.done = d->setNode(step, QString());
        break;
    case EditStep::DeleteElement:
        outcome.done = d->deleteElement(step);
        break;
    case EditStep::DeleteNode:
        outcome.done = d->deleteNode(step);
        break;
    case EditStep::RenameCaption:
        outcome.done = d->rename(step);
        break;
    case EditStep::SetValue:
        outcome.done = d->setValue(step);
        break;
    case EditStep::MakeEntry:
        outcome.done = d->makeEntry(step);
        break;
    case EditStep::UpdateEntry:
        outcome.done = d->updateEntry(step);
        // Refusals and no-ops do not count; only a text starting "updated" sets the flag.
        d->entryUpdated = d->entryUpdated || outcome.done.startsWith(QLatin1String("updated"));
        break;
    case EditStep::Undo: {
        // Read before undoing, when it still names the command being undone.
        const QString text = d->document->undoStack()->undoText();
        outcome.done = d->trigger("actionUndo") ? QStringLiteral("undone: ") + text : QString();
        if (!outcome.done.isEmpty() && text.startsWith(QLatin1String("Update ")))
            d->updateUndone = true;
        break;
    }
        break;
    case EditStep::Redo:
        // Read after redoing, when the redone command is again the one to undo.
        outcome.done = d->trigger("actionRedo") ? QStringLiteral("redone: ") + d->document->undoStack()->undoText()
                                                : QString();
        break;
    case EditStep::SaveReopen:
        outcome = d->saveReopen();
        break;
    case EditStep::Clear:
        // Its result is ignored; whether Delete ran decides the outcome.
        d->trigger("actionSelectAll");
        outcome.done = d->trigger("actionDelete") ? QStringLiteral("cleared") : QString();
        break;
    // Not a real edit, so it does nothing.
    case EditStep::KindCount:
        break;
    }
    // Lets every edit's posted work finish before the caller checks the circuit.
    d->settle();
    return outcome;
}

HostCircuit *EditSession::circuit() const
{
    return d->circuit;
}

HostCircuitDocument *EditSession::document() const
{
    return d->document;
}

HostProject *EditSession::project() const
{
    return d->project;
}

IQObjectLoadSave *EditSession::loadSave() const
{
    return d->loadSave;
}

// True once any entry update in this sequence was written.
bool EditSession::entryUpdated() const
{
    return d->entryUpdated;
}

// True once an undo in this sequence undid an "Update " command.
bool EditSession::updateUndone() const
{
    return d->updateUndone;
}

// Everything answerModal recorded since the last reset.
QStringList EditSession::messages() const
{
    return d->messages;
}
