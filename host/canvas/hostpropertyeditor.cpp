/*
 * Fills a two-column tree with one row per property of a single QObject and writes the user's
 * edits back to it. setObject hooks the object's change signals and calls relist, which drops the
 * old rows through forget, lists meta-properties and then editable properties into titled
 * sections, and shows the current values. Each editor's signal leads to commit, which finds the
 * editor's row, writes through commitMeta or commitEditable, and shows a message box for a value
 * it cannot write. Commit then shows all values again and emits valueCommitted. The committing
 * flag, shared with followObject, keeps a second commit from starting during the first and skips
 * refreshes the write itself causes.
 */
#include "hostpropertyeditor.h"

#include <ieditableproperties.h>
#include <ieditablepropertiesext.h>
#include <iobjectpropertyvisibility.h>
#include <ipropertyeditornotifications.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPointer>
#include <QSignalBlocker>

namespace {

// Asks the object for the interface registered under id; qt_metacast gives null when the object
// does not implement it, and a null object gives null without a call.
template<typename T>
T *cast(QObject *object, const char *id)
{
    return object ? static_cast<T *>(object->qt_metacast(id)) : nullptr;
}

// A class that declares no SectionName class-info gets its own class name as its section title.
QString sectionTitle(const QMetaObject *meta)
{
    const int info = meta->indexOfClassInfo("SectionName");
    return info >= 0 ? QString::fromUtf8(meta->classInfo(info).value()) : QString::fromLatin1(meta->className());
}

} // namespace

// Holds the object shown, its editable-properties interface and the rows in listing order; the
// rows and the tree's items are rebuilt together by forget and the two list methods.
class HostPropertyEditorPrivate
{
public:
    // One listed property: a meta-property (index into the meta-object) or an
    // editable property (index among the object's editable properties).
    struct Row
    {
        // True: index is an absolute QMetaProperty index; false: index counts among the editable
        // properties.
        bool meta = false;
        int index = -1;
        QString name;
        QString section;
        QWidget *editor = nullptr; // owned by the tree
        bool objectEditor = false;  // made by the object, read through editorValue
    };

    explicit HostPropertyEditorPrivate(HostPropertyEditor *editor) : q(editor) {}

    HostPropertyEditor *q;
    QPointer<QObject> object;
    IEditableProperties *properties = nullptr;
    QList<Row> rows;
    // Set while commit writes a value, so that nested commits and followObject refreshes during
    // the write are skipped.
    bool committing = false;

    // Linear search by editor pointer; null when the editor belongs to no current row, for example
    // one left over from a relist.
    const Row *rowOf(const QWidget *editor) const
    {
        for (const Row &row : rows) {
            if (row.editor == editor)
                return &row;
        }
        return nullptr;
    }

    // Reuses a top-level item whose text equals title, so a meta section and an editable group
    // with the same name share one heading; otherwise it appends a new bold heading that spans
    // both columns.
    QTreeWidgetItem *section(const QString &title)
    {
        for (int i = 0; i < q->topLevelItemCount(); ++i) {
            if (q->topLevelItem(i)->text(0) == title)
                return q->topLevelItem(i);
        }
        auto *item = new QTreeWidgetItem(q, {title});
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        item->setFirstColumnSpanned(true);
        return item;
    }

    // The editor goes into column 1 of a new child item, and the row is appended in the same order
    // as the tree items.
    void addRow(QTreeWidgetItem *sectionItem, const Row &row)
    {
        auto *item = new QTreeWidgetItem(sectionItem, {row.name});
        q->setItemWidget(item, 1, row.editor);
        rows.append(row);
    }

    QWidget *metaEditor(const QMetaProperty &property);
    QWidget *lineEdit();
    void listMetaProperties();
    void listEditableProperties();
    void showValue(const Row &row);
    void commit(QWidget *editor);
    void commitMeta(const Row &row);
    void commitEditable(const Row &row);
    void notify(const QByteArray &name, int index, QWidget *editor);
    void refuse(const Row &row, const QString &typed, const QString &kept);
    void forget();
};

// editingFinished fires on Return or loss of focus, so a line edit commits once per edit and not
// on each keystroke.
QWidget *HostPropertyEditorPrivate::lineEdit()
{
    auto *edit = new QLineEdit;
    QObject::connect(edit, &QLineEdit::editingFinished, q, [this, edit] { commit(edit); });
    return edit;
}

