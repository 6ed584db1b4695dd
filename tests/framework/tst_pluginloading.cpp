/*
 * Exercises ComponentFactory::loadPlugin on libraries built to fail in different ways and on a
 * good one, checking the returned flag, the message, the logged warning and whether the dynamic
 * loader still holds the library. The slots share the factory singleton and run in declaration
 * order: loadPlugin's good row registers FixtureComponent, which acceptedPluginComponentLives then
 * starts and stops, and loadingTwiceRegistersOnce loads the same library again.
 */
#include <abstractcomponent.h>
#include <componentfactory.h>
#include <objectiterator.h>

#include <QRegularExpression>
#include <QtTest>

#include <dlfcn.h>

using Dorn::ComponentFactory;

namespace {

// Asks the dynamic loader itself, so the answer does not depend on the
// factory's own bookkeeping.
bool isResident(const QString &path)
{
    // RTLD_NOLOAD returns a handle only if the library is already loaded, without loading it;
    // dlclose drops the extra reference that call took.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

} // namespace

class tst_PluginLoading final : public QObject
{
    Q_OBJECT

private slots:
    void loadPlugin_data();
    void loadPlugin();
    void acceptedPluginComponentLives();
    void loadingTwiceRegistersOnce();
};

void tst_PluginLoading::loadPlugin_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason");

    QTest::newRow("entry missing") << QStringLiteral(NOENTRY_PLUGIN) << false
                                   << QStringLiteral("has no entry \"GetComponentPlugin\"");
    QTest::newRow("entry returns null") << QStringLiteral(NULL_PLUGIN) << false
                                        << QStringLiteral("\"GetComponentPlugin\" returned no plugin");
    // The expected text is matched literally within the warning and the message, so it must follow
    // the factory's wording exactly.
    QTest::newRow("other build key") << QStringLiteral(WRONGKEY_PLUGIN) << false
                                     << QStringLiteral("build key \"Kq#4wZ9s\" is not the expected \"Kq#4wZ9r\"");
    QTest::newRow("text file with library suffix") << QFINDTESTDATA("data/notalibrary.so") << false
                                                   << QStringLiteral("cannot be loaded");
    QTest::newRow("file missing") << QDir::current().absoluteFilePath(QStringLiteral("missing.so")) << false
                                  << QStringLiteral("cannot be loaded");
    QTest::newRow("good") << QStringLiteral(GOOD_PLUGIN) << true << QString();
}

void tst_PluginLoading::loadPlugin()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);
    QVERIFY(!path.isEmpty());
    ComponentFactory &factory = ComponentFactory::instance();
    const QStringList namesBefore = factory.registeredComponentNames();

    if (!accepted) {
        // A refused load logs a warning naming the path and then the reason; the pattern expects
        // both, in that order.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QRegularExpression::escape(path) + QStringLiteral(".*")
                                                + QRegularExpression::escape(reason)));
    }
    // Seeded so that success shows the message being cleared, not merely left empty.
    QString message = QStringLiteral("stale");
    QCOMPARE(factory.loadPlugin(path, &message), accepted);
    // A refused library must not stay resident, and an accepted one must.
    QCOMPARE(isResident(path), accepted);

    if (accepted) {
        QVERIFY(message.isEmpty());
        // Accepting appends exactly one new name at the end of the registered names.
        QCOMPARE(factory.registeredComponentNames(), namesBefore + QStringList{"FixtureComponent"});
        QVERIFY(factory.componentMeta(QStringLiteral("FixtureComponent")));
    } else {
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(factory.registeredComponentNames(), namesBefore);
    }
}

void tst_PluginLoading::acceptedPluginComponentLives()
{
    ComponentFactory &factory = ComponentFactory::instance();
    factory.startComponents();
    Dorn::AbstractComponent *component = factory.findComponent(QStringLiteral("FixtureComponent"));
    QVERIFY(component);
    QCOMPARE(component->objectName(), QStringLiteral("FixtureComponent"));
    QObject *probe = component->fetchObject(QStringLiteral("FixtureComponent.probe"));
    QVERIFY(probe);

    Dorn::ObjectIterator it;
    // With only FixtureComponent started, its probe is the sole object the iterator visits.
    QCOMPARE(it.firstObject(), probe);
    QCOMPARE(it.currentObjectName(), QStringLiteral("FixtureComponent.probe"));
    QCOMPARE(it.currentObjectComponent(), component);
    QCOMPARE(it.nextObject(), nullptr);

    factory.stopComponents();
    QVERIFY(!factory.findComponent(QStringLiteral("FixtureComponent")));
    // Its code may still back objects somewhere: an accepted library stays loaded.
    QVERIFY(isResident(QStringLiteral(GOOD_PLUGIN)));
}

void tst_PluginLoading::loadingTwiceRegistersOnce()
{
    ComponentFactory &factory = ComponentFactory::instance();
    QString message;
    // The good library was already loaded by loadPlugin's good row; a second load still succeeds,
    // clears the message and leaves a single registration.
    QVERIFY(factory.loadPlugin(QStringLiteral(GOOD_PLUGIN), &message));
    QVERIFY(message.isEmpty());
    QCOMPARE(factory.registeredComponentNames().count(QStringLiteral("FixtureComponent")), 1);

    factory.startComponents();
    // One component, not two, is created from the repeated load.
    QCOMPARE(factory.components().size(), 1);
    factory.stopComponents();
}

QTEST_MAIN(tst_PluginLoading)
#include "tst_pluginloading.moc"
