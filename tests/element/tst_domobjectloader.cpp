// A host whose object loader takes only DOM elements, as the interface
// every loader has asks: the plug-in restores an entry's inner elements and
// nets through it as it does through the host's own loader, which also takes
// what was saved as a record.
#include "pluginhost.h"

#include <abstractcomponent.h>
#include <hostcomponentplugin.h>
#include <hostobjectloadsave.h>
#include <objectiterator.h>

#include <icircuitelement.h>
#include <icircuitnode.h>
#include <ieditableproperties.h>
#include <iqobjectloadsave.h>

#include <QFile>
#include <QtTest>

namespace {

// Hands each DOM element to the host's loader, counting them.
class DomOnlyLoadSave final : public QObject, public virtual IQObjectLoadSave
{
    Q_OBJECT
    Q_INTERFACES(IQObjectLoadSave)

public:
    // Returns itself, so the host reaches this loader's interface through the object it is handed.
    QObject *containerObject() override { return this; }
    bool saveObject(QObject *object, QDomDocument doc, QDomElement element) override
    {
        return m_host.saveObject(object, doc, element);
    }
    bool loadObject(QObject *object, QDomDocument doc, QDomElement element) override
    {
        // Counts every element handed over. The count is static, so the test reads it without
        // reaching the component, and it is never reset.
        ++loads;
        return m_host.loadObject(object, doc, element);
    }

    static int loads;

private:
    // Does the actual saving and loading; this class only forwards to it and counts.
    HostObjectLoadSave m_host;
};

int DomOnlyLoadSave::loads = 0;

class DomLoaderComponent final : public Dorn::AbstractComponent
{
    Q_OBJECT

public:
    static Dorn::AbstractComponent *create() { return new DomLoaderComponent; }
    // Exposes the counting loader under the name objectLoadSave. initTestCase then checks that the
    // service found under the IQObjectLoadSave id is this loader.
    DomLoaderComponent() { exposeObject(QStringLiteral("objectLoadSave"), &m_loader); }

private:
    DomOnlyLoadSave m_loader;
};

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    // Yields null when the element's object does not implement the interface; valueOf checks for
    // that.
    return static_cast<IEditableProperties *>(
        element->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
}

QString valueOf(ICircuitElement *element, const QString &group, const QString &name)
{
    IEditableProperties *props = propertiesOf(element);
    for (int i = 0; props && i < props->propertyCount(); ++i) {
        if (props->propertyGroup(i) == group && props->propertyName(i) == name)
            return props->propertyValueString(i);
    }
    // Reached both with no properties and with no match, so a missing property fails the
    // comparison with a readable value rather than a crash.
    return QStringLiteral("(none)");
}

} // namespace

class tst_DomObjectLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void innerElementsRestored_data();
    void innerElementsRestored();

private:
    ICircuit *inner = nullptr;
};

void tst_DomObjectLoader::initTestCase()
{
    PluginHost::cleanLibrary();
    // The example entry with values none of its types has by default.
    QFile example(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QByteArray text = example.readAll();
    // Each swap finds its text in the text as already edited. The lengths differ (1k to 4k7), so
    // positions are looked up again each time.
    for (const auto &[from, to] : {std::pair{QByteArray("Name=\"R\" Value=\"1k\""), QByteArray("Name=\"R\" Value=\"4k7\"")},
                                   std::pair{QByteArray("Name=\"TC1\" Value=\"0\""), QByteArray("Name=\"TC1\" Value=\"0.002\"")},
                                   std::pair{QByteArray("Name=\"C\" Value=\"100n\""), QByteArray("Name=\"C\" Value=\"22n\"")},
                                   std::pair{QByteArray("Name=\"Rotation\" Value=\"0\""), QByteArray("Name=\"Rotation\" Value=\"90\"")}}) {
        const qsizetype at = text.indexOf(from);
        // Stops the test, naming the pattern, if the example no longer holds it; otherwise the
        // rows below would test default values.
        QVERIFY2(at >= 0, from.constData());
        text.replace(at, from.size(), to); // the first only: the resistor's rotation
    }
    // The edited copy goes into the library directory, so placing rc_lowpass.subckt reads these
    // values and not the example's.
    QFile entry(PluginHost::libraryDirectory() + QStringLiteral("/rc_lowpass.subckt"));
    QVERIFY(entry.open(QIODevice::WriteOnly) && entry.write(text) == text.size());
    entry.close();

    // Registered before the host starts, so the component and its loader exist when the host
    // starts.
    Dorn::ComponentFactory::instance().addPlugin(new HostComponentPlugin(
        QStringLiteral("DomLoaderComponent"), &DomLoaderComponent::create, &DomLoaderComponent::staticMetaObject));
    QVERIFY(PluginHost::start({QStringLiteral("IQObjectLoadSave")}));
    QVERIFY(qobject_cast<DomOnlyLoadSave *>(Dorn::findObject("com.tarnwick.IQObjectLoadSave/1.0")));

    // Placing the entry restores its inner elements and nets, and each one passes through
    // DomOnlyLoadSave::loadObject.
    ICircuitElement *placed = PluginHost::circuit()->placeElement(QStringLiteral("rc_lowpass.subckt"));
    QVERIFY(placed);
    // Kept for every data row, so every row checks the same single placement.
    inner = static_cast<ICircuit *>(placed->containerObject()->qt_metacast("com.tarnwick.ICircuit/1.0"));
    QVERIFY(inner);
}

void tst_DomObjectLoader::cleanupTestCase()
{
    // The circuit is cleared while the plug-ins are still loaded, before stop.
    PluginHost::circuit()->clear();
    PluginHost::stop();
}

void tst_DomObjectLoader::innerElementsRestored_data()
{
    QTest::addColumn<QString>("savedCaption");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("resistance") << "resistor$2" << "rparams" << "R" << "4k7";
    QTest::newRow("temperature coefficient") << "resistor$2" << "rparams" << "TC1" << "0.002";
    QTest::newRow("capacitance") << "capacitor$0" << "rparams" << "C" << "22n";
    // The file's Rotation 90, set on the resistor only, is expected back from rotation() as 1.
    QTest::newRow("resistor turned") << "resistor$2" << QString() << "Rotation" << "1";
    // The capacitor's Rotation "0" comes after the resistor's in the file, so it keeps the value
    // saved.
    QTest::newRow("capacitor as saved") << "capacitor$0" << QString() << "Rotation" << "0";
}

// Each value as the file has it, through the DOM interface alone: one
// element handed over per inner element and net.
void tst_DomObjectLoader::innerElementsRestored()
{
    QFETCH(QString, savedCaption);
    QFETCH(QString, group);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Every load happened in initTestCase and the count is never reset, so this holds in each row:
    // one loadObject per inner element and net, and no more.
    QCOMPARE(DomOnlyLoadSave::loads, inner->elementCount() + inner->nodeCount());
    ICircuitElement *element = nullptr;
    // Matches the caption the element had when saved, not its caption now. If two share it, the
    // last one wins.
    for (int i = 0; i < inner->elementCount(); ++i) {
        if (inner->element(i)->containerObject()->property("__OriginalElementCaption__").toString() == savedCaption)
            element = inner->element(i);
    }
    QVERIFY2(element, qPrintable(savedCaption));
    // An empty group selects the rotation check; any other row reads the named property.
    const QString value = group.isEmpty() ? QString::number(element->rotation()) : valueOf(element, group, name);
    QCOMPARE(value, expected);
}

QTEST_MAIN(tst_DomObjectLoader)
#include "tst_domobjectloader.moc"