// Enumerations get a combo listing each key with its numeric value as item data, bools a check
// box, and every other type a line edit. The combo commits on activated, which only a user's
// choice emits.
QWidget *HostPropertyEditorPrivate::metaEditor(const QMetaProperty &property)
{
    if (property.isEnumType()) {
        auto *combo = new QComboBox;
        const QMetaEnum values = property.enumerator();
        for (int k = 0; k < values.keyCount(); ++k)
            combo->addItem(QString::fromLatin1(values.key(k)), values.value(k));
        QObject::connect(combo, &QComboBox::activated, q, [this, combo] { commit(combo); });
        return combo;
    }
    // toggled also fires when showValue sets the box, which is why showValue blocks the editor's
    // signals.
    if (property.metaType().id() == QMetaType::Bool) {
        auto *check = new QCheckBox;
        QObject::connect(check, &QCheckBox::toggled, q, [this, check] { commit(check); });
        return check;
    }
    return lineEdit();
}

// Rows follow the meta-object's property order. Unwritable properties are listed but disabled; the
// optional visibility interface can hide or disable a property by its absolute index.
void HostPropertyEditorPrivate::listMetaProperties()
{
    const QMetaObject *meta = object->metaObject();
    auto *visibility = cast<IObjectPropertyVisibility>(object, "com.tarnwick.IObjectPropertyVisibility/1.0");
    const QString title = sectionTitle(meta);
    // QObject's own objectName is the program's business, not the user's.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // i is the absolute property index, the same index stored in the row and later given to
        // read and write.
        if (!property.isReadable() || (visibility && !visibility->isPropertyVisible(i)))
            continue;
        Row row;
        row.meta = true;
        row.index = i;
        row.name = QString::fromLatin1(property.name());
        row.section = title;
        row.editor = metaEditor(property);
        row.editor->setEnabled(property.isWritable() && (!visibility || visibility->isPropertyEnabled(i)));
        addRow(section(title), row);
    }
}

// Adds the object's editable properties in index order, each under its own group, so these
// sections come after the meta-property section unless a group reuses its title.
void HostPropertyEditorPrivate::listEditableProperties()
{
    if (!properties)
        return;
    auto *ext = cast<IEditablePropertiesExt>(object, "com.tarnwick.IEditablePropertiesExt/1.0");
    const int count = properties->propertyCount();
    for (int i = 0; i < count; ++i) {
        Row row;
        row.index = i;
        row.name = properties->propertyName(i);
        row.section = properties->propertyGroup(i);
        // An editor the object makes is wired by the object itself to commitEditor, which finds
        // the row through sender().
        if (properties->hasEditor(i))
            row.editor = properties->createEditor(i);
        if (row.editor) {
            row.objectEditor = true;
            properties->connectEditor(i, row.editor, q, SLOT(commitEditor()));
        } else {
            row.editor = lineEdit();
        }
        // Without the extension interface every editable property is enabled.
        row.editor->setEnabled(!ext || ext->canEditProperty(i));
        addRow(section(row.section), row);
    }
}

void HostPropertyEditorPrivate::showValue(const Row &row)
{
    // Setting a widget here must not look like a user edit, or showing a value would commit it
    // again.
    const QSignalBlocker blocker(row.editor);
    if (row.meta) {
        // An enum is matched by its number against the combo's item data; a number with no key
        // gives findData -1, which leaves the combo with no selection.
        const QVariant value = object->metaObject()->property(row.index).read(object);
        if (auto *combo = qobject_cast<QComboBox *>(row.editor))
            combo->setCurrentIndex(combo->findData(value.toInt()));
        else if (auto *check = qobject_cast<QCheckBox *>(row.editor))
            check->setChecked(value.toBool());
        else if (auto *edit = qobject_cast<QLineEdit *>(row.editor))
            edit->setText(value.toString());
    } else if (row.objectEditor) {
        properties->setEditorValue(row.index, row.editor, properties->propertyValue(row.index));
    } else if (auto *edit = qobject_cast<QLineEdit *>(row.editor)) {
        edit->setText(properties->propertyValueString(row.index));
    }
}

void HostPropertyEditorPrivate::commit(QWidget *editor)
{
    // An editor dropped by a re-listing, or a change made while the object
    // checks the previous one (its message box runs an event loop).
    const Row *found = rowOf(editor);
    if (!found || !object || committing)
        return;
    const Row row = *found; // the rows may be listed again underneath
    // The write runs with the flag set; refreshValues and valueCommitted come after it is cleared,
    // so the one refresh below replaces any followObject refresh the write triggers.
    committing = true;
    if (row.meta)
        commitMeta(row);
    else
        commitEditable(row);
    committing = false;
    // Runs even after a refusal or an unchanged value, so the editor goes back to what the object
    // holds, e.g. a refused text is replaced by the kept value.
    q->refreshValues();
    emit q->valueCommitted(row.name);
}

