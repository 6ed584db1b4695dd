// The exposure half of the save wizard: the output-variable and parameter
// lists, their grouping and highlighting.
#include "csubcircuitsavedialog.h"

#include "csubcircuitsavedialog_p.h"
#include "subcircuitformat.h"
#include "ui_csubcircuitsavedialog.h"

#include <icircuit.h>
#include <icircuitelement.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QTimer>

using namespace SubCircuitFormat;

namespace {

// Leaves can be selected, renamed in place and checked. Element and group rows keep the default
// flags, so they cannot be edited or checked.
constexpr Qt::ItemFlags LeafFlags =
    Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

// A leaf with no group holds an invalid value here. This tells it apart from one whose group
// number reads as 0.
bool hasGroup(const QTreeWidgetItem *item)
{
    return item->data(0, CSubCircuitSaveDialog::GroupRole).isValid();
}

// A leaf with no group gives 0, because toInt on an invalid QVariant returns 0.
int groupOf(const QTreeWidgetItem *item)
{
    return item->data(0, CSubCircuitSaveDialog::GroupRole).toInt();
}

} // namespace

// Passing the same circuit again keeps both lists as they are. Any other value clears both trees
// and both leaf lists, and a null circuit leaves them empty.
void CSubCircuitSaveDialog::setCircuit(ICircuit *circuit)
{
    if (circuit == d->circuit)
        return;
    d->circuit = circuit;
    d->ui->lstExposedOutputVariables->clear();
    d->ui->lstExposedParameters->clear();
    d->parameterItems.clear();
    d->outputVariableItems.clear();
    if (!circuit)
        return;

    for (int i = 0; i < circuit->elementCount(); ++i) {
        ICircuitElement *element = circuit->element(i);
        IElementDesc *desc = element ? element->elementDesc() : nullptr;
        void *answer = nullptr;
        // An element is skipped when it is null, has no description, or its description does not
        // answer for the basic-parameters interface.
        if (!desc || !desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &answer) || !answer)
            continue;
        auto *parameters = static_cast<IElementBasicParametersDesc *>(answer);
        // For example, element "R1" whose description is named "Resistor" gets the row text "R1 -
        // (Resistor)".
        const QString text = QStringLiteral("%1 - (%2)").arg(element->elementName(), desc->elementName());
        // The element is stored on the top-level row. Leaves find their element by walking up to
        // that row.
        const QVariant elementValue = QVariant::fromValue(element);

        auto *outputItem = new QTreeWidgetItem(d->ui->lstExposedOutputVariables, QStringList(text));
        outputItem->setData(0, ElementOrKindRole, elementValue);
        addOutputVariableItems(parameters, outputItem, element->elementName());

        auto *parameterItem = new QTreeWidgetItem(d->ui->lstExposedParameters, QStringList(text));
        parameterItem->setData(0, ElementOrKindRole, elementValue);
        addParameterGroupItems(parameters, parameterItem);
    }
}

void CSubCircuitSaveDialog::addOutputVariableItems(IElementBasicParametersDesc *desc, QTreeWidgetItem *elementItem,
                                                   const QString &elementName)
{
    // Plain output variables come first and AC ones after them, so the index tells the two apart.
    // With two plain names and one AC name, i = 0 and 1 get OutVar and i = 2 gets OutVarAC.
    const QStringList plain = desc->outputVariables().keys();
    const QStringList names = plain + desc->acOutputVariables().keys();
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        auto *item = new QTreeWidgetItem(elementItem);
        item->setCheckState(0, Qt::Unchecked);
        item->setToolTip(0, name);
        // The default text joins the element name and the variable, such as "R1_v".
        // DefaultNameRole keeps that text, and OwnNameRole keeps the bare "v" by which an entry is
        // looked up.
        item->setText(0, QStringLiteral("%1_%2").arg(elementName, name));
        item->setFlags(LeafFlags);
        item->setData(0, ElementOrKindRole, QLatin1String(i < plain.size() ? OutVar : OutVarAC));
        item->setData(0, DefaultNameRole, item->text(0));
        item->setData(0, OwnNameRole, name);
        d->outputVariableItems.append(item);
    }
    // An element with no output variables loses its row, so no empty element is listed.
    if (elementItem->childCount() > 0)
        elementItem->setExpanded(true);
    else
        delete elementItem;
}

void CSubCircuitSaveDialog::addParameterGroupItems(IElementBasicParametersDesc *desc, QTreeWidgetItem *elementItem)
{
    // The element is read back from the row that setCircuit tagged before this call. Its caption,
    // not its element name, prefixes parameter names.
    auto *element = elementItem->data(0, ElementOrKindRole).value<ICircuitElement *>();
    const QString caption = element ? element->caption() : QString();
    // The five stores are listed in a fixed order; only the first two start expanded.
    const struct
    {
        Dorn::DataStore store;
        const char *name;
        bool expanded;
    } groups[] = {
        {desc->iParams(), IParams, true},    {desc->rParams(), RParams, true},
        {desc->sParams(), SParams, false},   {desc->igParams(), IgParams, false},
        {desc->stParams(), StParams, false},
    };
    for (const auto &group : groups) {
        // An empty store gets no group row at all.
        if (group.store.isEmpty())
            continue;
        auto *groupItem = new QTreeWidgetItem(elementItem, QStringList(QLatin1String(group.name)));
        addParameterItems(group.store, groupItem, caption);
        groupItem->setExpanded(group.expanded);
    }
    if (elementItem->childCount() > 0)
        elementItem->setExpanded(true);
    else
        delete elementItem;
}

