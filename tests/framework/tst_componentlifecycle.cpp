/*
 * Tests the component factory's lifecycle using three recording components registered through
 * template plugins. Each component appends its construction, announcement, initialisation,
 * finalisation and destruction to s_log, so whole call sequences can be compared. Host declares a
 * dependency on Leaf while being announced, and that dependency drives the order checks. init
 * clears the log, and cleanup stops the factory and requires it to be empty, so every test starts
 * the factory itself. Other tests cover single creation per name, the ObjectIterator walk, lookup
 * by name and tracking of the host widget.
 */
#include <abstractcomponent.h>
#include <componentfactory.h>
#include <icomponentplugin.h>
#include <objectiterator.h>

#include <QPointer>
#include <QWidget>
#include <QtTest>

using Dorn::AbstractComponent;
using Dorn::ComponentFactory;

namespace {

// Shared by every recording component; init clears it before each test.
QStringList s_log;
// Counts the plugin objects alive; lifecycleOrder expects starting to leave it unchanged and
// stopping to bring it to 0.
int s_livePlugins = 0;

// Records each framework call, with how many components existed at the time.
class RecordingComponent : public AbstractComponent
{
public:
    explicit RecordingComponent(const QString &name)
        : m_name(name)
    {
        s_log << QStringLiteral("create %1").arg(name);
    }
    ~RecordingComponent() override { s_log << QStringLiteral("destroy %1").arg(m_name); }

    void creationAnnounced() override
    {
        // A count of 3 here shows that all components are created before any is announced.
        s_log << QStringLiteral("announce %1 of %2").arg(m_name).arg(ComponentFactory::instance().components().size());
        // Declared while announced, as real components do once they can find each other.
        if (m_name == QLatin1String("Host"))
            addDependency(ComponentFactory::instance().findComponent(QStringLiteral("Leaf")), this);
    }
    void initializeComponent() override { s_log << QStringLiteral("initialize %1").arg(m_name); }
    void finalizeComponent() override { s_log << QStringLiteral("finalize %1").arg(m_name); }

    using AbstractComponent::exposeObject;
    using AbstractComponent::withdrawObject;

private:
    QString m_name;
};

// One factory function per name; Name must be a char array with static storage, such as hostName
// and the arrays beside it.
template<const char *Name>
AbstractComponent *create()
{
    return new RecordingComponent(QString::fromLatin1(Name));
}

template<const char *Name>
class RecordingPlugin final : public Dorn::IComponentPlugin
{
public:
    RecordingPlugin() { ++s_livePlugins; }
    ~RecordingPlugin() override { --s_livePlugins; }
    QString componentName() const override { return QString::fromLatin1(Name); }
    // Registers this plugin's name with create<Name> as the function the factory calls to build
    // the component.
    void registerComponent() override { registerComponentInfo(componentName(), &create<Name>, componentMeta()); }
    const QMetaObject *componentMeta() const override { return &AbstractComponent::staticMetaObject; }
    QString buildKey() const override { return ComponentFactory::expectedBuildKey(); }
};

const char hostName[] = "Host";
const char middleName[] = "Middle";
const char leafName[] = "Leaf";

// The static_cast holds because every registered plugin builds a RecordingComponent; the result is
// null when the component has not been created.
RecordingComponent *component(const char *name)
{
    return static_cast<RecordingComponent *>(ComponentFactory::instance().findComponent(QString::fromLatin1(name)));
}

} // namespace

class tst_ComponentLifecycle final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lifecycleOrder();
    void createsOnce();
    void objectIteratorOrder();
    void fetchByName_data();
    void fetchByName();
    void headlessHasNoWindows();
};

void tst_ComponentLifecycle::initTestCase()
{
    // Built-in plugins, in the order the application would add them.
    ComponentFactory &factory = ComponentFactory::instance();
    // The order of addPlugin calls sets both the registered-name order and the creation order.
    factory.addPlugin(new RecordingPlugin<hostName>);
    factory.addPlugin(new RecordingPlugin<middleName>);
    factory.addPlugin(new RecordingPlugin<leafName>);
    QCOMPARE(factory.registeredComponentNames(), (QStringList{"Host", "Middle", "Leaf"}));
}

