// The same sub-circuits written by two runs of the program are the same
// bytes: nothing in a written file depends on the process (attribute order
// once followed Qt's per-process hash seed).
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_StableFiles : public QObject
{
    Q_OBJECT

private slots:
    void twoRunsSameBytes();
};

void tst_StableFiles::twoRunsSameBytes()
{
    QTemporaryDir first;
    QTemporaryDir second;
    for (const QTemporaryDir *dir : {&first, &second}) {
        QProcess generator;
        generator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each run picks its own hash seed, as every process does.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_HASH_SEED"));
        generator.setProcessEnvironment(environment);
        generator.start(QStringLiteral(SUBCKT_EXAMPLES), {dir->path()});
        QVERIFY(generator.waitForFinished(120000));
        QCOMPARE(generator.exitCode(), 0);
    }
    const QStringList files = QDir(first.path()).entryList({QStringLiteral("*.subckt")}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    for (const QString &name : files) {
        QFile a(first.filePath(name));
        QFile b(second.filePath(name));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY2(a.readAll() == b.readAll(), qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(tst_StableFiles)
#include "tst_stablefiles.moc"
