/*
 * Finishes a rename in an exposure list: after the edited text is stored, a leaf item left empty
 * gets its default name back, and a leaf renamed away from its default becomes checked.
 */
#include "itemdelegate.h"

#include "csubcircuitsavedialog.h"

#include <QTreeWidget>

ItemDelegate::~ItemDelegate() = default;

void ItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QItemDelegate::setModelData(editor, model, index);
    auto *tree = qobject_cast<QTreeWidget *>(parent());
    QTreeWidgetItem *item = tree ? tree->itemFromIndex(index) : nullptr;
    // Rows with children are left as edited, as is any item whose delegate has no tree parent.
    if (!item || item->childCount() > 0)
        return;
    const QString defaultName = item->data(0, CSubCircuitSaveDialog::DefaultNameRole).toString();
    if (item->text(0).isEmpty())
        item->setText(0, defaultName);
    // Restoring the default name never checks an item, whereas renaming "R" to "Rload" does.
    if (item->checkState(0) != Qt::Checked && item->text(0) != defaultName)
        item->setCheckState(0, Qt::Checked);
}
