#pragma once

#include <QItemDelegate>

// Finishes a rename in the exposure lists: an emptied name falls back to the
// default one, and an entry given a name of its own is exposed.
class ItemDelegate final : public QItemDelegate
{
public:
    using QItemDelegate::QItemDelegate;
    ~ItemDelegate() override;

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