void CSubCircuitSaveDialog::addParameterItems(const Dorn::DataStore &store, QTreeWidgetItem *groupItem,
                                              const QString &caption)
{
    const QStringList keys = store.keys();
    for (const QString &key : keys) {
        auto *item = new QTreeWidgetItem(groupItem);
        item->setCheckState(0, Qt::Unchecked);
        // For example, caption "C1" and key "C" give the default text "C1_C".
        item->setText(0, QStringLiteral("%1_%2").arg(caption, key));
        item->setToolTip(0, key);
        item->setData(0, DefaultNameRole, item->text(0));
        item->setData(0, OwnNameRole, key);
        item->setFlags(LeafFlags);
        d->parameterItems.append(item);
    }
}

void CSubCircuitSaveDialog::clearParameterHighlight()
{
    // Every parameter leaf is reset to white, whichever one was highlighted before.
    for (QTreeWidgetItem *item : std::as_const(d->parameterItems))
        item->setBackground(0, Qt::white);
}

void CSubCircuitSaveDialog::slotCurrentExposedParameterChanged(QTreeWidgetItem *item)
{
    clearParameterHighlight();
    // Rows that are not leaves, and leaves with no group, read as group 0, so they leave every
    // leaf white.
    if (!item || groupOf(item) == 0)
        return;
    for (QTreeWidgetItem *other : std::as_const(d->parameterItems)) {
        // Every other leaf holding the same group number is painted cyan, marking the group the
        // current leaf belongs to.
        if (other != item && hasGroup(other) && groupOf(other) == groupOf(item))
            other->setBackground(0, Qt::cyan);
    }
}

void CSubCircuitSaveDialog::slotExposedParameterCheckStateChanged(QTreeWidgetItem *item)
{
    clearParameterHighlight();
    // Unchecking a leaf takes it out of its group. Checking it again does not restore the group.
    if (item && item->checkState(0) == Qt::Unchecked)
        item->setData(0, GroupRole, QVariant());
}

bool CSubCircuitSaveDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Only the parameter tree and its viewport are handled here; every other object goes to the
    // base filter.
    QTreeWidget *tree = d->ui ? d->ui->lstExposedParameters : nullptr;
    const bool onViewport = tree && watched == tree->viewport();
    // Keys go to the tree itself, the mouse to its viewport.
    if (!onViewport && (!tree || watched != tree))
        return QDialog::eventFilter(watched, event);

    QTreeWidgetItem *item = nullptr;
    switch (event->type()) {
    // A mouse release counts only on the viewport and acts on the leaf under the pointer. A key
    // release, such as Space toggling a box, acts on the current item.
    case QEvent::MouseButtonRelease:
        if (!onViewport)
            return false;
        item = tree->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::KeyRelease:
        item = tree->currentItem();
        break;
    // The tree's viewport opens the grouping menu. Returning false still lets the event through.
    case QEvent::ContextMenu:
        if (onViewport)
            showParameterMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return false;
    default:
        return false;
    }
    if (item) {
        // After the tree has handled the event, so the check box shows its new
        // state; the lists may have been rebuilt by then.
        QTimer::singleShot(0, this, [this, item] {
            // setCircuit may have deleted the item in the meantime; only a pointer still listed as
            // a leaf is used.
            if (d->parameterItems.contains(item))
                slotExposedParameterCheckStateChanged(item);
        });
    }
    return false;
}

void CSubCircuitSaveDialog::showParameterMenu(const QPoint &globalPos)
{
    QTreeWidget *tree = d->ui->lstExposedParameters;
    QList<QTreeWidgetItem *> selected;
    const QList<QTreeWidgetItem *> selection = tree->selectedItems();
    // Only leaves count as selected. Element and group rows are deselected, so the tree shows what
    // the menu will act on.
    for (QTreeWidgetItem *item : selection) {
        if (d->parameterItems.contains(item))
            selected.append(item);
        else
            item->setSelected(false);
    }

    QMenu menu(this);
    QAction *group = menu.addAction(tr("Group"));
    QAction *ungroup = menu.addAction(tr("Ungroup"));
    // Group shows with zero or several leaves selected. Ungroup shows only with exactly one leaf
    // that already has a group.
    if (selected.size() != 1)
        ungroup->setVisible(false);
    if (selected.size() == 1) {
        group->setVisible(false);
        if (!hasGroup(selected.first()))
            ungroup->setVisible(false);
    }
    // With a single leaf that has no group, neither entry applies and no menu opens.
    if (!group->isVisible() && !ungroup->isVisible())
        return;

    QAction *chosen = menu.exec(globalPos);
    if (chosen == group) {
        // The first selected leaf that already has a group lends its number, so the other leaves
        // join that group.
        int id = 0;
        for (QTreeWidgetItem *item : std::as_const(selected)) {
            if (hasGroup(item)) {
                id = groupOf(item);
                break;
            }
        }
        if (id == 0) {
            // After every group in use, those preset from a file included:
            // a number already held would merge the new group with it.
            id = d->nextGroupId;
            // For example, with nextGroupId 1 and leaves holding groups 1 and 3, id becomes 4 and
            // nextGroupId becomes 5.
            for (const QTreeWidgetItem *item : std::as_const(d->parameterItems)) {
                if (hasGroup(item))
                    id = qMax(id, groupOf(item) + 1);
            }
            d->nextGroupId = id + 1;
        }
        for (QTreeWidgetItem *item : std::as_const(selected)) {
            // A grouped leaf is always checked, since unchecking would drop its group.
            item->setCheckState(0, Qt::Checked);
            item->setData(0, GroupRole, id);
        }
    } else if (chosen == ungroup) {
        clearParameterHighlight();
        // Only the one selected leaf leaves its group, and it stays checked.
        selected.first()->setData(0, GroupRole, QVariant());
    }
}
