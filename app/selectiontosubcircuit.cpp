/*
 * Turns the selected elements into a new sub-circuit entry and puts one element of that entry in
 * their place. HostSelectionExtraction gathers the selection and the nets crossing its edge. These
 * go as maps, with the selection's project bytes, to the controller's makeSubCircuitFromPart,
 * which returns the new type name and its connections. The selection is then checked again,
 * replaced, and committed as a step of its own. The result is true only when the element was
 * placed.
 */
#include "selectiontosubcircuit.h"

#include <hostcircuit.h>
#include <hostcircuitdocument.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostselectionextraction.h>

#include <QMessageBox>
#include <QVariantList>
#include <QVariantMap>

namespace SelectionToSubCircuit {

bool run(QWidget *window, QObject *controller, HostCircuitEditor *editor, HostCircuit *circuit,
         IQObjectLoadSave *loadSave)
{
    // Any missing piece ends the action without a message.
    if (!controller || !editor || !circuit)
        return false;
    const QString title = QObject::tr("Make Sub-circuit from Selection");
    HostSelectionExtraction part(circuit, loadSave, editor->circuitScene()->selectedElements());
    if (part.elements().isEmpty()) {
        QMessageBox::information(window, title, QObject::tr("Select the elements to make a sub-circuit of first."));
        return false;
    }
    const QList<HostSelectionExtraction::Terminal> crossing = part.terminals();
    if (crossing.isEmpty()) {
        QMessageBox::information(window, title,
                                 QObject::tr("No net crosses the edge of the selection: a sub-circuit made of it "
                                             "would connect to nothing. Select part of a circuit, or save the "
                                             "whole circuit with Save as Sub-circuit."));
        return false;
    }
    QVariantList terminals;
    // Each crossing terminal becomes a map with the keys name, net, element, terminal and side,
    // the form the controller is handed.
    for (const HostSelectionExtraction::Terminal &t : crossing) {
        terminals.append(QVariantMap{{QStringLiteral("name"), t.name},
                                     {QStringLiteral("net"), t.net},
                                     {QStringLiteral("element"), t.element},
                                     {QStringLiteral("terminal"), t.terminal},
                                     {QStringLiteral("side"), t.side}});
    }
    HostCircuitDocument *document = editor->document();
    // What the user did before is a step of its own.
    if (document)
        document->commit(QObject::tr("Edit Properties"));

    QVariantMap made;
    // Called synchronously. Both a failed call and an empty result map return false without a
    // message.
    if (!QMetaObject::invokeMethod(controller, "makeSubCircuitFromPart", Qt::DirectConnection,
                                   Q_RETURN_ARG(QVariantMap, made), Q_ARG(QByteArray, part.project()),
                                   Q_ARG(QVariantList, terminals))
        || made.isEmpty()) {
        return false;
    }
    const QString typeName = made.value(QStringLiteral("typeName")).toString();
    // The user's circuit went aside while the wizard ran and came back: it
    // must still hold the whole selection.
    for (ICircuitElement *element : part.elements()) {
        // A negative index means the element is no longer in the circuit, so replacing the
        // selection is abandoned.
        if (circuit->indexOfElement(element) < 0) {
            QMessageBox::warning(window, title,
                                 QObject::tr("The circuit changed while the wizard was open; the entry %1 was "
                                             "written, but the selection was left as it is.")
                                     .arg(typeName));
            return false;
        }
    }
    // The returned connection values are turned into strings, the form replace takes.
    QMap<QString, QString> connections;
    const QVariantMap joined = made.value(QStringLiteral("connections")).toMap();
    for (auto it = joined.cbegin(); it != joined.cend(); ++it)
        connections.insert(it.key(), it.value().toString());
    ICircuitElement *element = part.replace(typeName, connections);
    if (!element) {
        QMessageBox::warning(window, title,
                             QObject::tr("The entry %1 was written, but no element of it could be placed; the "
                                         "selection was left as it is.")
                                 .arg(typeName));
        return false;
    }
    // The second commit makes the replacement a single step named after the new type.
    if (document)
        document->commit(QObject::tr("Make Sub-circuit %1").arg(typeName));
    // The selected elements were replaced, so the selection is cleared.
    editor->circuitScene()->clearSelection();
    return true;
}

} // namespace SelectionToSubCircuit
