#include "hostelementexplorer.h"

#include "hostelementdescdict.h"

#include <icircuitelementsymbol.h>
#include <ielementdesc.h>

#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

class HostElementExplorerPrivate
{
public:
    QListWidget *list = nullptr;
    QPointer<HostElementDescDict> dict;

    void add(IElementDesc *desc);
    void remove(IElementDesc *desc);
    QListWidgetItem *itemOf(const QString &typeName) const;
};

void HostElementExplorerPrivate::add(IElementDesc *desc)
{
    if (!desc)
        return;
    const QString name = desc->elementTypeName();
    if (itemOf(name))
        return;
    auto *item = new QListWidgetItem(name, list);
    item->setToolTip(desc->elementInfo().value(QStringLiteral("Description"), name).toString());
    void *out = nullptr;
    if (desc->queryInterface(QStringLiteral("ICircuitElementSymbol"), &out) && out) {
        const QPixmap symbol = static_cast<ICircuitElementSymbol *>(out)->symbolPixmap();
        if (!symbol.isNull())
            item->setIcon(QIcon(symbol));
    }
}

void HostElementExplorerPrivate::remove(IElementDesc *desc)
{
    if (desc)
        delete itemOf(desc->elementTypeName());
}

QListWidgetItem *HostElementExplorerPrivate::itemOf(const QString &typeName) const
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == typeName)
            return list->item(i);
    }
    return nullptr;
}

HostElementExplorer::HostElementExplorer(QWidget *parent)
    : QWidget(parent)
    , d(new HostElementExplorerPrivate)
{
    setWindowTitle(tr("Element Explorer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->list = new QListWidget(this);
    d->list->setIconSize(QSize(32, 32));
    d->list->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(d->list);
    connect(d->list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QListWidgetItem *item = d->list->itemAt(pos))
            showContextMenu(item->text(), d->list->viewport()->mapToGlobal(pos));
    });
}

HostElementExplorer::~HostElementExplorer()
{
    delete d;
}

QStringList HostElementExplorer::listedTypeNames() const
{
    QStringList names;
    for (int i = 0; i < d->list->count(); ++i)
        names.append(d->list->item(i)->text());
    return names;
}

void HostElementExplorer::setElementDescDict(HostElementDescDict *dict)
{
    if (d->dict)
        disconnect(d->dict, nullptr, this, nullptr);
    d->dict = dict;
    d->list->clear();
    if (!dict)
        return;
    for (const QString &name : dict->elementTypeNames())
        d->add(dict->elementDesc(name));
    connect(dict, &HostElementDescDict::elementDescAdded, this, [this](IElementDesc *desc) { d->add(desc); });
    connect(dict, &HostElementDescDict::elementDescRemoved, this, [this](IElementDesc *desc) { d->remove(desc); });
}

QListWidget *HostElementExplorer::listWidget() const
{
    return d->list;
}

QMenu *HostElementExplorer::showContextMenu(const QString &typeName, const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    emit elementRightClicked(typeName, menu);
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    menu->popup(globalPos);
    return menu;
}
