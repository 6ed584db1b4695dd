/*
 * Builds the wizard that saves a circuit as a library sub-circuit. The constructor wires two
 * toolbars of zoom actions to the preview and symbol views, plus a combo box that switches the
 * stacked panel and disables the symbol-only actions away from the diagram page. It also sets up
 * the exposure lists' delegates and event filter. openCircuit loads a given project through the
 * host's project part and shows the solver's circuit. closeProject undoes that at most once,
 * guarded by projectOpen, and is called from reject, accept and the destructor. accept runs its
 * checks in order (name, duplicate names, unbound terminals, overwrite) and records the name and
 * closes only after contents() is written.
 */
#include "csubcircuitsavedialog.h"

#include "csubcircuitsavedialog_p.h"
#include "csubcircuitcomponent.h"
#include "csubcircuitnodeitem.h"
#include "csubcircuititem.h"
#include "hostprojecttransfer.h"
#include "itemdelegate.h"
#include "ui_csubcircuitsavedialog.h"

#include <icircuit.h>
#include <icircuitelement.h>
#include <icircuiteditor.h>
#include <icircuitsolver.h>
#include <icircuitview.h>
#include <iprojectpart.h>

#include <QComboBox>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QToolBar>
#include <QToolTip>
#include <QWidgetAction>

namespace {

// Each name that occurs more than once, with its count.
QMap<QString, int> repeatedNames(const QStringList &names)
{
    // Counts every name, the empty one included; for example {"a","b","a"} gives a→2, b→1.
    QMap<QString, int> counts;
    for (const QString &name : names)
        ++counts[name];
    // erase returns the following iterator, so only the else branch advances; the example above
    // leaves just a→2.
    for (auto it = counts.begin(); it != counts.end();) {
        if (it.value() < 2)
            it = counts.erase(it);
        else
            ++it;
    }
    return counts;
}

// Appends one line per problem to lines: one line if any name is empty, then one per repeated
// non-empty name, in the map's sorted key order.
void describeConflicts(const QString &kind, const QStringList &names, QStringList *lines)
{
    // An empty name is reported once, however many entries lack a name.
    if (names.contains(QString()))
        lines->append(QStringLiteral("A %1 has no name.").arg(kind));
    const QMap<QString, int> repeated = repeatedNames(names);
    for (auto it = repeated.cbegin(); it != repeated.cend(); ++it) {
        // Empty names are skipped here because they were reported above, so two unnamed terminals
        // give one line, not two.
        if (!it.key().isEmpty())
            lines->append(QStringLiteral("%1 \"%2\" is used %3 times.").arg(kind, it.key()).arg(it.value()));
    }
}

// Only checked entries are exposed, so only they can clash; unchecked entries may share a name.
QStringList checkedNames(const QList<QTreeWidgetItem *> &items)
{
    QStringList names;
    for (const QTreeWidgetItem *item : items) {
        if (item->checkState(0) == Qt::Checked)
            names.append(item->text(0));
    }
    return names;
}

ICircuitElement *elementOfItem(const QTreeWidgetItem *item)
{
    // Walks up to the top-level row, which carries the element in ElementOrKindRole, so a direct
    // child and a grandchild resolve to the same element; a null item gives null.
    while (item && item->parent())
        item = item->parent();
    return item ? item->data(0, CSubCircuitSaveDialog::ElementOrKindRole).value<ICircuitElement *>() : nullptr;
}

} // namespace

