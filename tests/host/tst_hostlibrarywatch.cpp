/*
 * Checks that the host's element explorer follows the library folder while the host runs.
 * initTestCase empties the library and copies one sub-circuit into it before the host starts, so
 * that one entry comes from the start-up scan. It then reaches the explorer through the circuit
 * editor component. Each test adds, rewrites or removes files and waits with QTRY_ until the list
 * catches up. Entries are found by their exact file name and judged by their tooltip, icon and
 * drag flag. All tests share one running host and one library folder, so each test removes the
 * files it adds.
 */
#include "hostfixture.h"
#include "pluginhost.h"

#include <ccircuiteditorcomponent.h>
#include <hostcircuit.h>
#include <hostelementexplorer.h>

#include <icircuitelement.h>
#include <ielementdesc.h>

#include <QDir>
#include <QListWidget>
#include <QTest>

// The library folder is watched while the program runs: a file added
// appears in the explorer, one replaced is read again, one removed
// disappears; a damaged file is listed with a warning and says why.
class tst_HostLibraryWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void addedReplacedRemoved();
    void presentAtStartIsWatched();
    void damagedFileSaysWhy_data();
    void damagedFileSaysWhy();
    void describesTheType_data();
    void describesTheType();

private:
    QListWidgetItem *item(const QString &typeName) const;
    // The folder that PluginHost scans and watches; every file these tests create goes here.
    QString library() const { return PluginHost::libraryDirectory(); }

    // Set once in initTestCase and shared by every test; it stays null if start-up fails.
    HostElementExplorer *explorer = nullptr;
};

void tst_HostLibraryWatch::initTestCase()
{
    // Empties the folder so that files from an earlier run add no entries; item() treats a
    // duplicate name as missing.
    PluginHost::cleanLibrary();
    // Copied before the host starts, so this entry comes from the start-up scan, which
    // presentAtStartIsWatched relies on.
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"),
                        QDir(library()).filePath(QStringLiteral("present.subckt"))));
    QString error;
    // On failure, start() fills error, and QVERIFY2 prints it.
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    // The explorer has no service of its own here; it is reached through the circuit editor
    // component, looked up by name.
    auto *editor = qobject_cast<CCircuitEditorComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")));
    QVERIFY(editor);
    explorer = editor->elementExplorer();
    QVERIFY(explorer);
}

void tst_HostLibraryWatch::cleanupTestCase()
{
    // Removes any element a failed test left placed before the host is stopped.
    hostModel()->circuit()->clear();
    PluginHost::stop();
}

QListWidgetItem *tst_HostLibraryWatch::item(const QString &typeName) const
{
    // Matches the visible text exactly. It returns null when the name is absent and also when more
    // than one entry has it, so a duplicate fails the QTRY checks as if it were missing.
    const QList<QListWidgetItem *> found = explorer->listWidget()->findItems(typeName, Qt::MatchExactly);
    return found.size() == 1 ? found.first() : nullptr;
}

void tst_HostLibraryWatch::addedReplacedRemoved()
{
    const QString path = QDir(library()).filePath(QStringLiteral("watched.subckt"));
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"), path));
    // QTRY_VERIFY keeps processing events until the watch has listed the new file or the time
    // limit runs out.
    QTRY_VERIFY(item(QStringLiteral("watched.subckt")));
    const QString before = item(QStringLiteral("watched.subckt"))->toolTip();
    QVERIFY2(before.contains(QStringLiteral("in (e)")) && before.contains(QStringLiteral("out (e)")), qPrintable(before));

    // Replaced by another sub-circuit: the entry is read again.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/voltage_divider.subckt"), path));
    // Requiring a tooltip different from the earlier one keeps the stale entry, which also shows
    // "Terminals", from passing.
    QTRY_VERIFY(item(QStringLiteral("watched.subckt"))
                && item(QStringLiteral("watched.subckt"))->toolTip().contains(QStringLiteral("Terminals"))
                && item(QStringLiteral("watched.subckt"))->toolTip() != before);
    // Placed from the replaced content, so it can be checked after the file is gone.
    ICircuitElement *placed = hostModel()->circuit()->placeElement(QStringLiteral("watched.subckt"));
    QVERIFY(placed);

    // Removed: gone from the explorer; the element placed from it stays whole.
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY(!item(QStringLiteral("watched.subckt")));
    // The element keeps its description and type name after its library entry has disappeared.
    QCOMPARE(placed->elementDesc()->elementTypeName(), QStringLiteral("watched.subckt"));
    hostModel()->circuit()->removeElement(placed);
}

