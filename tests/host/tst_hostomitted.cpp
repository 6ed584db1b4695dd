/*
 * Starts the reference host with a list of services left out and checks that none of them can be
 * found, neither by versioned identifier nor by bare interface name. It also checks that the
 * circuit service and the element factory still place, connect and clear elements. The property
 * editor is left out as well, and is checked separately by component name, while the circuit
 * editor component must remain.
 */
#include "hostfixture.h"

#include <hostcircuit.h>
#include <referencehost.h>

#include <icircuitelement.h>

#include <QTest>

// The host started without every service that can be left out: none of them
// is found, while the circuit and the element factory still serve.
class tst_HostOmitted : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void omittedAreNotExposed_data();
    void omittedAreNotExposed();
    void hostStillWorks();
    void propertyEditorLeftOut();
};

namespace {

// Used both to start the host and as the data rows of omittedAreNotExposed, so adding a name here
// also adds a test row.
const QStringList omitted{"ICircuitSolver", "IElementDescDict", "ICircuitEditor",
                          "ICircuitElementFactoryCollection", "ICircuitElementSymbolLoaderCollection",
                          "IElementExplorer", "IXmlUtils", "IProjectPart", "IQObjectLoadSave", "INameService"};

} // namespace

void tst_HostOmitted::initTestCase()
{
    // IPropertyEditor is left out in addition but is not among the data rows;
    // propertyEditorLeftOut covers it.
    ReferenceHost::registerComponents(omitted + QStringList{QStringLiteral("IPropertyEditor")});
    Dorn::ComponentFactory::instance().startComponents();
    QVERIFY(hostModel());
}

void tst_HostOmitted::cleanupTestCase()
{
    Dorn::ComponentFactory::instance().stopComponents();
}

void tst_HostOmitted::omittedAreNotExposed_data()
{
    QTest::addColumn<QString>("interfaceName");
    for (const QString &name : omitted)
        QTest::newRow(qPrintable(name)) << name;
}

void tst_HostOmitted::omittedAreNotExposed()
{
    QFETCH(QString, interfaceName);
    // Builds the same versioned "/1.0" identifier that hostStillWorks uses to find services that
    // are present.
    const QByteArray id = QStringLiteral("com.tarnwick.%1/1.0").arg(interfaceName).toLatin1();
    QVERIFY(!findService<void>(id.constData()));
    // The bare interface name must not resolve either.
    QVERIFY(!findService<void>(interfaceName.toLatin1().constData()));
}

void tst_HostOmitted::hostStillWorks()
{
    auto *circuit = findService<ICircuit>("com.tarnwick.ICircuit/1.0");
    QVERIFY(circuit);
    QVERIFY(findService<void>("com.tarnwick.ICircuitElementFactory/1.0"));
    HostCircuit *host = hostModel()->circuit();
    // The circuit service found by identifier is the same object that the host model exposes.
    QCOMPARE(static_cast<ICircuit *>(host), circuit);
    ICircuitElement *a = host->placeElement(QStringLiteral("resistor"));
    ICircuitElement *b = host->placeElement(QStringLiteral("resistor"));
    QVERIFY(a && b);
    // Two elements of the same type still get different captions without the name service.
    QVERIFY(a->caption() != b->caption());
    // Connects terminal p of a to terminal n of b; this must succeed without the solver or the
    // editor.
    QVERIFY(host->connectTerminals(a->elementNode(QStringLiteral("p")), b->elementNode(QStringLiteral("n"))));
    host->clear();
    QCOMPARE(host->elementCount(), 0);
}

// Callers find the property editor by its component's name.
void tst_HostOmitted::propertyEditorLeftOut()
{
    auto &factory = Dorn::ComponentFactory::instance();
    QVERIFY(!factory.findComponent(QStringLiteral("PropertyEditorComponent")));
    QVERIFY(factory.findComponent(QStringLiteral("CCircuitEditorComponent")));
}

QTEST_MAIN(tst_HostOmitted)
#include "tst_hostomitted.moc"