void tst_ComponentLifecycle::init()
{
    s_log.clear();
}

void tst_ComponentLifecycle::cleanup()
{
    ComponentFactory::instance().stopComponents();
    // Requires an empty factory after stopping, so the next test begins from an unstarted factory.
    QVERIFY(ComponentFactory::instance().components().isEmpty());
}

void tst_ComponentLifecycle::lifecycleOrder()
{
    ComponentFactory &factory = ComponentFactory::instance();
    const int pluginsBefore = s_livePlugins;
    factory.startComponents();
    QVERIFY(factory.isStarted());
    QCOMPARE(component(hostName)->dependencies(), QList<AbstractComponent *>{component(leafName)});
    QCOMPARE(component(leafName)->dependentComponents(), QList<AbstractComponent *>{component(hostName)});
    QCOMPARE(s_livePlugins, pluginsBefore);

    factory.stopComponents();
    QVERIFY(!factory.isStarted());
    // Creation, announcement and Middle's initialisation follow registration order; finalisation
    // is the reverse of initialisation, and destruction is the reverse of creation.
    const QStringList expected = {
        "create Host",      "create Middle",      "create Leaf",
        "announce Host of 3", "announce Middle of 3", "announce Leaf of 3",
        // Host depends on Leaf, so Leaf comes up before it and goes down after it.
        "initialize Leaf",  "initialize Host",    "initialize Middle",
        "finalize Middle",  "finalize Host",      "finalize Leaf",
        "destroy Leaf",     "destroy Middle",     "destroy Host",
    };
    QCOMPARE(s_log, expected);
    // Stopping deletes every plugin object, yet later tests can still start the factory from the
    // registered component info.
    QCOMPARE(s_livePlugins, 0);
}

void tst_ComponentLifecycle::createsOnce()
{
    ComponentFactory &factory = ComponentFactory::instance();
    QVERIFY(!factory.findComponent(QStringLiteral("Middle")));
    AbstractComponent *early = factory.createComponent(QStringLiteral("Middle"));
    QVERIFY(early);
    QCOMPARE(early->objectName(), QStringLiteral("Middle"));
    QCOMPARE(early->componentName(), QStringLiteral("Middle"));
    // A second create returns the existing component; an unknown name gives null and creates
    // nothing.
    QCOMPARE(factory.createComponent(QStringLiteral("Middle")), early);
    QCOMPARE(factory.findComponent(QStringLiteral("Middle")), early);
    QCOMPARE(factory.createComponent(QStringLiteral("NoSuchComponent")), nullptr);
    QCOMPARE(factory.findComponent(QStringLiteral("NoSuchComponent")), nullptr);

    factory.startComponents();
    QCOMPARE(factory.findComponent(QStringLiteral("Middle")), early);
    QCOMPARE(s_log.count(QStringLiteral("create Middle")), 1);
    // The component created early is listed first, then the ones created at start in registration
    // order.
    QCOMPARE(factory.components(), (QList<AbstractComponent *>{early, component(hostName), component(leafName)}));
}

