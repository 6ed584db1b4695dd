#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// subckt-host --list-types, with a plugin folder that may hold a library the
// framework refuses.
class tst_HostApp : public QObject
{
    Q_OBJECT

private slots:
    void listTypes_data();
    void listTypes();
};

void tst_HostApp::listTypes_data()
{
    QTest::addColumn<bool>("withJunkLibrary");
    QTest::newRow("empty plugin folder") << false;
    QTest::newRow("a refused library is reported and skipped") << true;
}

void tst_HostApp::listTypes()
{
    QFETCH(bool, withJunkLibrary);
    QTemporaryDir plugins;
    const QString junk = plugins.filePath(QStringLiteral("libjunk.so"));
    if (withJunkLibrary) {
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a library");
    }

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(SUBCKT_HOST_APP), {QStringLiteral("--plugins"), plugins.path(), QStringLiteral("--list-types")});
    QVERIFY(app.waitForFinished(60000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    const QStringList lines = QString::fromUtf8(app.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 11);
    QVERIFY(lines.contains(QStringLiteral("resistor 0 p:e n:e")));
    QVERIFY(lines.contains(QStringLiteral("and_gate 3 a:d b:d y:d vdd:p")));
    QVERIFY(lines.contains(QStringLiteral("assign_power 6 vdd:p gnd:g")));
    const QString errors = QString::fromUtf8(app.readAllStandardError());
    QCOMPARE(errors.contains(QStringLiteral("subckt-host: ")) && errors.contains(junk), withJunkLibrary);
}

QTEST_MAIN(tst_HostApp)
#include "tst_hostapp.moc"
