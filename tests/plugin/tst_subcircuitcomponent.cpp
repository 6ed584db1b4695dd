/*
 * Tests the sub-circuit component plugin through a host that PluginHost starts in the test
 * process. initTestCase copies one valid entry under several names, adds some decoy files, then
 * starts the host. Every later slot checks one side of the single CSubCircuitComponent instance:
 * the plugin entry point, the factory singleton, the library scan, host registration,
 * dependencies, object lookup, the colour property, meta-object shape, qt_metacast routing, about
 * data, directory recreation and finalize. The slots run in declaration order and share that one
 * component and library. restart stops the host and destroys the component, so it comes last.
 */
#include "pluginhost.h"

#include "csubcircuitcomponent_plugin.h"
#include "csubcircuitdesc.h"

#include "icircuitelementfactorycollection.h"
#include "icircuitelementsymbolloadercollection.h"
#include "ielementdescdict.h"

#include <QFile>
#include <QLibrary>
#include <QMetaMethod>
#include <QtTest>

using PluginHost::circuit;
using PluginHost::libraryDirectory;
using PluginHost::service;

class tst_SubCircuitComponent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pluginEntry();
    void oneComponent();
    void libraryScan();
    void registeredWithHost();
    void dependencies();
    void fetchObject_data();
    void fetchObject();
    void colourProperty_data();
    void colourProperty();
    void metaObject();
    void metacast_data();
    void metacast();
    void aboutData();
    void libraryDirectoryRecreated();
    void finalizeClearsCircuit();
    void restart();

private:
    CSubCircuitComponent *component() const { return CSubCircuitComponent::instance(); }
};

void tst_SubCircuitComponent::initTestCase()
{
    // The library is emptied first so files from an earlier run cannot join the scan. The copies
    // are made before start(), and libraryScan relies on that to find them listed.
    PluginHost::cleanLibrary();
    const QString valid = QFINDTESTDATA("data/valid.subckt");
    QVERIFY(QFile::copy(valid, libraryDirectory() + QStringLiteral("/minimal.subckt")));
    QVERIFY(QFile::copy(valid, libraryDirectory() + QStringLiteral("/Amp.subckt")));
    // This name differs from a library entry only in the case of its extension; libraryScan
    // expects it to be left out.
    QVERIFY(QFile::copy(valid, libraryDirectory() + QStringLiteral("/Loud.SUBCKT")));
    // None of these is a library entry.
    QVERIFY(QFile::copy(valid, libraryDirectory() + QStringLiteral("/notes.txt")));
    // Neither a name that goes on past ".subckt" nor a directory named like an entry is expected
    // in the scan.
    QVERIFY(QFile::copy(valid, libraryDirectory() + QStringLiteral("/old.subckt.bak")));
    QVERIFY(QDir().mkpath(libraryDirectory() + QStringLiteral("/folder.subckt")));
    QVERIFY(PluginHost::start());
}

void tst_SubCircuitComponent::pluginEntry()
{
    // The plugin is loaded from the path built in as SUBCIRCUIT_PLUGIN. resolve() gives null when
    // the symbol is absent, so entry is verified before it is called.
    QLibrary library(QStringLiteral(SUBCIRCUIT_PLUGIN));
    auto entry = reinterpret_cast<GetComponentPluginFunction>(library.resolve("GetComponentPlugin"));
    QVERIFY(entry);
    Dorn::IComponentPlugin *plugin = entry();
    QVERIFY(plugin);
    QCOMPARE(plugin->componentName(), QStringLiteral("CSubCircuitComponent"));
    QCOMPARE(plugin->componentMeta(), &CSubCircuitComponent::staticMetaObject);
    // The key is checked as a literal and against the framework's expected key, so a plugin and
    // framework built apart show up as a mismatch.
    QCOMPARE(plugin->buildKey(), QStringLiteral("Kq#4wZ9r"));
    QCOMPARE(plugin->buildKey().size(), 8);
    QCOMPARE(plugin->buildKey(), Dorn::ComponentFactory::expectedBuildKey());
    QCOMPARE(Dorn::ComponentFactory::instance().componentMeta(plugin->componentName()),
             &CSubCircuitComponent::staticMetaObject);
    // Copyable, as the framework may keep it by value.
    CSubCircuitComponent_Plugin copy(*static_cast<CSubCircuitComponent_Plugin *>(plugin));
    QCOMPARE(copy.componentName(), plugin->componentName());
    // The test deletes the object entry() returned; the copy made above lives on the stack and is
    // destroyed separately.
    delete plugin;
}