void tst_ComponentLifecycle::objectIteratorOrder()
{
    ComponentFactory::instance().startComponents();
    // The stack objects outlive the walk; doomed is on the heap so it can be deleted partway
    // through.
    QObject alpha, beta, gamma, withdrawn;
    auto *doomed = new QObject;
    component(hostName)->exposeObject(QStringLiteral("alpha"), &alpha);
    component(hostName)->exposeObject(QStringLiteral("doomed"), doomed);
    component(hostName)->exposeObject(QStringLiteral("beta"), &beta);
    component(leafName)->exposeObject(QStringLiteral("withdrawn"), &withdrawn);
    component(leafName)->exposeObject(QStringLiteral("gamma"), &gamma);
    // A withdrawn object is no longer visited.
    component(leafName)->withdrawObject(&withdrawn);

    Dorn::ObjectIterator it;
    QCOMPARE(it.firstObject(), &alpha);
    delete doomed; // between steps of a walk: the iterator must pass over it
    // Names are "Component.local"; Host's objects come in exposure order, then Leaf's, and the
    // deleted doomed object is skipped.
    QStringList walked{it.currentObjectName()};
    QList<AbstractComponent *> owners{it.currentObjectComponent()};
    while (it.nextObject()) {
        walked << it.currentObjectName();
        owners << it.currentObjectComponent();
    }
    QCOMPARE(walked, (QStringList{"Host.alpha", "Host.beta", "Leaf.gamma"}));
    QCOMPARE(owners, (QList<AbstractComponent *>{component(hostName), component(hostName), component(leafName)}));
    // Past the end the iterator reports an empty name and a null component, and nextObject keeps
    // returning null.
    QCOMPARE(it.currentObjectName(), QString());
    QCOMPARE(it.currentObjectComponent(), nullptr);
    QCOMPARE(it.nextObject(), nullptr);

    // A fresh walk starts over.
    QCOMPARE(it.firstObject(), &alpha);
}

// A name may be complete ("Host.x") or local; only the first dot separates the component, so
// "Host.a.b" finds "a.b", while another component's prefix finds nothing.
void tst_ComponentLifecycle::fetchByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("isWidget");

    QTest::newRow("complete name of an object") << "Host.model" << "model" << false;
    QTest::newRow("local name of an object") << "model" << "model" << false;
    QTest::newRow("complete name of a widget") << "Host.panel" << "panel" << true;
    QTest::newRow("local name of a widget") << "panel" << "panel" << true;
    QTest::newRow("local name holding a dot") << "Host.a.b" << "a.b" << false;
    QTest::newRow("another component's name") << "Leaf.model" << "" << false;
    QTest::newRow("unknown name") << "Host.nothing" << "" << false;
    QTest::newRow("empty name") << "" << "" << false;
}

void tst_ComponentLifecycle::fetchByName()
{
    QFETCH(QString, name);
    QFETCH(QString, object);
    QFETCH(bool, isWidget);

    ComponentFactory::instance().startComponents();
    RecordingComponent *host = component(hostName);
    QObject model;
    QObject dotted;
    QWidget panel;
    host->exposeObject(QStringLiteral("model"), &model);
    host->exposeObject(QStringLiteral("a.b"), &dotted);
    host->exposeObject(QStringLiteral("panel"), &panel);
    const QHash<QString, QObject *> objects = {{"model", &model}, {"a.b", &dotted}, {"panel", &panel}};

    QCOMPARE(host->fetchObject(name), objects.value(object));
    // fetchWidget returns only the QWidget; createObject and createWidget return null for every
    // row.
    QCOMPARE(host->fetchWidget(name), isWidget ? &panel : nullptr);
    QCOMPARE(host->createObject(name), nullptr);
    QCOMPARE(host->createWidget(name), nullptr);
}

void tst_ComponentLifecycle::headlessHasNoWindows()
{
    // With no window set up, both getters return null.
    QCOMPARE(AbstractComponent::mainWindow(), nullptr);
    QCOMPARE(AbstractComponent::componentHostWidget(), nullptr);
    {
        QWidget host;
        // When the scope ends, host is destroyed and the getter returns null, so the stored
        // pointer follows the widget's destruction.
        AbstractComponent::setComponentHostWidget(&host);
        QCOMPARE(AbstractComponent::componentHostWidget(), &host);
    }
    // A window that closed for good must not be handed out as a dialog parent.
    QCOMPARE(AbstractComponent::componentHostWidget(), nullptr);
}

QTEST_MAIN(tst_ComponentLifecycle)
#include "tst_componentlifecycle.moc"