CSubCircuitSaveDialog::CSubCircuitSaveDialog(QWidget *parent)
    : QDialog(parent)
    , d(new CSubCircuitSaveDialogPrivate)
{
    d->ui = new Ui::CSubCircuitSaveDialog;
    d->ui->setupUi(this);
    Ui::CSubCircuitSaveDialog *ui = d->ui;
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &CSubCircuitSaveDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &CSubCircuitSaveDialog::reject);

    // One table drives both toolbars, so the preview and the symbol view get the same four zoom
    // actions, each bound to its own view.
    struct Zoom
    {
        const char *text;
        const char *icon;
        void (CZoomableGraphicsView::*slot)();
    };
    static const Zoom zooms[] = {
        {"Zoom In", ":/CircuitEditor/zoomin.png", &CZoomableGraphicsView::zoomIn},
        {"Zoom Out", ":/CircuitEditor/zoomout.png", &CZoomableGraphicsView::zoomOut},
        {"Zoom Fit", ":/CircuitEditor/zoomfit.png", &CZoomableGraphicsView::zoomFit},
        {"Zoom One", ":/CircuitEditor/zoomone.png", &CZoomableGraphicsView::zoomOne},
    };
    // The icons are the host application's; without them the texts still show.
    ui->canvasViewTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui->subCircuitViewTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The preview's actions are not kept in symbolActions, so they stay enabled on every panel.
    for (const Zoom &zoom : zooms) {
        QAction *action = ui->canvasViewTools->addAction(QIcon(QLatin1String(zoom.icon)), tr(zoom.text));
        connect(action, &QAction::triggered, ui->circuitView, zoom.slot);
    }

    // The combo's item order must match the stacked widget's pages, since
    // slotPanelComboBoxActivated uses the combo index as the page index.
    d->panelComboBox = new QComboBox;
    d->panelComboBox->addItem(tr("SubCircuit Diagram"));
    d->panelComboBox->addItem(tr("Outvar/Parameter Selection"));
    d->panelAction = new QWidgetAction(this);
    d->panelAction->setDefaultWidget(d->panelComboBox);
    ui->subCircuitViewTools->addAction(d->panelAction);
    ui->subCircuitViewTools->addSeparator();

    for (const Zoom &zoom : zooms) {
        QAction *action = ui->subCircuitViewTools->addAction(QIcon(QLatin1String(zoom.icon)), tr(zoom.text));
        connect(action, &QAction::triggered, ui->subCircuitView, zoom.slot);
        // Collected so that leaving the diagram page can disable them.
        d->symbolActions.append(action);
    }
    ui->subCircuitViewTools->addSeparator();
    QAction *resize = ui->subCircuitViewTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/find.png")),
                                                         tr("Resize"));
    connect(resize, &QAction::triggered, ui->subCircuitView, &CSubCircuitEditor::showResizeDialog);
    QAction *image = ui->subCircuitViewTools->addAction(QIcon(QStringLiteral(":/CircuitEditor/open.png")),
                                                        tr("Select Image"));
    connect(image, &QAction::triggered, ui->subCircuitView, &CSubCircuitEditor::showPixmapDialog);
    // symbolActions now holds the four zoom actions followed by Resize and Select Image.
    d->symbolActions << resize << image;

    // activated is emitted only for the user's choice, not for programmatic index changes.
    connect(d->panelComboBox, &QComboBox::activated, this, &CSubCircuitSaveDialog::slotPanelComboBoxActivated);

    ui->lstExposedOutputVariables->setHeaderHidden(true);
    ui->lstExposedParameters->setHeaderHidden(true);
    // Mouse events arrive at the viewport and key events at the tree itself, so the dialog's
    // eventFilter sees both.
    ui->lstExposedParameters->viewport()->installEventFilter(this);
    ui->lstExposedParameters->installEventFilter(this);
    // Each delegate is parented to its tree; ItemDelegate::setModelData casts parent() back to the
    // tree to reach the edited item.
    ui->lstExposedOutputVariables->setItemDelegate(new ItemDelegate(ui->lstExposedOutputVariables));
    ui->lstExposedParameters->setItemDelegate(new ItemDelegate(ui->lstExposedParameters));

    // qOverload picks between the two nodePressed signals, so pressing an element terminal or a
    // circuit node in the preview highlights it in the symbol editor.
    connect(ui->circuitView, qOverload<ICircuitElementNode *>(&CCircuitPreview::nodePressed), ui->subCircuitView,
            qOverload<ICircuitElementNode *>(&CSubCircuitEditor::highlight));
    connect(ui->circuitView, qOverload<ICircuitNode *>(&CCircuitPreview::nodePressed), ui->subCircuitView,
            qOverload<ICircuitNode *>(&CSubCircuitEditor::highlight));
    connect(ui->lstExposedParameters, &QTreeWidget::currentItemChanged, this,
            &CSubCircuitSaveDialog::slotCurrentExposedParameterChanged);
}

CSubCircuitSaveDialog::~CSubCircuitSaveDialog()
{
    // Restores the host's project before the widgets are deleted; this does nothing if no project
    // was opened or it was already closed.
    closeProject();
    delete d->ui;
    delete d;
}

bool CSubCircuitSaveDialog::canOpenCircuit()
{
    // True only when all three host interfaces are found, since openCircuit needs each of them.
    return CSubCircuitComponent::findHostObject("com.tarnwick.IProjectPart/1.0")
        && CSubCircuitComponent::findHostObject("com.tarnwick.ICircuitEditor/1.0")
        && CSubCircuitComponent::findHostObject("com.tarnwick.ICircuitSolver/1.0");
}

