/*
 * Lists the element types of a description dictionary in a list widget whose drags carry a type's
 * name in UTF-8 under the canvas's element-type mime type. Each entry builds its tool tip and icon
 * only when the list first asks for one, through TypeItem::data. Sub-circuit types whose file
 * cannot be read get a warning icon, a tool tip naming what went wrong, a true Qt::UserRole flag
 * and no drag, so they can be neither dragged nor double-clicked into use. A hash of entries by
 * type name follows the dictionary's added and removed signals. setElementDescDict drops the old
 * dictionary's connections and rebuilds the list from the new one.
 */
#include "hostelementexplorer.h"

#include "hostcircuitscene.h"
#include "hostelementdescdict.h"
#include "hostsymbolpainter.h"

#include <datastore.h>
#include <domaccess.h>
#include <icircuitelementsymbol.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdesc.h>
#include <ielementdescnodeinfo.h>
#include <isubcircuitelementdesc.h>

#include <QDomDocument>
#include <QFile>
#include <QHash>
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
        // With nothing dragged there is no mime data, so no drag starts; otherwise only the first
        // item's name is carried.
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
    // The description is left out when it only repeats the type's name.
    if (!description.isEmpty() && description != name)
        text += QStringLiteral("<br>") + description.toHtmlEscaped();
    // An empty list of entries adds no line; the joined entries are HTML-escaped but the title is
    // not.
    const auto line = [&text](const QString &title, const QStringList &entries) {
        if (!entries.isEmpty())
            text += QStringLiteral("<br><i>%1:</i> %2").arg(title, entries.join(QStringLiteral(", ")).toHtmlEscaped());
    };
    // An interface counts only when the query succeeds and also hands back a non-null pointer.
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
        // The five groups are listed in this order, each key with its value as text.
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
    // Only sub-circuit types can be damaged; any other type reports nothing.
    if (!desc->queryInterface(QStringLiteral("ISubCircuitElementDesc"), &out) || !out)
        return {};
    // A description that reports no error was read whole: only the others
    // are worth asking for the document, which parses the file.
    if (!desc->elementInfo().contains(QStringLiteral("Error")))
        return {};
    auto *subCircuit = static_cast<ISubCircuitElementDesc *>(out);
    // A document that was read means the file is sound, whatever the reported error.
    if (!subCircuit->subCircuitDocument().isNull())
        return {};
    QFile file(subCircuit->subCircuitFilePath());
    // Reasons are tried in order: a file that cannot be opened, then one that does not parse; a
    // file that parses yet gave no document holds no sub-circuit.
    if (!file.open(QIODevice::ReadOnly))
        return HostElementExplorer::tr("The file cannot be read: %1").arg(file.errorString());
    // Through the depth-limited reader: a file of deeply nested elements
    // would hold the DOM parser for minutes.
    QString why;
    if (!Dorn::DomAccess::parse(file.readAll(), nullptr, &why))
        return HostElementExplorer::tr("The file is damaged: %1").arg(why);
    return HostElementExplorer::tr("The file holds no sub-circuit.");
}

// A listed type whose tool tip and icon are made when first shown: a large
// library is listed at start-up, and most of its entries are never looked at.
class TypeItem final : public QListWidgetItem
{
public:
    TypeItem(const QString &typeName, QListWidget *list, const QPointer<HostElementDescDict> &dict)
        : QListWidgetItem(typeName, list)
        , m_dict(dict)
    {
    }

