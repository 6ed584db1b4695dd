#include "hostelementexplorer.h"

#include "hostcircuitscene.h"
#include "hostelementdescdict.h"

#include <datastore.h>
#include <icircuitelementsymbol.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <ielementdescnodeinfo.h>
#include <isubcircuitelementdesc.h>

#include <QDomDocument>
#include <QFile>
#include <QStyle>

#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Drags carry the type's name, as the canvas takes it.
class TypeList final : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QStringList mimeTypes() const override { return {HostCircuitScene::elementTypeMimeType()}; }
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        if (items.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(HostCircuitScene::elementTypeMimeType(), items.constFirst()->text().toUtf8());
        return data;
    }
};

// The tool tip of a type: its description, terminals, parameters and
// output variables (for a sub-circuit: those it exposes).
QString describe(IElementDesc *desc)
{
    const QString name = desc->elementTypeName();
    QString text = QStringLiteral("<b>%1</b>").arg(name.toHtmlEscaped());
    const QString description = desc->elementInfo().value(QStringLiteral("Description")).toString();
    if (!description.isEmpty() && description != name)
        text += QStringLiteral("<br>") + description.toHtmlEscaped();
    const auto line = [&text](const QString &title, const QStringList &entries) {
        if (!entries.isEmpty())
            text += QStringLiteral("<br><i>%1:</i> %2").arg(title, entries.join(QStringLiteral(", ")).toHtmlEscaped());
    };
    void *out = nullptr;
    if (desc->queryInterface(QStringLiteral("IElementDescNodeInfo"), &out) && out) {
        auto *nodes = static_cast<IElementDescNodeInfo *>(out);
        QStringList terminals;
        for (const QString &terminal : nodes->nodeNames())
            terminals.append(QStringLiteral("%1 (%2)").arg(terminal, nodes->nodeType(terminal)));
        line(HostElementExplorer::tr("Terminals"), terminals);
    }
    out = nullptr;
    if (desc->queryInterface(QStringLiteral("IElementBasicParametersDesc"), &out) && out) {
        auto *params = static_cast<IElementBasicParametersDesc *>(out);
        QStringList parameters;
        for (const Dorn::DataStore &group : {params->rParams(), params->iParams(), params->sParams(),
                                             params->igParams(), params->stParams()}) {
            for (const QString &key : group.keys())
                parameters.append(QStringLiteral("%1 = %2").arg(key, group.value(key).toString()));
        }
        line(HostElementExplorer::tr("Parameters"), parameters);
        line(HostElementExplorer::tr("Output variables"), params->outputVariables().keys());
        line(HostElementExplorer::tr("AC output variables"), params->acOutputVariables().keys());
    }
    return text;
}

// What is wrong with a sub-circuit file that could not be read; empty for
// any other type and for a sound file.
QString damageOf(IElementDesc *desc)
{
    void *out = nullptr;
    if (!desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &out) || !out)
        return {};
    auto *subCircuit = static_cast<ISubCircuitElementDesc *>(out);
    if (!subCircuit->subCircuitDocument().isNull())
        return {};
    QFile file(subCircuit->subCircuitFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return HostElementExplorer::tr("The file cannot be read: %1").arg(file.errorString());
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(&file, &message, &line, &column))
        return HostElementExplorer::tr("The file is damaged: %1 (line %2, column %3)").arg(message).arg(line).arg(column);
    return HostElementExplorer::tr("The file holds no sub-circuit.");
}

} // namespace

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
    const QString damage = damageOf(desc);
    if (!damage.isEmpty()) {
        item->setIcon(list->style()->standardIcon(QStyle::SP_MessageBoxWarning));
        item->setToolTip(QStringLiteral("<b>%1</b><br>%2").arg(name.toHtmlEscaped(), damage.toHtmlEscaped()));
        item->setData(Qt::UserRole, true);
        // Nothing to place from a file that cannot be read.
        item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
        return;
    }
    item->setToolTip(describe(desc));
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
    d->list = new TypeList(this);
    d->list->setIconSize(QSize(32, 32));
    d->list->setDragEnabled(true);
    d->list->setDragDropMode(QAbstractItemView::DragOnly);
    connect(d->list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) {
                if (!item->data(Qt::UserRole).toBool())
                    emit elementActivated(item->text());
            });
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