void tst_SubCircuitComponent::oneComponent()
{
    Dorn::ComponentFactory &factory = Dorn::ComponentFactory::instance();
    Dorn::AbstractComponent *created = factory.createComponent(QStringLiteral("CSubCircuitComponent"));
    QVERIFY(created);
    // A second request by the same name must give back the same object: one component per name,
    // which is also what instance() returns.
    QCOMPARE(factory.createComponent(QStringLiteral("CSubCircuitComponent")), created);
    QCOMPARE(static_cast<Dorn::AbstractComponent *>(CSubCircuitComponent::instance()), created);
    QCOMPARE(CSubCircuitComponent::instance(), CSubCircuitComponent::instance());
    QCOMPARE(factory.findComponent(QStringLiteral("CSubCircuitComponent")), created);
}

void tst_SubCircuitComponent::libraryScan()
{
    // Services are looked up by interface id string; a null answer means the host does not provide
    // one.
    auto *dict = service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    QVERIFY(dict);
    QStringList libraryTypes;
    for (const QString &type : dict->elementTypeNames()) {
        // The dictionary also holds other element types; dynamic_cast keeps only the sub-circuit
        // descriptions and gives null for the rest.
        if (dynamic_cast<CSubCircuitDesc *>(dict->elementDesc(type)))
            libraryTypes.append(type);
    }
    // In the scan's order: by name, case-insensitive. Loud.SUBCKT is no
    // entry: the extension is ".subckt" in that case everywhere an entry is
    // listed, opened or edited.
    QCOMPARE(libraryTypes, QStringList({QStringLiteral("Amp.subckt"), QStringLiteral("minimal.subckt")}));
    // QCOMPARE returns from the slot on failure, so desc is only dereferenced once minimal.subckt
    // was listed above.
    auto *desc = dynamic_cast<CSubCircuitDesc *>(dict->elementDesc(QStringLiteral("minimal.subckt")));
    QCOMPARE(desc->subCircuitFilePath(), libraryDirectory() + QStringLiteral("/minimal.subckt"));
    // The copied data file holds two nodes, the same count the "valid" row of the description
    // tests expects.
    QCOMPARE(desc->nodeNames().size(), 2);
}

void tst_SubCircuitComponent::registeredWithHost()
{
    auto *factories =
        service<ICircuitElementFactoryCollection>("com.tarnwick.ICircuitElementFactoryCollection/1.0");
    auto *loaders =
        service<ICircuitElementSymbolLoaderCollection>("com.tarnwick.ICircuitElementSymbolLoaderCollection/1.0");
    QVERIFY(factories && loaders);
    // The component is itself both factory and symbol loader for the "subckt" key. static_cast
    // moves the pointer to each base subobject so it matches what the collections hold.
    QCOMPARE(factories->factory(QStringLiteral("subckt")), static_cast<ICircuitElementFactory *>(component()));
    QCOMPARE(loaders->symbolLoader(QStringLiteral("subckt")),
             static_cast<ICircuitElementSymbolLoader *>(component()));
}

void tst_SubCircuitComponent::dependencies()
{
    Dorn::ComponentFactory &factory = Dorn::ComponentFactory::instance();
    const QList<Dorn::AbstractComponent *> dependencies = component()->dependencies();
    // findComponent gives null for a component that is not loaded, so each check fails unless that
    // component is both present and listed.
    QVERIFY(dependencies.contains(factory.findComponent(QStringLiteral("CCircuitSolverComponent"))));
    QVERIFY(dependencies.contains(factory.findComponent(QStringLiteral("CCircuitEditorComponent"))));
    Dorn::AbstractComponent *owner = nullptr;
    // findHostObject reports, through owner, the component that provides the factory collection;
    // that provider must be a dependency too.
    QVERIFY(CSubCircuitComponent::findHostObject("com.tarnwick.ICircuitElementFactoryCollection/1.0", nullptr,
                                                 &owner));
    QVERIFY(dependencies.contains(owner));
}