bool CSubCircuitSaveDialog::openCircuit(const QByteArray &project, QString *error)
{
    // static_cast assumes the object found under each identifier has that interface's type.
    auto *part = static_cast<IProjectPart *>(CSubCircuitComponent::findHostObject("com.tarnwick.IProjectPart/1.0"));
    auto *editor =
        static_cast<ICircuitEditor *>(CSubCircuitComponent::findHostObject("com.tarnwick.ICircuitEditor/1.0"));
    auto *solver =
        static_cast<ICircuitSolver *>(CSubCircuitComponent::findHostObject("com.tarnwick.ICircuitSolver/1.0"));
    // error must be non-null, because it is written on this path.
    if (!part || !editor || !solver) {
        *error = tr("The host offers no way to edit a circuit.");
        return false;
    }
    // On failure nothing in the dialog has changed yet, so projectOpen stays false and
    // closeProject leaves the host alone.
    if (!HostProjectTransfer::loadProject(part, project, error))
        return false;
    d->project = part;
    // Set only after a successful load, so closeProject closes only a project this dialog opened.
    d->projectOpen = true;
    // Taken from the solver after the load, so this is the just-opened project's circuit.
    ICircuit *opened = solver->circuit();
    setCircuitEditor(editor);
    setCircuit(opened);
    return true;
}

void CSubCircuitSaveDialog::closeProject()
{
    // This guard makes repeated calls harmless: accept and then the destructor both call this, and
    // only the first call acts.
    if (!d->projectOpen)
        return;
    d->projectOpen = false;
    // The lists point into the circuit that is about to go.
    setCircuit(nullptr);
    if (d->project)
        d->project->closeProject();
}

void CSubCircuitSaveDialog::reject()
{
    // Cancelling brings the user's project back before the dialog closes.
    closeProject();
    QDialog::reject();
}

void CSubCircuitSaveDialog::setCircuitEditor(ICircuitEditor *editor)
{
    // Skips resetting the preview's scene when the editor is unchanged.
    if (editor == d->circuitEditor)
        return;
    d->circuitEditor = editor;
    // A null editor, or one without a view, clears the preview's scene.
    ICircuitView *view = editor ? editor->circuitView() : nullptr;
    d->ui->circuitView->setScene(view ? view->scene() : nullptr);
    d->ui->circuitView->setCircuitEditor(editor);
    d->ui->subCircuitView->setCircuitEditor(editor);
}

ICircuit *CSubCircuitSaveDialog::circuit() const
{
    return d->circuit;
}

CSubCircuitEditor *CSubCircuitSaveDialog::subCircuitEditor() const
{
    return d->ui->subCircuitView;
}

QString CSubCircuitSaveDialog::subCircuitName() const
{
    return d->subCircuitName;
}

void CSubCircuitSaveDialog::setSubCircuitName(const QString &name)
{
    // Sets only the text field; subCircuitName() changes only when accept writes the file.
    d->ui->txtSCFileName->setText(name);
}

QList<QTreeWidgetItem *> CSubCircuitSaveDialog::parameterItems() const
{
    return d->parameterItems;
}

QList<QTreeWidgetItem *> CSubCircuitSaveDialog::outputVariableItems() const
{
    return d->outputVariableItems;
}

void CSubCircuitSaveDialog::slotPanelComboBoxActivated(int index)
{
    // Index 0 is the diagram page; the selection page disables all six symbol actions.
    d->ui->stackedWidget->setCurrentIndex(index);
    for (QAction *action : std::as_const(d->symbolActions))
        action->setEnabled(index == 0);
}

SubCircuitContents CSubCircuitSaveDialog::contents() const
{
    // Outputs and parameters are added in list order, and unchecked entries are skipped.
    SubCircuitContents contents;
    contents.symbol = d->ui->subCircuitView->symbol();
    for (QTreeWidgetItem *item : std::as_const(d->outputVariableItems)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        ExposedOutputVariable variable;
        variable.element = elementOfItem(item);
        variable.name = item->text(0);
        // name is the current, possibly renamed text, while originalName is the default name kept
        // in DefaultNameRole.
        variable.originalName = item->data(0, DefaultNameRole).toString();
        // For an output-variable item this role holds its kind string rather than an element.
        variable.type = item->data(0, ElementOrKindRole).toString();
        variable.outVarName = item->data(0, OwnNameRole).toString();
        contents.outputVariables.append(variable);
    }
    for (QTreeWidgetItem *item : std::as_const(d->parameterItems)) {
        if (item->checkState(0) != Qt::Checked)
            continue;
        ExposedParameter parameter;
        parameter.element = elementOfItem(item);
        // type is the text of the parent row; an item with no parent gets an empty type.
        parameter.type = item->parent() ? item->parent()->text(0) : QString();
        parameter.name = item->text(0);
        parameter.originalName = item->data(0, DefaultNameRole).toString();
        parameter.elementParameter = item->data(0, OwnNameRole).toString();
        // An absent GroupRole converts to 0, which no group number takes since nextGroupId starts
        // at 1.
        parameter.group = item->data(0, GroupRole).toInt();
        contents.parameters.append(parameter);
    }
    return contents;
}

