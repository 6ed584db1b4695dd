// The user commands of the component: save the edited circuit as a library
// sub-circuit, and pick a library entry to edit.
#include "csubcircuitcomponent.h"

#include "csubcircuitcomponent_p.h"
#include "csubcircuitdesc.h"
#include "csubcircuiteditdialog.h"
#include "csubcircuitextractdialog.h"
#include "csubcircuitsavedialog.h"
#include "csubcircuitselectiondialog.h"
#include "subcircuitformat.h"

#include <icircuit.h>

#include <QMainWindow>
#include <QMessageBox>

namespace {

// Full path of a library entry: the sub-circuits directory, a slash, the name, then the library
// file extension. For example, the name "amp" gives the directory, "/amp" and the extension.
QString libraryFile(const QString &name)
{
    return CSubCircuitComponent::subCircuitsDirectory() + QLatin1Char('/') + name
        + QLatin1String(SubCircuitFormat::FileExtension);
}

} // namespace

// Saves the edited circuit as a library sub-circuit after two checks, then registers the written
// file so it joins the library.
void CSubCircuitComponent::saveAsSubCircuit()
{
    // Refused when there is no circuit or when the circuit has no elements.
    if (!d->circuit || d->circuit->elementCount() == 0) {
        QMessageBox::information(mainWindow(), tr("Empty Circuit"),
                                 tr("It is not possible to create a sub-circuit with no elements.\n"
                                    "Please construct a circuit before choosing to save it as a sub-circuit"),
                                 QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    // Global variable usages are replaced by their values in the saved sub-circuit, so the user
    // must answer Yes; any other answer stops here.
    if (d->circuit->globalVariableCount() != 0) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            mainWindow(), tr("The global parameters usages to be replaced"),
            tr("Global variables usages will be replaced with their values.You may want to save the circuit "
               "first and then save it as a sub-circuit. Do you want to proceed anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes)
            return;
    }
    CSubCircuitSaveDialog dialog(mainWindow());
    dialog.setCircuitEditor(d->circuitEditor);
    dialog.setCircuit(d->circuit);
    // The file is registered on any dialog result other than Rejected.
    if (dialog.exec() != QDialog::Rejected)
        registerSubCircuitFile(libraryFile(dialog.subCircuitName()));
}

// Lets the user pick a file in the library directory and opens it for editing; only Accepted goes
// on.
void CSubCircuitComponent::loadSubCircuit()
{
    CSubCircuitSelectionDialog selection(mainWindow());
    selection.setDirectory(subCircuitsDirectory());
    if (selection.exec() != QDialog::Accepted)
        return;
    editSubCircuitFile(selection.selectedFile());
}

void CSubCircuitComponent::slotEditSubCircuit()
{
    // Edits the entry whose type name is held in d->currentSubCircuitName, resolved to its library
    // path.
    editSubCircuitFile(libraryPath(d->currentSubCircuitName));
}

void CSubCircuitComponent::editEntry(const QString &typeName)
{
    // Resolves the type name to its library path and edits it through editSubCircuitFile.
    editSubCircuitFile(libraryPath(typeName));
}

void CSubCircuitComponent::editSubCircuitFile(const QString &path)
{
    // The entry as it is before the edit, for what the edit renames (its
    // document is otherwise read on first use, after the file changed).
    if (CSubCircuitDesc *desc = d->descMap.value(path))
        desc->subCircuitDocument();
    CSubCircuitEditDialog dialog(mainWindow());
    if (!dialog.loadSubCircuitFile(path)) {
        // An empty wizard accepted here would overwrite the entry with nothing.
        QMessageBox::information(mainWindow(), tr("Edit Failure"),
                                 tr("Could not open the sub-circuit for editing.\n%1").arg(dialog.errorString()));
        return;
    }
    // After an accepted edit, the file registered is the one under the dialog's name, which may
    // differ from path.
    if (dialog.exec() == QDialog::Accepted)
        registerSubCircuitFile(libraryFile(dialog.subCircuitName()));
    // Handled as a change of the old path in every case, accepted or not, just as the watcher
    // would report it.
    slotSubCircuitFileChanged(path);
}

// Turns a selected part of a project into a new library sub-circuit. It returns an empty map on
// load failure or cancel. Otherwise it returns "typeName" (the name plus the library extension)
// and "connections", copied from the dialog's string map.
QVariantMap CSubCircuitComponent::makeSubCircuitFromPart(const QByteArray &project, const QVariantList &terminals)
{
    CSubCircuitExtractDialog dialog(mainWindow());
    if (!dialog.loadPart(project, terminals)) {
        QMessageBox::information(mainWindow(), tr("Make Sub-circuit Failure"),
                                 tr("Could not open the selection as a circuit.\n%1").arg(dialog.errorString()));
        return {};
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QString name = dialog.subCircuitName();
    registerSubCircuitFile(libraryFile(name));
    // A QVariantMap holds QVariant values, so each string pair of the dialog's map is inserted one
    // at a time.
    QVariantMap connections;
    const QMap<QString, QString> joined = dialog.connections();
    for (auto it = joined.cbegin(); it != joined.cend(); ++it)
        connections.insert(it.key(), it.value());
    return {{QStringLiteral("typeName"), name + QLatin1String(SubCircuitFormat::FileExtension)},
            {QStringLiteral("connections"), connections}};
}