void tst_SubCircuitComponent::fetchObject_data()
{
    QTest::addColumn<QString>("completeName");
    QTest::addColumn<bool>("found");
    // The rows expect a match when the last dot-separated part is exactly "controller": empty
    // parts before it are accepted, while another case, a trailing dot or the bare component name
    // find nothing.
    QTest::newRow("component.controller") << "CSubCircuitComponent.controller" << true;
    QTest::newRow("controller") << "controller" << true;
    QTest::newRow("deeper path") << "a..b.controller" << true;
    QTest::newRow("other case") << "CSubCircuitComponent.Controller" << false;
    QTest::newRow("trailing dot") << "controller." << false;
    QTest::newRow("component name") << "CSubCircuitComponent" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_SubCircuitComponent::fetchObject()
{
    QFETCH(QString, completeName);
    QFETCH(bool, found);
    QCOMPARE(component()->fetchObject(completeName), found ? static_cast<QObject *>(component()) : nullptr);
    // No name in any row yields a widget.
    QVERIFY(!component()->fetchWidget(completeName));
}

void tst_SubCircuitComponent::colourProperty_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("red") << "red" << "#ff0000";
    // Mixed-case hex reads back as lower-case "#rrggbb".
    QTest::newRow("hex") << "#12ab9C" << "#12ab9c";
    QTest::newRow("cyan") << "cyan" << "#00ffff";
}

void tst_SubCircuitComponent::colourProperty()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    QCOMPARE(component()->property("SubCircuitItemColorName").toString(), QStringLiteral("#00ffff"));
    QVERIFY(component()->setProperty("SubCircuitItemColorName", written));
    QCOMPARE(component()->property("SubCircuitItemColorName").toString(), read);
    // The typed colour accessor must agree with the string property.
    QCOMPARE(component()->subCircuitItemColor(), QColor::fromString(read));
    component()->setProperty("SubCircuitItemColorName", QStringLiteral("cyan"));
}

void tst_SubCircuitComponent::metaObject()
{
    const QMetaObject &meta = CSubCircuitComponent::staticMetaObject;
    QStringList slotSignatures;
    // Starting at methodOffset skips the inherited QObject methods, so only the class's own are
    // checked: no signals, and every slot protected.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        QVERIFY(method.methodType() != QMetaMethod::Signal);
        if (method.methodType() == QMetaMethod::Slot) {
            QCOMPARE(method.access(), QMetaMethod::Protected);
            slotSignatures.append(QString::fromLatin1(method.methodSignature()));
        }
    }
    // The slots are listed in the order the meta-object holds them, so reordering their
    // declarations changes this list.
    QCOMPARE(slotSignatures, QStringList({QStringLiteral("slotElementRightClicked(QString,QMenu*)"),
                                          QStringLiteral("slotEditSubCircuit()"),
                                          QStringLiteral("slotSubCircuitFileChanged(QString)"),
                                          QStringLiteral("slotSubCircuitDirectoryChanged()"),
                                          QStringLiteral("slotOpenSubCircuit()"),
                                          QStringLiteral("slotRemoveSubCircuit()"),
                                          QStringLiteral("saveAsSubCircuit()"),
                                          QStringLiteral("loadSubCircuit()")}));
    // The class adds exactly one property of its own, a fully exposed QString.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 1);
    const QMetaProperty property = meta.property(meta.propertyOffset());
    QCOMPARE(property.name(), "SubCircuitItemColorName");
    QCOMPARE(property.metaType(), QMetaType::fromType<QString>());
    QVERIFY(property.isReadable() && property.isWritable() && property.isStored() && property.isDesignable()
            && property.isScriptable());
}

void tst_SubCircuitComponent::metacast_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("part");
    // "part" names the subobject qt_metacast should return. The interface id of
    // ICircuitElementSymbol gives the loader, while the bare class name ICircuitElementSymbol
    // gives nothing.
    QTest::newRow("class") << QByteArray("CSubCircuitComponent") << "component";
    QTest::newRow("framework class") << QByteArray("Dorn::AbstractComponent") << "component";
    QTest::newRow("IAboutData") << QByteArray("IAboutData") << "about";
    QTest::newRow("IAboutData id") << QByteArray("com.tarnwick.IAboutData/1.0") << "about";
    QTest::newRow("ICircuitElementFactory") << QByteArray("ICircuitElementFactory") << "factory";
    QTest::newRow("ICircuitElementFactory id") << QByteArray("com.tarnwick.ICircuitElementFactory/1.0") << "factory";
    QTest::newRow("ICircuitElementSymbolLoader") << QByteArray("ICircuitElementSymbolLoader") << "loader";
    QTest::newRow("symbol id gives the loader") << QByteArray("com.tarnwick.ICircuitElementSymbol/1.0") << "loader";
    QTest::newRow("ICircuitElementSymbol") << QByteArray("ICircuitElementSymbol") << "none";
    QTest::newRow("ICircuit id") << QByteArray("com.tarnwick.ICircuit/1.0") << "none";
}