QString CSubCircuitSaveDialog::nameConflicts() const
{
    // Lines are joined by newlines; for example terminals {"in","in",""} give "A Terminal has no
    // name." and "Terminal "in" is used 2 times.", and no conflicts give an empty string.
    QStringList terminals;
    // Terminals have no check state, so every symbol terminal is counted.
    const QList<CSubCircuitNodeItem *> nodeItems = d->ui->subCircuitView->symbolItem()->nodeItems();
    for (const CSubCircuitNodeItem *item : nodeItems)
        terminals.append(item->name());
    QStringList lines;
    describeConflicts(tr("Terminal"), terminals, &lines);
    describeConflicts(tr("Parameter"), checkedNames(d->parameterItems), &lines);
    describeConflicts(tr("Output variable"), checkedNames(d->outputVariableItems), &lines);
    return lines.join(QLatin1Char('\n'));
}

QStringList CSubCircuitSaveDialog::unboundTerminals() const
{
    QStringList names;
    const QList<CSubCircuitNodeItem *> nodeItems = d->ui->subCircuitView->symbolItem()->nodeItems();
    for (const CSubCircuitNodeItem *item : nodeItems) {
        // A terminal passes if it is bound now or still keeps a valid binding.
        if (!item->boundTerminal() && !item->keptBinding().isValid())
            names.append(item->name().isEmpty() ? tr("(no name)") : item->name());
    }
    return names;
}

void CSubCircuitSaveDialog::setEditedEntryName(const QString &name)
{
    d->editedEntryName = name;
}

void CSubCircuitSaveDialog::refuseName()
{
    QLineEdit *field = d->ui->txtSCFileName;
    // Focus returns to the name field, and the tooltip is anchored at its top-left corner and
    // limited to its rectangle; the dialog stays open.
    field->setFocus(Qt::OtherFocusReason);
    QToolTip::showText(field->mapToGlobal(QPoint(0, 0)), tr("Please enter a unique sub-circuit name"), field,
                       field->rect());
}

void CSubCircuitSaveDialog::accept()
{
    // Nothing is written until every check passes, and each failed check returns with the dialog
    // open and everything entered kept.
    const QString name = d->ui->txtSCFileName->text();
    // Names that would leave the library folder are refused like an empty one.
    if (!CSubCircuitWriter::isAcceptableName(name)) {
        refuseName();
        return;
    }
    // Two terminals of one name would connect the wrong internal terminal;
    // two parameters or outputs of one name would hide each other.
    const QString conflicts = nameConflicts();
    if (!conflicts.isEmpty()) {
        QMessageBox::warning(this, tr("Names not unique"),
                             tr("The sub-circuit cannot be saved with these names:\n%1").arg(conflicts));
        return;
    }
    // Checked after the name conflicts, so the user fixes duplicate names before unbound
    // terminals.
    const QStringList unbound = unboundTerminals();
    if (!unbound.isEmpty()) {
        QMessageBox::warning(this, tr("Terminals not bound"),
                             tr("These terminals of the symbol are bound to no terminal of the circuit, so "
                                "they would connect to nothing inside:\n%1\nDelete them, or drop a terminal "
                                "of the circuit onto the symbol instead.")
                                 .arg(unbound.join(QLatin1Char('\n'))));
        return;
    }
    CSubCircuitWriter writer(d->circuit, CSubCircuitComponent::subCircuitsDirectory());
    // Saving the edited entry under its own name skips the question. For example, editing "amp"
    // and keeping "amp" writes at once, while renaming it to an existing "filter" asks first.
    if (name != d->editedEntryName && QFileInfo::exists(writer.filePath(name))) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, tr("Overwrite confirmation"),
            tr("A sub-circuit by this name already exists. Do you want to overwrite?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Any answer but Yes, including the default No, keeps the dialog open with focus back on
        // the name.
        if (answer != QMessageBox::Yes) {
            refuseName();
            return;
        }
    }
    if (writer.writeSubCircuit(name, contents()) != CSubCircuitWriter::Result::Written) {
        // The dialog stays open with everything entered: closing it as
        // accepted would have the caller register a file that was not written.
        QString text = tr("Could not save sub-circuit information into ") + name;
        if (!writer.errorString().isEmpty())
            text += QLatin1Char('\n') + writer.errorString();
        QMessageBox::information(this, tr("Save Failure"), text, QMessageBox::Ok);
        return;
    }
    // Recorded before the dialog closes, so subCircuitName() holds the new name once the caller
    // sees Accepted.
    d->subCircuitName = name;
    QDialog::accept();
    // The project is closed after acceptance; this does nothing when the dialog opened none.
    closeProject();
}