// Reads the editor, converts the value to the property's type, leaves an unchanged value alone,
// writes, checks the write by reading back, and notifies the object only when the new value holds.
void HostPropertyEditorPrivate::commitMeta(const Row &row)
{
    const QMetaProperty property = object->metaObject()->property(row.index);
    QVariant value;
    if (auto *combo = qobject_cast<QComboBox *>(row.editor))
        value = combo->currentData();
    else if (auto *check = qobject_cast<QCheckBox *>(row.editor))
        value = check->isChecked();
    else if (auto *edit = qobject_cast<QLineEdit *>(row.editor))
        value = edit->text();
    // Taken before convert, which changes value in place, so the message quotes exactly what was
    // typed; for a combo it is the numeric item data as text.
    const QString typed = value.toString();
    const QVariant old = property.read(object);
    // Enumerations skip conversion because the combo's int data is written as it is; a text such
    // as "abc" for an int property fails to convert and is refused with the old value as kept.
    if (!property.isEnumType() && !value.convert(property.metaType())) {
        refuse(row, typed, old.toString()); // not a value of the property's type
        return;
    }
    // An enumeration reads back as its own type, written as a number.
    const auto same = [&property](const QVariant &a, const QVariant &b) {
        return property.isEnumType() ? a.toInt() == b.toInt() : a == b;
    };
    // Pressing Return in a line edit whose text did not change writes and notifies nothing.
    if (same(value, old))
        return;
    // The object may keep its value: a setter that refuses says nothing.
    if (!property.write(object, value) || !same(property.read(object), value)) {
        // The message shows the value read back after the failed write, i.e. what the object
        // actually kept.
        refuse(row, typed, property.read(object).toString());
        return;
    }
    // Meta-properties have no editable-property index, so -1 is passed.
    notify(row.name.toUtf8(), -1, row.editor);
}

// The message depends on the row: a blank Caption asks for a name, any other refused Caption is
// reported as a duplicate name, and every other property gets a generic message; each message ends
// with the value kept.
void HostPropertyEditorPrivate::refuse(const Row &row, const QString &typed, const QString &kept)
{
    QString why;
    if (row.meta && row.name == QLatin1String("Caption") && typed.trimmed().isEmpty())
        why = HostPropertyEditor::tr("An element needs a name.");
    else if (row.meta && row.name == QLatin1String("Caption"))
        why = HostPropertyEditor::tr("Another element or node of the circuit is already called \"%1\"; "
                                     "each name must be unique.").arg(typed);
    else
        why = HostPropertyEditor::tr("\"%1\" is not a value %2 can take.").arg(typed, row.name);
    QMessageBox::warning(q, HostPropertyEditor::tr("Value Refused"),
                         why + QLatin1Char('\n') + HostPropertyEditor::tr("%1 stays \"%2\".").arg(row.name, kept));
}

// The value comes from the object: through its own editor, or by parsing a line edit's text with
// propertyValueFromString.
void HostPropertyEditorPrivate::commitEditable(const Row &row)
{
    QVariant value;
    if (row.objectEditor) {
        value = properties->editorValue(row.index, row.editor);
    } else if (auto *edit = qobject_cast<QLineEdit *>(row.editor)) {
        value = properties->propertyValueFromString(row.index, edit->text());
    }
    const QVariant old = properties->propertyValue(row.index);
    // An invalid value means the object did not accept the input; only a line edit gets a message,
    // and an object's own editor is reset by the refresh in commit.
    if (!value.isValid()) {
        if (auto *edit = qobject_cast<QLineEdit *>(row.editor))
            refuse(row, edit->text(), properties->propertyValueString(row.index));
        return;
    }
    if (value == old)
        return;
    // Unlike meta-properties, the value is not read back after the write; the notification carries
    // the row's index.
    properties->setPropertyValue(row.index, value);
    notify(row.name.toUtf8(), row.index, row.editor);
}

// Objects without the notification interface are not told of the change.
void HostPropertyEditorPrivate::notify(const QByteArray &name, int index, QWidget *editor)
{
    if (auto *notifications = cast<IPropertyEditorNotifications>(
            object, "com.tarnwick.IPropertyEditorNotifications/1.0")) {
        EditedProperty edited;
        edited.name = name;
        edited.index = index;
        notifications->validatePropertyChange(edited, editor);
    }
}

