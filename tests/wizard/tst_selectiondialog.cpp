// The selection dialog lists library entries by their whole names, dots
// included, and hands back a file that exists.
#include "csubcircuitselectiondialog.h"

#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class tst_SelectionDialog : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
};

void tst_SelectionDialog::choose_data()
{
    QTest::addColumn<QString>("chosen"); // empty: nothing chosen
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("plain name") << QStringLiteral("amp") << false;
    QTest::newRow("dotted name") << QStringLiteral("amp.v2") << false;
    QTest::newRow("dotted name, double click") << QStringLiteral("filter.2.b") << true;
    QTest::newRow("nothing chosen") << QString() << false;
}

void tst_SelectionDialog::choose()
{
    QFETCH(QString, chosen);
    QFETCH(bool, doubleClick);
    QTemporaryDir library;
    // LOUD.SUBCKT is no entry: listed, it was opened as LOUD.subckt.
    for (const char *name : {"amp.subckt", "amp.v2.subckt", "Filter.2.b.subckt", "notes.txt", "LOUD.SUBCKT"}) {
        QFile file(library.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QFile::rename(library.filePath(QStringLiteral("Filter.2.b.subckt")), library.filePath(QStringLiteral("filter.2.b.subckt")));

    CSubCircuitSelectionDialog dialog;
    dialog.setDirectory(library.path());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("SubCircuit selection"));
    auto *list = dialog.findChild<QListView *>(QStringLiteral("filesList"));
    QStringList listed;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        listed << list->model()->index(row, 0).data().toString();
    QCOMPARE(listed, QStringList({QStringLiteral("amp"), QStringLiteral("amp.v2"), QStringLiteral("filter.2.b")}));

    // The list takes its first entry as current on focus: an empty library
    // is how a person ends up with nothing to choose.
    QTemporaryDir empty;
    if (chosen.isEmpty())
        dialog.setDirectory(empty.path());
    const int row = int(listed.indexOf(chosen));
    if (row >= 0) {
        const QModelIndex index = list->model()->index(row, 0);
        list->setCurrentIndex(index);
        if (doubleClick) {
            const QPoint at = list->visualRect(index).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        }
    }
    if (!doubleClick)
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();

    if (chosen.isEmpty()) {
        // No entry, no choice: the dialog waits for one.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.selectedFile(), QString());
        return;
    }
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedFile(), library.path() + QLatin1Char('/') + chosen + QStringLiteral(".subckt"));
    QVERIFY(QFile::exists(dialog.selectedFile()));
}

QTEST_MAIN(tst_SelectionDialog)
#include "tst_selectiondialog.moc"
