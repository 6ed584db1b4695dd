/*
 * Lists the files in one folder whose names end in the sub-circuit extension, and shows each
 * without that extension in a list view backed by the private model. On accept, it rebuilds the
 * chosen file's path from the stored folder, the shown name and the extension. Call setDirectory()
 * before the dialog is accepted; otherwise the folder part of the path is empty.
 */
#include "csubcircuitselectiondialog.h"

#include "subcircuitformat.h"
#include "ui_csubcircuitselectiondialog.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardItemModel>

class CSubCircuitSelectionDialogPrivate
{
public:
    Ui::CSubCircuitSelectionDialog ui;
    QString directory;
    QString selectedFile;
    QStandardItemModel model;
};

CSubCircuitSelectionDialog::CSubCircuitSelectionDialog(QWidget *parent)
    : QDialog(parent)
    , d(new CSubCircuitSelectionDialogPrivate)
{
    d->ui.setupUi(this);
    connect(d->ui.buttonBox, &QDialogButtonBox::accepted, this, &CSubCircuitSelectionDialog::accept);
    connect(d->ui.buttonBox, &QDialogButtonBox::rejected, this, &CSubCircuitSelectionDialog::reject);
    // A double-click ends the dialog through the same accept() as the OK button, so both build the
    // path the same way.
    connect(d->ui.filesList, &QListView::doubleClicked, this, &CSubCircuitSelectionDialog::accept);
    d->ui.filesList->setModel(&d->model);
}

CSubCircuitSelectionDialog::~CSubCircuitSelectionDialog()
{
    delete d;
}

void CSubCircuitSelectionDialog::setDirectory(const QString &directory)
{
    d->directory = directory;
    const QString extension = QLatin1String(SubCircuitFormat::FileExtension);
    // The name filter is matched case-sensitively, so every listed name ends in the extension
    // exactly as spelled. Chopping that length off below, and appending it again in accept(),
    // gives back the file's own name.
    const QFileInfoList entries =
        QDir(directory, QLatin1Char('*') + extension, QDir::Name | QDir::IgnoreCase, QDir::Files)
            .entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::CaseSensitive);
    d->model.clear();
    d->model.setRowCount(int(entries.size()));
    d->model.setColumnCount(0);
    for (int i = 0; i < entries.size(); ++i) {
        // The whole name before the extension: a name may hold dots itself.
        const QString fileName = entries.at(i).fileName();
        // For example, voltage_divider.subckt is shown as voltage_divider.
        d->model.setItem(i, 0, new QStandardItem(fileName.chopped(extension.size())));
    }
}

QString CSubCircuitSelectionDialog::selectedFile() const
{
    return d->selectedFile;
}

void CSubCircuitSelectionDialog::accept()
{
    const QModelIndex current = d->ui.filesList->currentIndex();
    // Nothing chosen is no choice: an empty path, not the path of ".subckt".
    if (!current.isValid())
        return;
    d->selectedFile = d->directory + QLatin1Char('/') + current.data().toString()
        + QLatin1String(SubCircuitFormat::FileExtension);
    // Reached only with a valid index, so selectedFile() is non-empty after an accepted dialog.
    QDialog::accept();
}
