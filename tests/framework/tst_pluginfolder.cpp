/*
 * Copies four prebuilt test libraries and writes two text files into a temporary folder under
 * names whose alphabetical order differs from the copy order, then has
 * ComponentFactory::loadPlugins load the whole folder. It checks that refusals come back in name
 * order with their paths, that only the good library's FixtureComponent registers, and that
 * starting and stopping components works on it.
 */
#include <abstractcomponent.h>
#include <componentfactory.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Dorn::ComponentFactory;

// Its own executable: the folder's good library must be the first to register
// the fixture component in this process.
class tst_PluginFolder final : public QObject
{
    Q_OBJECT

private slots:
    void loadsEveryLibraryByName();
};

void tst_PluginFolder::loadsEveryLibraryByName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Names chosen so that name order differs from the order listed here.
    const QList<QPair<QString, QString>> copies = {
        {QStringLiteral(NULL_PLUGIN), QStringLiteral("d_null.so")},
        {QStringLiteral(GOOD_PLUGIN), QStringLiteral("b_good.so")},
        {QStringLiteral(WRONGKEY_PLUGIN), QStringLiteral("a_wrongkey.so")},
        {QStringLiteral(NOENTRY_PLUGIN), QStringLiteral("c_noentry.so")},
    };
    for (const auto &copy : copies)
        QVERIFY(QFile::copy(copy.first, dir.filePath(copy.second)));
    for (const QString &name : {QStringLiteral("e_text.so"), QStringLiteral("notes.txt")}) {
        QFile text(dir.filePath(name));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a shared object\n");
    }

    // Listed in name order, which the loop below expects the refusals to follow; notes.txt is
    // absent because it is expected not to be tried at all.
    const QStringList refusedNames = {"a_wrongkey.so", "c_noentry.so", "d_null.so", "e_text.so"};
    for (const QString &name : refusedNames) {
        // Each refusal logs a warning containing the file's path; ignoreMessage expects each one,
        // so a missing or unexpected warning fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(dir.filePath(name))));
    }
    const QStringList refused = ComponentFactory::instance().loadPlugins(dir.path());

    QCOMPARE(refused.size(), refusedNames.size());
    for (int i = 0; i < refused.size(); ++i)
        QVERIFY2(refused.at(i).contains(dir.filePath(refusedNames.at(i))), qPrintable(refused.at(i)));
    QCOMPARE(ComponentFactory::instance().registeredComponentNames(), QStringList{"FixtureComponent"});

    ComponentFactory::instance().startComponents();
    QVERIFY(ComponentFactory::instance().findComponent(QStringLiteral("FixtureComponent")));
    ComponentFactory::instance().stopComponents();
    // After stopComponents the component list is empty again.
    QVERIFY(ComponentFactory::instance().components().isEmpty());
}

QTEST_MAIN(tst_PluginFolder)
#include "tst_pluginfolder.moc"