    QVariant data(int role) const override
    {
        QVariant given = QListWidgetItem::data(role);
        // A value set on the item itself, as add does for a damaged type, wins; roles other than
        // tool tip and icon never trigger the lazy build.
        if (given.isValid() || (role != Qt::ToolTipRole && role != Qt::DecorationRole))
            return given;
        if (!m_described)
            describeOnce();
        if (role == Qt::ToolTipRole && !m_toolTip.isEmpty())
            return m_toolTip;
        if (role == Qt::DecorationRole && !m_icon.isNull())
            return m_icon;
        return given;
    }

private:
    void describeOnce() const
    {
        // Set before the lookup, so a type the dictionary no longer knows is not looked up again
        // on each repaint.
        m_described = true;
        IElementDesc *desc = m_dict ? m_dict->elementDesc(text()) : nullptr;
        if (!desc)
            return;
        m_toolTip = describe(desc);
        // The host's own types as the canvas draws them.
        if (HostSymbolPainter::hasSymbol(text())) {
            // The icon matches the list's icon size, or 32 pixels when the item is in no list.
            const int side = listWidget() ? listWidget()->iconSize().width() : 32;
            m_icon = QIcon(HostSymbolPainter::pixmap(text(), side));
            return;
        }
        void *out = nullptr;
        // Types without a host symbol fall back to their description's pixmap; a null pixmap
        // leaves the item without an icon.
        if (desc->queryInterface(QStringLiteral("ICircuitElementSymbol"), &out) && out) {
            const QPixmap symbol = static_cast<ICircuitElementSymbol *>(out)->symbolPixmap();
            if (!symbol.isNull())
                m_icon = QIcon(symbol);
        }
    }

    QPointer<HostElementDescDict> m_dict;
    // Mutable because the build runs from the const data().
    mutable bool m_described = false;
    mutable QString m_toolTip;
    mutable QIcon m_icon;
};

} // namespace

class HostElementExplorerPrivate
{
public:
    QListWidget *list = nullptr;
    QPointer<HostElementDescDict> dict;
    // Type name to entry; lets remove find an entry and lets add ignore a name already listed.
    QHash<QString, QListWidgetItem *> items;

    void add(IElementDesc *desc);
    void remove(IElementDesc *desc);
    void clear();
};

void HostElementExplorerPrivate::add(IElementDesc *desc)
{
    if (!desc)
        return;
    const QString name = desc->elementTypeName();
    if (items.contains(name))
        return;
    auto *item = new TypeItem(name, list, dict);
    items.insert(name, item);
    // Unlike the tool tip, damage is checked at once, so a sub-circuit reporting an error has its
    // file read while the list is being filled.
    const QString damage = damageOf(desc);
    if (damage.isEmpty())
        return;
    item->setIcon(list->style()->standardIcon(QStyle::SP_MessageBoxWarning));
    item->setToolTip(QStringLiteral("<b>%1</b><br>%2").arg(name.toHtmlEscaped(), damage.toHtmlEscaped()));
    // The true flag marks the entry as damaged; the double-click handler reads it.
    item->setData(Qt::UserRole, true);
    // Nothing to place from a file that cannot be read.
    item->setFlags(item->flags() & ~Qt::ItemIsDragEnabled);
}

void HostElementExplorerPrivate::remove(IElementDesc *desc)
{
    if (desc)
        delete items.take(desc->elementTypeName());
}

void HostElementExplorerPrivate::clear()
{
    // The hash holds pointers that list->clear deletes, so both are emptied together.
    items.clear();
    list->clear();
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
    // The list only gives drags and takes no drops.
    d->list->setDragDropMode(QAbstractItemView::DragOnly);
    connect(d->list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) {
                // Damaged entries carry the flag and are never activated.
                if (!item->data(Qt::UserRole).toBool())
                    emit elementActivated(item->text());
            });
    d->list->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(d->list);
    connect(d->list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click on empty space finds no item and shows no menu.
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
    // The list is emptied even when the new dictionary is null, which leaves it empty.
    d->clear();
    if (!dict)
        return;
    // Types already in the dictionary are listed before its signals are followed.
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
    // Slots connected to this signal add their entries now; an empty menu afterwards means none
    // did.
    emit elementRightClicked(typeName, menu);
    if (menu->isEmpty()) {
        // A menu never shown would never close and so never delete itself; it goes here and the
        // caller gets null.
        delete menu;
        return nullptr;
    }
    menu->popup(globalPos);
    return menu;
}
