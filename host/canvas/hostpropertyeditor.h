#pragma once

#include "subckthost_export.h"

#include <ipropertyeditor.h>

#include <QTreeWidget>

class HostPropertyEditorPrivate;

// Shows one object's properties as a tree: its meta-properties under the
// class's "SectionName" (or the class name), then its editable properties
// under their groups. Values are edited in place, through the editors the
// object offers or through line edits; after each change the object may
// check the value (IPropertyEditorNotifications::validatePropertyChange).
class SUBCKTHOST_EXPORT HostPropertyEditor final : public QTreeWidget, public virtual IPropertyEditor
{
    Q_OBJECT
    Q_INTERFACES(IPropertyEditor)

public:
    explicit HostPropertyEditor(QWidget *parent = nullptr);
    ~HostPropertyEditor() override;

    QObject *containerObject() override { return this; }
    void setObject(QObject *object, int flags) override;
    QObject *object() const;

    // The value widget of the property name listed under section (a
    // section title or a group), null when not listed.
    QWidget *valueEditor(const QString &section, const QString &name) const;

public slots:
    // Lists the object's properties again (their set or visibility changed).
    void relist();
    // Shows the current values again.
    void refreshValues();

signals:
    // After the user changed a property of the object shown.
    void valueCommitted(const QString &name);

private slots:
    // Editors that objects make are connected here by connectEditor, which
    // takes a slot signature: the editor is known only as the sender.
    void commitEditor();
    // The object changed (turned on the canvas, an undo): its values are
    // shown again at once, unless the change is the user's own commit.
    void followObject();

private:
    HostPropertyEditorPrivate *const d;
};
