#pragma once

#include <QDialog>

class AboutDialogPrivate;

// Help > About: the application, the Qt it runs on, and the about data of
// every loaded component that gives one (the sub-circuit plugin does):
// product, version, what it does, who makes it, its licence.
class AboutDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    // The text shown, as HTML.
    static QString aboutText();

private:
    AboutDialogPrivate *const d;
};
