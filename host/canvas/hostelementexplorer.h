#pragma once

#include "subckthost_export.h"

#include <ielementexplorer.h>

#include <QWidget>

class QMenu;
class QListWidget;
class HostElementDescDict;
class HostElementExplorerPrivate;

// Lists the element types of the description dictionary and follows its
// changes. A right click on a type emits elementRightClicked with the menu
// about to be shown, so other components can add their entries first. A
// type is dragged out to the canvas, or double-clicked to be placed.
class SUBCKTHOST_EXPORT HostElementExplorer final : public QWidget, public virtual IElementExplorer
{
    Q_OBJECT
    Q_INTERFACES(IElementExplorer)

public:
    explicit HostElementExplorer(QWidget *parent = nullptr);
    ~HostElementExplorer() override;

    QObject *containerObject() override { return this; }
    QStringList listedTypeNames() const override;

    void setElementDescDict(HostElementDescDict *dict);
    QListWidget *listWidget() const;
    // Emits elementRightClicked, then pops the menu up at globalPos unless it
    // is empty. The menu deletes itself when closed; null when nothing shown.
    QMenu *showContextMenu(const QString &typeName, const QPoint &globalPos);

signals:
    void elementRightClicked(const QString &typeName, QMenu *menu);
    void elementActivated(const QString &typeName);

private:
    HostElementExplorerPrivate *const d;
};