// Entries found at start-up are watched as well as those added later.
void tst_HostLibraryWatch::presentAtStartIsWatched()
{
    const QString name = QStringLiteral("present.subckt");
    QVERIFY(item(name));
    const QString before = item(name)->toolTip();
    QVERIFY2(before.contains(QStringLiteral("in (e)")), qPrintable(before));

    // The file is rewritten in place with Truncate instead of being removed and copied, so the
    // watched path never disappears while its content changes.
    QFile source(QStringLiteral(SUBCKT_EXAMPLES_DIR "/voltage_divider.subckt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QFile file(QDir(library()).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(source.readAll()) > 0);
    file.close();
    QTRY_VERIFY(item(name) && item(name)->toolTip().contains(QStringLiteral("Terminals"))
                && item(name)->toolTip() != before);
    // Removes present.subckt, so no later test can count on that entry.
    QVERIFY(QFile::remove(file.fileName()));
    QTRY_VERIFY(!item(name));
}

void tst_HostLibraryWatch::damagedFileSaysWhy_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("unclosed") << QByteArray("<SubCircuit><Nodes>\n<unclosed>") << "line 2";
    // 1.4 MB that held the DOM parser for minutes; a stall here runs into
    // the test's time limit.
    QTest::newRow("200,000 nested elements")
        << QByteArray("<SubCircuit>\n" + QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000) + "</SubCircuit>")
        << "nested deeper than 256 elements (line 2)";
}

void tst_HostLibraryWatch::damagedFileSaysWhy()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    // Both rows use the same name; each row deletes the file at its end, so the next row's entry
    // is a new one.
    const QString path = QDir(library()).filePath(QStringLiteral("broken.subckt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QTRY_VERIFY(item(QStringLiteral("broken.subckt")));
    QListWidgetItem *broken = item(QStringLiteral("broken.subckt"));
    QVERIFY2(broken->toolTip().contains(QStringLiteral("damaged")) && broken->toolTip().contains(why),
             qPrintable(broken->toolTip()));
    // A damaged entry carries an icon beside its warning text.
    QVERIFY(!broken->icon().isNull());
    // A damaged entry cannot be dragged, so it cannot be dropped into a circuit.
    QVERIFY(!(broken->flags() & Qt::ItemIsDragEnabled));
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY(!item(QStringLiteral("broken.subckt")));
}

void tst_HostLibraryWatch::describesTheType_data()
{
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QStringList>("shown");
    // A built-in type that has no library file; its tooltip shows its name, terminals, default
    // parameter and output variables.
    QTest::newRow("primitive") << "resistor" << QStringList{"Resistor", "p (e)", "n (e)", "R = 1k", "Output variables"};
}

void tst_HostLibraryWatch::describesTheType()
{
    QFETCH(QString, typeName);
    QFETCH(QStringList, shown);
    QListWidgetItem *entry = item(typeName);
    QVERIFY(entry);
    // Each fragment is checked on its own, and the full tooltip is printed if one is missing.
    for (const QString &part : std::as_const(shown))
        QVERIFY2(entry->toolTip().contains(part), qPrintable(entry->toolTip()));
}

QTEST_MAIN(tst_HostLibraryWatch)
#include "tst_hostlibrarywatch.moc"
