/*
 * Builds a read-only table of commands and their keys for one window. The constructor walks that
 * window's menu bar through collect, keeping each action that has shortcuts under a "Menu >
 * Submenu > Command" path, and then appends the fixed canvas gestures. The rows stay in the
 * private object, so rows() returns what the table shows, in the same order.
 */
#include "shortcutsdialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// What the canvas takes besides the menus' commands.
QList<QPair<QString, QString>> canvasGestures()
{
    return {
        {ShortcutsDialog::tr("Rotate the selection (canvas)"), QStringLiteral("R")},
        {ShortcutsDialog::tr("Delete the selection (canvas)"), ShortcutsDialog::tr("Delete, Backspace")},
        {ShortcutsDialog::tr("Zoom in and out"), ShortcutsDialog::tr("Mouse wheel")},
        {ShortcutsDialog::tr("Wire two terminals"), ShortcutsDialog::tr("Drag from a terminal")},
        {ShortcutsDialog::tr("Place an element"), ShortcutsDialog::tr("Double-click or drag it in the explorer")},
    };
}

// Descends into each submenu with the submenu's text and " > " added to path. Separators and
// actions without any shortcut give no row.
void collect(const QMenu *menu, const QString &path, QList<QPair<QString, QString>> *rows)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // Every ampersand is removed, so a mnemonic such as "&File" reads "File" in the path.
        const QString text = action->text().remove(QLatin1Char('&'));
        if (QMenu *sub = action->menu()) {
            collect(sub, path + text + QStringLiteral(" > "), rows);
            continue;
        }
        QStringList keys;
        // Each of an action's shortcuts is shown in the platform's native text, and several are
        // joined by ", ", e.g. "Ctrl+Q, Ctrl+W".
        for (const QKeySequence &key : action->shortcuts())
            keys.append(key.toString(QKeySequence::NativeText));
        if (!keys.isEmpty())
            rows->append({path + text, keys.join(QStringLiteral(", "))});
    }
}

} // namespace

class ShortcutsDialogPrivate
{
public:
    QList<QPair<QString, QString>> rows;
};

ShortcutsDialog::ShortcutsDialog(QWidget *window, QWidget *parent)
    : QDialog(parent)
    , d(new ShortcutsDialogPrivate)
{
    setWindowTitle(tr("Keyboard Shortcuts"));
    setObjectName(QStringLiteral("shortcutsDialog"));
    // With a null window or no menu bar in it, the table holds only the canvas gestures.
    if (const QMenuBar *bar = window ? window->findChild<QMenuBar *>() : nullptr) {
        for (QAction *action : bar->actions()) {
            if (QMenu *menu = action->menu())
                collect(menu, action->text().remove(QLatin1Char('&')) + QStringLiteral(" > "), &d->rows);
        }
    }
    d->rows += canvasGestures();

    auto *layout = new QVBoxLayout(this);
    // The row count is fixed from rows before filling, so each index i below has a row to take its
    // items.
    auto *table = new QTableWidget(int(d->rows.size()), 2);
    table->setObjectName(QStringLiteral("shortcutsTable"));
    table->setHorizontalHeaderLabels({tr("Command"), tr("Keys")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int i = 0; i < d->rows.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(d->rows.at(i).first));
        table->setItem(i, 1, new QTableWidgetItem(d->rows.at(i).second));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, 460);
}

ShortcutsDialog::~ShortcutsDialog()
{
    delete d;
}

QList<QPair<QString, QString>> ShortcutsDialog::rows() const
{
    return d->rows;
}