// Drops the listing; the tree deletes the editors later, so one that is
// still inside its own signal is not deleted under itself.
void HostPropertyEditorPrivate::forget()
{
    // Disconnected first, so an editor that lives on until the tree deletes it can no longer reach
    // commit through its signals.
    for (const Row &row : std::as_const(rows))
        QObject::disconnect(row.editor, nullptr, q, nullptr);
    rows.clear();
    q->clear();
}

// Names are sized to their content and values take the remaining width; there is no selection and
// no expand decoration, since relist expands every section.
HostPropertyEditor::HostPropertyEditor(QWidget *parent)
    : QTreeWidget(parent)
    , d(new HostPropertyEditorPrivate(this))
{
    setColumnCount(2);
    setHeaderLabels({tr("Property"), tr("Value")});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    setSelectionMode(NoSelection);
    setRootIsDecorated(false);
}

// QPointer makes object null once it has been destroyed, so only a live object that has the
// interface is told the editor is going away.
HostPropertyEditor::~HostPropertyEditor()
{
    if (auto *notifications = cast<IPropertyEditorNotifications>(
            d->object, "com.tarnwick.IPropertyEditorNotifications/1.0"))
        notifications->propertyEditorHidden(this, d->object);
    delete d;
}

// Setting the same object again does nothing, so no relist happens. Otherwise the old object is
// unhooked and told it is hidden, the new one is hooked, listed, and only then told it is shown.
void HostPropertyEditor::setObject(QObject *object, int)
{
    if (object == d->object)
        return;
    if (d->object) {
        disconnect(d->object, nullptr, this, nullptr);
        if (auto *notifications = cast<IPropertyEditorNotifications>(
                d->object, "com.tarnwick.IPropertyEditorNotifications/1.0"))
            notifications->propertyEditorHidden(this, d->object);
    }
    d->object = object;
    d->properties = cast<IEditableProperties>(object, "com.tarnwick.IEditableProperties/1.0");
    if (object) {
        // The interface pointer would dangle once the object is gone, so it is cleared and the
        // listing dropped; QPointer clears object by itself.
        connect(object, &QObject::destroyed, this, [this] {
            d->properties = nullptr;
            d->forget();
        });
        // Known only by its interfaces: the signal is reached by name.
        if (object->metaObject()->indexOfSignal("propertyConfigurationChanged()") >= 0)
            connect(object, SIGNAL(propertyConfigurationChanged()), this, SLOT(relist()));
        // Builds the same string that SIGNAL() makes, for a signal name held in a variable; only
        // the signals the object declares are connected.
        for (const char *changed : {"elementChanged()", "nodeChanged()"}) {
            if (object->metaObject()->indexOfSignal(changed) >= 0)
                connect(object, QByteArray(QByteArray::number(QSIGNAL_CODE) + changed).constData(), this,
                        SLOT(followObject()));
        }
    }
    relist();
    if (auto *notifications = cast<IPropertyEditorNotifications>(
            object, "com.tarnwick.IPropertyEditorNotifications/1.0"))
        notifications->propertyEditorShown(this, object);
}

QObject *HostPropertyEditor::object() const
{
    return d->object;
}

// With two rows of the same name in one section, the one listed first is returned.
QWidget *HostPropertyEditor::valueEditor(const QString &section, const QString &name) const
{
    for (const HostPropertyEditorPrivate::Row &row : std::as_const(d->rows)) {
        if (row.section == section && row.name == name)
            return row.editor;
    }
    return nullptr;
}

// Values are shown only after every editor exists; meta-properties are listed first, so their
// section heads the tree.
void HostPropertyEditor::relist()
{
    d->forget();
    if (!d->object)
        return;
    d->listMetaProperties();
    d->listEditableProperties();
    expandAll();
    refreshValues();
}

// Reads every row's current value from the object; with no object it does nothing.
void HostPropertyEditor::refreshValues()
{
    if (!d->object)
        return;
    for (const HostPropertyEditorPrivate::Row &row : std::as_const(d->rows))
        d->showValue(row);
}

void HostPropertyEditor::followObject()
{
    if (!d->committing)
        refreshValues();
}

// A sender that is not a widget gives null, which commit ignores because no row holds a null
// editor.
void HostPropertyEditor::commitEditor()
{
    d->commit(qobject_cast<QWidget *>(sender()));
}
