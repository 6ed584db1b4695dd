#pragma once

#include <QDialog>

class QWidget;
class ShortcutsDialogPrivate;

// Help > Keyboard Shortcuts: every menu command of a window that has keys,
// with its keys, then what the canvas does with the keyboard and mouse.
class ShortcutsDialog final : public QDialog
{
    Q_OBJECT

public:
    // Lists the actions of window's menu bar as they are now.
    explicit ShortcutsDialog(QWidget *window, QWidget *parent = nullptr);
    ~ShortcutsDialog() override;

    // Command and keys, row by row, as listed.
    QList<QPair<QString, QString>> rows() const;

private:
    ShortcutsDialogPrivate *const d;
};
