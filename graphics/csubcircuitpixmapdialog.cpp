/*
 * Lets the user pick a PNG file, shows a preview, and reports the chosen picture and whether it is
 * zoomed to fit or centred; both answers are read from the form's widgets on request.
 */
#include "csubcircuitpixmapdialog.h"

#include "ui_csubcircuitpixmapdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

CSubCircuitPixmapDialog::CSubCircuitPixmapDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::CSubCircuitPixmapDialog)
{
    ui->setupUi(this);
}

CSubCircuitPixmapDialog::~CSubCircuitPixmapDialog()
{
    delete ui;
}

QPixmap CSubCircuitPixmapDialog::pixmap() const
{
    const QString fileName = ui->txtFileName->text();
    // An empty name gives a null pixmap, and so does a file that QPixmap cannot load.
    return fileName.isEmpty() ? QPixmap() : QPixmap(fileName);
}

PixmapPlacement CSubCircuitPixmapDialog::pixmapPlacement() const
{
    // Anything but ZoomFit checked, including neither button, reads as AlignCenter.
    return ui->rbZoomFit->isChecked() ? ZoomFit : AlignCenter;
}

void CSubCircuitPixmapDialog::setPixmapPlacement(PixmapPlacement placement)
{
    ui->rbZoomFit->setChecked(placement == ZoomFit);
    ui->rbAlignCenter->setChecked(placement == AlignCenter);
}

void CSubCircuitPixmapDialog::setPreview(const QPixmap &pixmap)
{
    ui->lblPreview->setPixmap(pixmap);
}

void CSubCircuitPixmapDialog::on_cmdSelectImageFile_clicked()
{
    const QString fileName = QFileDialog::getOpenFileName(
            this, tr("Select Image for Sub-Circuit"), QDir::homePath(), tr("Images (*.png)"));
    // A cancelled file dialog or a missing file leaves the current choice untouched.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    ui->txtFileName->setText(fileName);
    ui->lblPreview->setPixmap(QPixmap(fileName));
}

// Kept for the form's slot names; the placement is read when the dialog closes.
void CSubCircuitPixmapDialog::on_rbZoomFit_toggle()
{
}

void CSubCircuitPixmapDialog::on_rbAlignCenter_toggle()
{
}
