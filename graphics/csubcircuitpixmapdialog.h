#pragma once

#include "pixmapplacement.h"
#include "subcircuit_export.h"

#include <QDialog>
#include <QPixmap>

namespace Ui {
class CSubCircuitPixmapDialog;
}

// Picks a PNG picture for the symbol body and how it is placed.
class SUBCIRCUIT_EXPORT CSubCircuitPixmapDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit CSubCircuitPixmapDialog(QWidget *parent = nullptr);
    ~CSubCircuitPixmapDialog() override;

    // Loaded from the file named in the form; null without a readable file.
    QPixmap pixmap() const;
    PixmapPlacement pixmapPlacement() const;
    void setPixmapPlacement(PixmapPlacement placement);
    void setPreview(const QPixmap &pixmap);

public slots:
    void on_cmdSelectImageFile_clicked();
    void on_rbZoomFit_toggle();
    void on_rbAlignCenter_toggle();

private:
    Ui::CSubCircuitPixmapDialog *const ui;
};