void tst_SubCircuitComponent::metacast()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, part);
    CSubCircuitComponent *c = component();
    // expected stays null for the "none" rows.
    void *expected = nullptr;
    if (part == QLatin1String("component"))
        expected = c;
    else if (part == QLatin1String("about"))
        expected = static_cast<IAboutData *>(c);
    else if (part == QLatin1String("factory"))
        expected = static_cast<ICircuitElementFactory *>(c);
    else if (part == QLatin1String("loader"))
        expected = static_cast<ICircuitElementSymbolLoader *>(c);
    // Comparing void pointers makes each static_cast's multiple-inheritance adjustment count: the
    // answer must be that exact base's address.
    QCOMPARE(c->qt_metacast(name.constData()), expected);
    // Reached through IAboutData's IContainer base, containerObject must lead back to the
    // component itself.
    QCOMPARE(static_cast<IContainer *>(static_cast<IAboutData *>(c))->containerObject(), c);
}

void tst_SubCircuitComponent::aboutData()
{
    const IAboutData *about = component();
    QCOMPARE(about->productName(), QStringLiteral("Element Explorer"));
    QCOMPARE(about->organization(), QStringLiteral("Tarnwick Labs"));
    QVERIFY(about->logo().isNull());
    QCOMPARE(about->version(), QStringLiteral("2.0"));
    QCOMPARE(about->shortDescription(), QStringLiteral("Helps in creating, saving and instantiating sub-circuits"));
    QCOMPARE(about->homepage(), QStringLiteral("https://tarnwick.example.org/subckt"));
    // The contact address is expected to equal the homepage.
    QCOMPARE(about->contactUrl(), about->homepage());
    QCOMPARE(about->license(), QStringLiteral("GPL-3.0-or-later"));
    QVERIFY(about->legalNotice().isEmpty());
    const QList<AboutPerson> team = about->teamMembers();
    QCOMPARE(team.size(), 3);
    // Two calls give equal lists, and every member must have a name, an address and a task filled
    // in.
    QCOMPARE(about->teamMembers(), team);
    for (const AboutPerson &person : team)
        QVERIFY(!person.name.isEmpty() && !person.emailAddress.isEmpty() && !person.task.isEmpty());
    QVERIFY(about->contributors().isEmpty());
}

void tst_SubCircuitComponent::libraryDirectoryRecreated()
{
    // The library directory lies beside the executable; after it is removed, a call to
    // subCircuitsDirectory() must create it again.
    const QString expected = QCoreApplication::applicationDirPath() + QStringLiteral("/SubCircuits");
    QCOMPARE(CSubCircuitComponent::subCircuitsDirectory(), expected);
    QVERIFY(QDir(expected).removeRecursively());
    QCOMPARE(CSubCircuitComponent::subCircuitsDirectory(), expected);
    QVERIFY(QDir(expected).exists());
}

void tst_SubCircuitComponent::finalizeClearsCircuit()
{
    // Two elements are placed in the shared host circuit; finalizeComponent must leave it with no
    // elements and no nodes.
    HostCircuit *c = circuit();
    QVERIFY(c->placeElement(QStringLiteral("resistor")));
    QVERIFY(c->placeElement(QStringLiteral("capacitor")));
    QCOMPARE(c->elementCount(), 2);
    component()->finalizeComponent();
    QCOMPARE(c->elementCount(), 0);
    QCOMPARE(c->nodeCount(), 0);
}

// Stop then start in one process gives a fresh, working component.
void tst_SubCircuitComponent::restart()
{
    // QPointer becomes null when its QObject is destroyed, so !first proves stop() deleted the old
    // component.
    const QPointer<CSubCircuitComponent> first = component();
    PluginHost::stop();
    QVERIFY(!first);
    // One entry is put back before start() so the fresh component's scan lists minimal.subckt.
    PluginHost::cleanLibrary();
    QVERIFY(QFile::copy(QFINDTESTDATA("data/valid.subckt"), libraryDirectory() + QStringLiteral("/minimal.subckt")));
    QVERIFY(PluginHost::start());
    QVERIFY(component());
    auto *dict = service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    QVERIFY(dynamic_cast<CSubCircuitDesc *>(dict->elementDesc(QStringLiteral("minimal.subckt"))));
    // Placing an element by the entry's type name shows the new component's factory works.
    QVERIFY(circuit()->placeElement(QStringLiteral("minimal.subckt")));
    QCOMPARE(circuit()->elementCount(), 1);
}

QTEST_MAIN(tst_SubCircuitComponent)
#include "tst_subcircuitcomponent.moc"
