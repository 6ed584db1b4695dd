/*
 * Checks the services the host registers and the file handling built on them: which object serves
 * each interface, the element type catalog, editable properties, unique names, XML helpers and
 * binary data, object load and save from a DOM element or a record, factory dispatch by type name,
 * project load and close, the streamed project writer and reader, and the element explorer.
 * initTestCase starts the components, looks up the circuit, factory and XML services, and
 * registers a FakeFactory under the key "test". init empties the circuit. cleanupTestCase stops
 * the components and requires every FakeElement to be gone. Several tests compare circuits through
 * describe(), a text dump of the circuit.
 */
#include "fakeelement.h"
#include "hostfixture.h"

#include <hostcatalog.h>
#include <hostcircuit.h>
#include <hostelement.h>
#include <hostelementdescdict.h>
#include <hostelementexplorer.h>
#include <hostelementtype.h>
#include <hostelementplacement.h>
#include <hostprojectfile.h>
#include <hostprojectreader.h>
#include <domaccess.h>
#include <hostproject.h>
#include <referencehost.h>
#include <domwriter.h>

#include <ccircuiteditorcomponent.h>
#include <icircuitelementfactory.h>
#include <icircuitelementfactorycollection.h>
#include <icircuitelementsymbol.h>
#include <icircuitnode.h>
#include <icircuitoutputvariable.h>
#include <icircuitsolver.h>
#include <ielementbasicparametersdesc.h>
#include <ielementdescnodeinfo.h>
#include <inameservice.h>
#include <iprojectpart.h>
#include <iqobjectloadsave.h>
#include <iqobjectloadsaveext.h>
#include <ixmlutils.h>

#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class tst_HostServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void exposedServices_data();
    void exposedServices();
    void catalog();
    void elementProperties();
    void nameService_data();
    void nameService();
    void xmlChildElements();
    void xmlBinaryRoundTrip_data();
    void xmlBinaryRoundTrip();
    void xmlBinaryMalformed_data();
    void xmlBinaryMalformed();
    void objectLoadSaveRoundTrip();
    void dispatchingFactory_data();
    void dispatchingFactory();
    void factoryForgetsElementsDeletedElsewhere();
    void projectLoadAndClose();
    void projectRefusesBadFile();
    void projectReaderAsTheDocument_data();
    void projectReaderAsTheDocument();
    void projectReaderRefuses_data();
    void projectReaderRefuses();
    void projectFileWrittenInParts_data();
    void projectFileWrittenInParts();
    void explorer();

private:
    HostCircuit *circuit = nullptr;
    // The service found under ICircuitElementFactory; every createElement and destroyElement call
    // here goes through it.
    ICircuitElementFactory *factory = nullptr;
    IXmlUtils *xml = nullptr;
    // Registered under the key "test". It records the type names it made and counts its destroy
    // calls, and init resets its disposes flag before each test.
    FakeFactory fake;
};

namespace {

// Asks the element's container object for the editable-properties interface through qt_metacast.
// qt_metacast yields null when the object does not implement it, and describeProperties checks for
// that.
IEditableProperties *propertiesOf(ICircuitElement *element)
{
    return static_cast<IEditableProperties *>(
        element->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
}

// One "group/name=value" entry per property, joined with spaces. An empty value leaves nothing
// after "=", as in "Nodes/a=".
QString describeProperties(ICircuitElement *element)
{
    QStringList out;
    IEditableProperties *props = propertiesOf(element);
    for (int i = 0; props && i < props->propertyCount(); ++i)
        out.append(QStringLiteral("%1/%2=%3").arg(props->propertyGroup(i), props->propertyName(i),
                                                 props->propertyValueString(i)));
    return out.join(QLatin1Char(' '));
}

// Dumps elements in order, then each node with its terminals, then globals with their flag and
// string-ness, then outputs. Two circuits compare equal only when they match in order as well as
// in content.
QString describe(HostCircuit *c)
{
    QStringList out;
    for (int i = 0; i < c->elementCount(); ++i) {
        ICircuitElement *e = c->element(i);
        out.append(QStringLiteral("element %1 %2 [%3]")
                       .arg(e->elementDesc()->elementTypeName(), e->caption(), describeProperties(e)));
    }
    for (int i = 0; i < c->nodeCount(); ++i) {
        ICircuitNode *n = c->node(i);
        QStringList terminals;
        for (int k = 0; k < n->elementNodeCount(); ++k)
            terminals.append(n->elementNode(k)->element()->caption() + QLatin1Char('.') + n->elementNode(k)->nodeName());
        out.append(QStringLiteral("node %1=%2").arg(n->nodeName(), terminals.join(QLatin1Char(','))));
    }
    for (int i = 0; i < c->globalVariableCount(); ++i) {
        out.append(QStringLiteral("global %1=%2 %3 %4")
                       .arg(c->globalVariableName(i), c->globalVariableValue(i).toString())
                       .arg(c->isGlobalVariableFlagged(i))
                       .arg(c->isStringGlobalVariable(i)));
    }
    for (int i = 0; i < c->outputVariableCount(); ++i)
        out.append(QStringLiteral("output %1=%2").arg(c->outputVariableName(i), c->outputVariableExpression(i)));
    return out.join(QLatin1Char('\n'));
}

// A resistor and a source between "in" and ground, with variables.
void buildDivider(HostCircuit *c, const QString &value)
{
    ICircuitElement *v = c->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *r = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *g = c->placeElement(QStringLiteral("ground"));
    // v.p and r.p share a net with no name given; both n terminals and the ground symbol go to
    // "gnd".
    c->connectTerminals(v->elementNode(QStringLiteral("p")), r->elementNode(QStringLiteral("p")));
    c->connectTerminal(v->elementNode(QStringLiteral("n")), QStringLiteral("gnd"));
    c->connectTerminal(r->elementNode(QStringLiteral("n")), QStringLiteral("gnd"));
    c->connectTerminal(g->elementNode(QStringLiteral("gnd")), QStringLiteral("gnd"));
    IEditableProperties *props = propertiesOf(r);
    // propertyIndex turns a group and a name into the index that setPropertyValue takes.
    props->setPropertyValue(static_cast<HostElement *>(r->containerObject())->propertyIndex(QStringLiteral("rparams"), QStringLiteral("R")), value);
    // gain is a flagged number; label is a string global.
    c->addGlobalVariable(QStringLiteral("gain"), 2.5, true);
    c->addStringGlobalVariable(QStringLiteral("label"), QStringLiteral("divider"));
    c->addOutputVariable(QStringLiteral("vout"), r, QStringLiteral("v"), false);
}

} // namespace

void tst_HostServices::initTestCase()
{
    // Components are registered first, then started; the services looked up below come from the
    // started set.
    ReferenceHost::registerComponents();
    Dorn::ComponentFactory::instance().startComponents();
    circuit = hostModel()->circuit();
    factory = findService<ICircuitElementFactory>("com.tarnwick.ICircuitElementFactory/1.0");
    xml = findService<IXmlUtils>("com.tarnwick.IXmlUtils/1.0");
    QVERIFY(circuit && factory && xml);
    // From here on, type names whose key after the last dot is "test" can reach the fake factory.
    findService<ICircuitElementFactoryCollection>("com.tarnwick.ICircuitElementFactoryCollection/1.0")
        ->registerFactory(QStringLiteral("test"), &fake);
}

void tst_HostServices::cleanupTestCase()
{
    Dorn::ComponentFactory::instance().stopComponents();
    // Every FakeElement made in any test must have been destroyed by now.
    QCOMPARE(FakeElement::liveCount, 0);
}

void tst_HostServices::init()
{
    circuit->clear();
    fake.disposes = false;
}

void tst_HostServices::exposedServices_data()
{
    QTest::addColumn<QByteArray>("interfaceName");
    QTest::addColumn<QString>("objectName");
    // Most services come from one model component, and the row gives the object name under it.
    const QString model = QStringLiteral("CCircuitSolverComponent.");
    QTest::newRow("solver") << QByteArray("ICircuitSolver") << model + "solver";
    QTest::newRow("circuit") << QByteArray("ICircuit") << model + "circuit";
    // One object can serve several interfaces: the circuit object also handles string globals.
    QTest::newRow("string variables") << QByteArray("ICircuitStringGlobalVariableSupport") << model + "circuit";
    QTest::newRow("project") << QByteArray("IProjectPart") << model + "project";
    QTest::newRow("dictionary") << QByteArray("IElementDescDict") << model + "elementDescDict";
    QTest::newRow("first factory") << QByteArray("ICircuitElementFactory") << model + "elementFactory";
    // The factory collection is the same object as the first factory.
    QTest::newRow("factories") << QByteArray("ICircuitElementFactoryCollection") << model + "elementFactory";
    QTest::newRow("symbol loaders") << QByteArray("ICircuitElementSymbolLoaderCollection") << model + "symbolLoaders";
    QTest::newRow("names") << QByteArray("INameService") << model + "nameService";
    QTest::newRow("xml") << QByteArray("IXmlUtils") << model + "xmlUtils";
    QTest::newRow("load/save") << QByteArray("IQObjectLoadSave") << model + "objectLoadSave";
    QTest::newRow("explorer") << QByteArray("IElementExplorer") << QStringLiteral("CCircuitEditorComponent.elementExplorer");
    QTest::newRow("circuit editor") << QByteArray("ICircuitEditor") << QStringLiteral("CCircuitEditorComponent.circuitEditor");
    QTest::newRow("canvas items") << QByteArray("ICircuitEditorExt") << QStringLiteral("CCircuitEditorComponent.circuitEditor");
}

void tst_HostServices::exposedServices()
{
    QFETCH(QByteArray, interfaceName);
    QFETCH(QString, objectName);
    QString found;
    const QByteArray id = "com.tarnwick." + interfaceName + "/1.0";
    // Besides finding the service, findService writes the providing object's name into found.
    QVERIFY(findService<void>(id.constData(), &found));
    QCOMPARE(found, objectName);
    Dorn::ObjectIterator it;
    QObject *object = nullptr;
    // Walks the registered objects to the one with that name, then checks that it also casts to
    // the bare interface name.
    for (object = it.firstObject(); object && it.currentObjectName() != found; object = it.nextObject()) {
    }
    QVERIFY(object && object->qt_metacast(interfaceName.constData()));
}

void tst_HostServices::catalog()
{
    HostCatalog *catalog = hostModel()->catalog();
    QSet<QString> letters;
    QSet<QString> groups;
    for (HostElementType *type : catalog->types()) {
        // Each type must answer all four interfaces with a non-null pointer.
        for (const char *name : {"IElementDesc", "IElementBasicParametersDesc", "IElementDescNodeInfo", "ICircuitElementSymbol"}) {
            void *out = nullptr;
            QVERIFY2(type->queryInterface(QString::fromLatin1(name), &out) && out, name);
        }
        QVERIFY(!type->symbolPixmap().isNull());
        QCOMPARE(type->elementName(), type->elementTypeName());
        // Every type carries a non-empty LineTemplate in its element info.
        QVERIFY(!type->elementInfo().value(QStringLiteral("LineTemplate")).toString().isEmpty());
        for (const QString &terminal : type->nodeNames())
            letters.insert(type->nodeType(terminal));
        for (const QString &group : HostElementType::parameterGroups()) {
            if (!type->parameters(group).isEmpty())
                groups.insert(group);
        }
    }
    // Across the whole catalog the terminal type letters are exactly these six.
    QCOMPARE(letters, (QSet<QString>{"e", "a", "d", "t", "p", "g"}));
    // Five of the parameter groups are used by at least one type.
    QCOMPARE(groups.size(), 5);
    QVERIFY(catalog->type(QStringLiteral("assign_power")));
    // The dictionary lists as many type names as the catalog has types.
    QCOMPARE(hostModel()->elementDescDict()->elementTypeNames().size(), catalog->types().size());
}

void tst_HostServices::elementProperties()
{
    ICircuitElement *gate = circuit->placeElement(QStringLiteral("and_gate"));
    QVERIFY(gate);
    // Terminals come first under Nodes, empty while unconnected, then the parameters with their
    // values as placed.
    QCOMPARE(describeProperties(gate),
             QStringLiteral("Nodes/a= Nodes/b= Nodes/y= Nodes/vdd= iparams/Fanout=4 stparams/Family=ttl"));
    QCOMPARE(gate->elementNode(QStringLiteral("vdd"))->nodeDescription(), QStringLiteral("p"));
    QSignalSpy renamed(gate->containerObject(), SIGNAL(nodeNameChanged(ICircuitElementNode*,QString)));
    // Index 1 is Nodes/b, by the order above. Setting it names b's net, and nodeNameChanged fires
    // once with that terminal and the new name.
    propertiesOf(gate)->setPropertyValue(1, QStringLiteral("b_net"));
    QCOMPARE(renamed.size(), 1);
    QCOMPARE(renamed.at(0).at(0).value<ICircuitElementNode *>(), gate->elementNode(QStringLiteral("b")));
    QCOMPARE(renamed.at(0).at(1).toString(), QStringLiteral("b_net"));
}

void tst_HostServices::nameService_data()
{
    QTest::addColumn<QStringList>("registered");
    QTest::addColumn<QStringList>("released");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    // s$0 and s$1 are taken, so the next free one is s$2.
    QTest::newRow("registered names are skipped") << QStringList{"s$0", "s$1"} << QStringList{} << "s$" << "s$2";
    // Releasing r$0 makes it free again.
    QTest::newRow("a released name is free again") << QStringList{"r$0"} << QStringList{"r$0"} << "r$" << "r$0";
    // Names under x$ do not advance the count for y$.
    QTest::newRow("bases count apart") << QStringList{"x$0", "x$1"} << QStringList{} << "y$" << "y$0";
    // Only z$1 is taken, so z$0 is still free and is returned.
    QTest::newRow("a name beyond the counter is skipped too") << QStringList{"z$1"} << QStringList{} << "z$" << "z$0";
}

void tst_HostServices::nameService()
{
    QFETCH(QStringList, registered);
    QFETCH(QStringList, released);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    // The service is shared across rows; each row uses its own base, so earlier rows' names do not
    // get in the way.
    auto *names = findService<INameService>("com.tarnwick.INameService/1.0");
    for (const QString &n : registered)
        names->registerName(n);
    for (const QString &n : released)
        names->releaseName(n);
    const QString name = names->uniqueName(base);
    QCOMPARE(name, expected);
    names->registerName(name);
    const QString next = names->uniqueName(base);
    // After the result is registered, the next call must give another unregistered name with the
    // same base.
    QVERIFY(next != name && next.startsWith(base) && !names->isNameRegistered(next));
}

void tst_HostServices::xmlChildElements()
{
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<r><a i='1'/><b/><a i='2'><a i='nested'/></a>text<a i='3'/></r>")));
    QStringList found;
    // Only direct children named a count: the nested a, the b and the text node are skipped, which
    // gives 1, 2, 3 in document order.
    for (const QDomElement &e : xml->childElements(doc.documentElement(), QStringLiteral("a")))
        found.append(e.attribute(QStringLiteral("i")));
    QCOMPARE(found, (QStringList{"1", "2", "3"}));
}

void tst_HostServices::xmlBinaryRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray all;
    // All 256 byte values, including NUL and the control bytes.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QByteArray large;
    for (int i = 0; i < 70000; ++i)
        large.append(char((i * 7919) & 0xff));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("every byte value") << all;
    QTest::newRow("NUL bytes only") << QByteArray(5, '\0');
    QTest::newRow("markup-like text") << QByteArray("</a>&amp;<![CDATA[ ]]>\r\n");
    QTest::newRow("large") << large;
}

void tst_HostServices::xmlBinaryRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QDomDocument doc(QStringLiteral("Doc"));
    QDomElement root = doc.createElement(QStringLiteral("Root"));
    doc.appendChild(root);
    QDomElement e = xml->appendChildElement(doc, root, QStringLiteral("Data"));
    // Writing twice checks that the second write replaces the first instead of adding to it.
    xml->writeBinaryData(doc, e, QByteArray("overwritten"));
    xml->writeBinaryData(doc, e, bytes);

    QDomDocument reread;
    // Serialized with indent 1 and parsed again, so the data must survive text output, whitespace
    // and escaping.
    QVERIFY(reread.setContent(doc.toString(1)));
    // read starts non-empty, so a read that leaves it untouched is caught.
    QByteArray read("junk");
    QVERIFY(xml->readBinaryData(reread.documentElement().firstChildElement(QStringLiteral("Data")), read));
    QCOMPARE(read, bytes);
}

void tst_HostServices::xmlBinaryMalformed_data()
{
    QTest::addColumn<QString>("element");
    QTest::newRow("null element") << QString();
    // Each row changes one thing from a base64 Data element whose Length matches its text; the
    // null-element row gives a document with no root.
    QTest::newRow("no encoding") << "<Data Length='3'>AAAA</Data>";
    QTest::newRow("other encoding") << "<Data Encoding='hex' Length='2'>AAAA</Data>";
    QTest::newRow("no length") << "<Data Encoding='base64'>AAAA</Data>";
    QTest::newRow("negative length") << "<Data Encoding='base64' Length='-3'>AAAA</Data>";
    QTest::newRow("length differs") << "<Data Encoding='base64' Length='4'>AAAA</Data>";
    QTest::newRow("not base64") << "<Data Encoding='base64' Length='3'>@@@@</Data>";
    QTest::newRow("truncated") << "<Data Encoding='base64' Length='3'>AAA</Data>";
    QTest::newRow("non-ASCII text") << QString::fromUtf8("<Data Encoding='base64' Length='3'>\xc3\x84" "AAA</Data>");
}

void tst_HostServices::xmlBinaryMalformed()
{
    QFETCH(QString, element);
    QDomDocument doc;
    // An empty row leaves doc empty, so documentElement() is a null element.
    if (!element.isEmpty())
        QVERIFY(doc.setContent(element));
    QByteArray read("junk");
    QVERIFY(!xml->readBinaryData(doc.documentElement(), read));
    // A refused read also leaves the output empty.
    QVERIFY(read.isEmpty());
}

void tst_HostServices::objectLoadSaveRoundTrip()
{
    auto *loadSave = findService<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
    QVERIFY(loadSave);
    ICircuitElement *source = circuit->placeElement(QStringLiteral("capacitor"));
    QVERIFY(circuit->setElementCaption(source, QStringLiteral("Cload")));
    auto *object = static_cast<HostElement *>(source->containerObject());
    // Set in degrees; rotation() reads it back as 2.
    object->setRotation(180);
    object->setComment(QStringLiteral("a comment"));
    // C sits in rparams and IC in igparams, so two groups are saved.
    propertiesOf(source)->setPropertyValue(object->propertyIndex(QStringLiteral("rparams"), QStringLiteral("C")), QStringLiteral("4n7"));
    propertiesOf(source)->setPropertyValue(object->propertyIndex(QStringLiteral("igparams"), QStringLiteral("IC")), QStringLiteral("1.5"));
    // Connecting p to net1 puts a net name into the saved properties.
    circuit->connectTerminal(source->elementNode(QStringLiteral("p")), QStringLiteral("net1"));

    QDomDocument doc(QStringLiteral("Doc"));
    QDomElement saved = doc.createElement(QStringLiteral("Element"));
    doc.appendChild(saved);
    saved.setAttribute(QStringLiteral("ID"), 7);
    // saveObject adds to the caller's element; the ID set just before must survive.
    QVERIFY(loadSave->saveObject(object, doc, saved));
    QCOMPARE(saved.attribute(QStringLiteral("ID")), QStringLiteral("7")); // the caller's attributes stay

    QDomDocument reread;
    QVERIFY(reread.setContent(doc.toString(1)));
    ICircuitElement *target = factory->createElement(QStringLiteral("capacitor"));
    // Loaded into a new capacitor from the reparsed text, not from the original DOM.
    QVERIFY(loadSave->loadObject(target->containerObject(), reread, reread.documentElement()));
    QCOMPARE(target->caption(), QStringLiteral("Cload"));
    QCOMPARE(target->rotation(), 2);
    QCOMPARE(static_cast<HostElement *>(target->containerObject())->comment(), QStringLiteral("a comment"));
    QCOMPARE(describeProperties(target), describeProperties(source));
    // The net name travels as the Nodes/p property.
    QVERIFY(describeProperties(target).contains(QLatin1String("Nodes/p=net1")));

    // The same saved children as a record (what the plug-in reads once per
    // entry) restore what the DOM element restores, and write back as saved.
    auto *records = qobject_cast<IQObjectLoadSaveExt *>(loadSave->containerObject());
    QVERIFY(records);
    // Built from the same reparsed element the DOM load used.
    const SavedObjectRecord record = SavedObjectRecord::fromDom(reread.documentElement());
    ICircuitElement *fromRecord = factory->createElement(QStringLiteral("capacitor"));
    QVERIFY(records->loadSavedObject(fromRecord->containerObject(), record));
    QCOMPARE(fromRecord->caption(), QStringLiteral("Cload"));
    QCOMPARE(fromRecord->rotation(), 2);
    QCOMPARE(static_cast<HostElement *>(fromRecord->containerObject())->comment(), QStringLiteral("a comment"));
    QCOMPARE(describeProperties(fromRecord), describeProperties(source));
    QDomDocument written(QStringLiteral("Doc"));
    QDomElement again = written.createElement(QStringLiteral("Element"));
    written.appendChild(again);
    record.appendTo(written, again);
    // Written back, the record gives the saved document minus the caller's ID attribute, which the
    // record does not hold.
    QCOMPARE(written.toString(1), doc.toString(1).replace(QLatin1String(" ID=\"7\""), QString()));
    // Both loaded copies are destroyed through the factory that made them.
    QVERIFY(factory->destroyElement(fromRecord));
    QVERIFY(factory->destroyElement(target));
}

void tst_HostServices::dispatchingFactory_data()
{
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("madeByFake");
    QTest::addColumn<bool>("fakeDisposes");
    QTest::newRow("a primitive type is the host's") << "resistor" << false << false;
    // amp.test has "test" after its last dot, which is the fake's key.
    QTest::newRow("the key after the last dot serves the type") << "amp.test" << true << false;
    QTest::newRow("the serving factory disposes itself") << "amp.test" << true << true;
    // amp.test.v2 has "v2" as its key, and no factory is registered under it, so each factory is
    // asked in turn and the fake makes it.
    QTest::newRow("no factory under the key: each in turn") << "amp.test.v2" << true << false;
    // No factory makes "nothing", so createElement returns null.
    QTest::newRow("nobody makes it") << "nothing" << false << false;
}

void tst_HostServices::dispatchingFactory()
{
    QFETCH(QString, typeName);
    QFETCH(bool, madeByFake);
    QFETCH(bool, fakeDisposes);
    fake.disposes = fakeDisposes;
    fake.created.clear();
    // destroyCalls adds up across rows, so only the change is compared.
    const int callsBefore = fake.destroyCalls;

    ICircuitElement *element = factory->createElement(typeName);
    QCOMPARE(fake.created, madeByFake ? QStringList{typeName} : QStringList{});
    // Only the "nothing" row expects no element.
    if (!madeByFake && typeName == QLatin1String("nothing")) {
        QVERIFY(!element);
        return;
    }
    QVERIFY(element);
    // An element made by the fake has a FakeElement as its container object.
    QCOMPARE(qobject_cast<FakeElement *>(element->containerObject()) != nullptr, madeByFake);

    QSignalSpy destroyed(element->containerObject(), &QObject::destroyed);
    // Destroying goes back to the maker: the fake sees one destroy call for its own elements and
    // none for the host's. Either way the object emits destroyed exactly once.
    QVERIFY(factory->destroyElement(element));
    QCOMPARE(destroyed.size(), 1);
    QCOMPARE(fake.destroyCalls - callsBefore, madeByFake ? 1 : 0);
    // Holds whether the fake disposes of the element itself or not.
    QCOMPARE(FakeElement::liveCount, 0);
}

// An element the factory made but someone else deleted: a new object at its
// address is not taken for it (it would go to the wrong factory).
void tst_HostServices::factoryForgetsElementsDeletedElsewhere()
{
    fake.disposes = false;
    FakeDesc otherDesc(QStringLiteral("probe.nobody"));
    // Up to 20 tries to get the allocator to reuse a deleted element's address; if it never does,
    // the test is skipped.
    for (int attempt = 0; attempt < 20; ++attempt) {
        ICircuitElement *made = factory->createElement(QStringLiteral("amp.test"));
        QVERIFY(made);
        QObject *gone = made->containerObject();
        // Deleted directly, not through destroyElement, so the factory is not told.
        delete gone;
        auto *stranger = new FakeElement(&otherDesc);
        // Only an object at the very same address tests the case; any other is thrown away and the
        // loop tries again.
        if (static_cast<QObject *>(stranger) != gone) {
            delete stranger;
            continue;
        }
        const int callsBefore = fake.destroyCalls;
        QSignalSpy destroyed(stranger, &QObject::destroyed);
        // The stranger must not be taken for the fake's element: it is destroyed once, and the
        // fake's destroy count does not move.
        QVERIFY(factory->destroyElement(stranger));
        QCOMPARE(destroyed.size(), 1);
        QCOMPARE(fake.destroyCalls, callsBefore);
        QCOMPARE(FakeElement::liveCount, 0);
        return;
    }
    QSKIP("the allocator never gave a deleted element's address to the next one");
}

void tst_HostServices::projectLoadAndClose()
{
    auto *project = findService<IProjectPart>("com.tarnwick.IProjectPart/1.0");
    auto *solver = findService<ICircuitSolver>("com.tarnwick.ICircuitSolver/1.0");
    QVERIFY(project && solver);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("divider.vmproj"));

    buildDivider(circuit, QStringLiteral("10k"));
    const QString saved = describe(circuit);
    QVERIFY(project->saveProject(file));
    circuit->clear();

    // A different circuit, with 22k and a fake probe, stands in as the open one that the load will
    // set aside.
    buildDivider(circuit, QStringLiteral("22k"));
    // probe.test goes to the fake, so one FakeElement is alive.
    ICircuitElement *open = circuit->placeElement(QStringLiteral("probe.test"));
    const QString opened = describe(circuit);
    QList<ICircuitElement *> openElements;
    for (int i = 0; i < circuit->elementCount(); ++i)
        openElements.append(circuit->element(i));

    // Loading fills the same circuit object with the file's contents, and the solver still points
    // at it.
    QVERIFY(project->loadProject(file));
    QCOMPARE(solver->circuit(), static_cast<ICircuit *>(circuit));
    QCOMPARE(describe(circuit), saved);
    QCOMPARE(FakeElement::liveCount, 1); // the set-aside element lives on

    // Closing brings back the set-aside circuit: the same description and the very same element
    // pointers, in the same order.
    QVERIFY(project->closeProject());
    QCOMPARE(describe(circuit), opened);
    for (int i = 0; i < circuit->elementCount(); ++i)
        QCOMPARE(circuit->element(i), openElements.at(i));
    QCOMPARE(circuit->indexOfElement(open), openElements.size() - 1);
    // After close no project is left open.
    QCOMPARE(hostModel()->project()->openedProjectDepth(), 0);
}

void tst_HostServices::projectFileWrittenInParts_data()
{
    QTest::addColumn<QString>("resistance");
    QTest::addColumn<bool>("empty");
    // The empty row builds nothing, so Elements is written empty.
    QTest::newRow("empty circuit") << QString() << true;
    QTest::newRow("divider") << QStringLiteral("10k") << false;
    // Markup characters in a value must be escaped the same way by both writers.
    QTest::newRow("markup in values") << QStringLiteral("<a & \"b\">") << false;
}

// The file is written one element at a time: the same bytes as the whole
// document written at once.
void tst_HostServices::projectFileWrittenInParts()
{
    QFETCH(QString, resistance);
    QFETCH(bool, empty);
    auto *loadSave = findService<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
    QVERIFY(loadSave);
    if (!empty) {
        buildDivider(circuit, resistance);
        // element(1) is the resistor, the second element buildDivider places; the fractional
        // coordinate checks number formatting.
        HostElementPlacement::setPosition(circuit->element(1), QPointF(40, -20.5));
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("parts.vmproj"));
    QVERIFY(HostProjectFile::write(circuit, loadSave, file));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    QCOMPARE(bytes, Dorn::documentBytes(HostProjectFile::toDocument(circuit, loadSave), 1));
    // An empty circuit still writes an empty Elements tag; a divider writes Terminal entries.
    QVERIFY(bytes.contains(empty ? "<Elements/>" : "<Terminal "));
}

void tst_HostServices::projectRefusesBadFile()
{
    auto *project = findService<IProjectPart>("com.tarnwick.IProjectPart/1.0");
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.vmproj"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Cut off inside an Element tag, so the file is not well-formed.
    file.write("<VelmarProject><Elements><Element");
    file.close();
    buildDivider(circuit, QStringLiteral("1k"));
    const QString before = describe(circuit);

    // Neither malformed content nor a missing file loads, and the open circuit stays as it was.
    QVERIFY(!project->loadProject(bad));
    QVERIFY(!project->loadProject(dir.filePath(QStringLiteral("missing.vmproj"))));
    QCOMPARE(describe(circuit), before);
    // A caller closing after its failed load must not lose the open circuit.
    QVERIFY(!project->closeProject());
    QCOMPARE(describe(circuit), before);
    // The failed loads left no project open.
    QCOMPARE(hostModel()->project()->openedProjectDepth(), 0);
}

namespace {

// An object loader other than the host's: the applier hands it a DOM
// element, as the interface asks. It records what each element held and
// lets the host's loader restore it.
class ForwardingLoadSave final : public QObject, public virtual IQObjectLoadSave
{
    Q_OBJECT
    Q_INTERFACES(IQObjectLoadSave)

public:
    explicit ForwardingLoadSave(IQObjectLoadSave *to)
        : m_to(to)
    {
    }
    // The object is its own container, so qobject_cast on it finds nothing beyond what it
    // declares.
    QObject *containerObject() override { return this; }
    bool saveObject(QObject *object, QDomDocument doc, QDomElement element) override
    {
        // Saving passes straight to the wrapped loader.
        return m_to->saveObject(object, doc, element);
    }
    bool loadObject(QObject *object, QDomDocument doc, QDomElement element) override
    {
        // Records before delegating, so handed gets one entry per call, in call order, whatever
        // the wrapped load returns.
        handed.append(childrenOf(element));
        return m_to->loadObject(object, doc, element);
    }

    // "tag a=v b=v" per Property and EditableProperty child, in order.
    static QStringList childrenOf(const QDomElement &element)
    {
        // Properties are listed in document order, so two lists compare equal only when the order
        // matches too.
        QStringList out;
        for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            // Other children, such as terminals, are skipped.
            if (c.tagName() != QLatin1String("Property") && c.tagName() != QLatin1String("EditableProperty"))
                continue;
            QString line = c.tagName();
            // Attributes are written in the fixed order Group, Name, Value, each only when
            // present.
            for (const char *name : {"Group", "Name", "Value"}) {
                if (c.hasAttribute(QLatin1String(name)))
                    line += QStringLiteral(" %1=%2").arg(QLatin1String(name), c.attribute(QLatin1String(name)));
            }
            out.append(line);
        }
        return out;
    }

    // One list per loadObject call, in call order.
    QList<QStringList> handed;

private:
    IQObjectLoadSave *m_to;
};

} // namespace

void tst_HostServices::projectReaderAsTheDocument_data()
{
    QTest::addColumn<QString>("resistance");
    QTest::addColumn<QByteArray>("edit");
    QTest::newRow("divider") << QStringLiteral("10k") << QByteArray();
    // Markup, spaces and non-ASCII text in a value must come back unchanged from both reads.
    QTest::newRow("markup and text in values") << QStringLiteral("<a & \"b\"> \u00e9\u4e2d") << QByteArray();
    // What the reader must keep as the DOM does: a character reference, an
    // element of a type the host lacks, a terminal the type lacks, an output
    // variable of an element left out.
    QTest::newRow("line feed by reference") << QStringLiteral("1k") << QByteArray("Value=\"1k\"|Value=\"1&#10;k\"");
    QTest::newRow("a type the host lacks") << QStringLiteral("1k") << QByteArray("Type=\"resistor\"|Type=\"nothing\"");
    QTest::newRow("a terminal the type lacks") << QStringLiteral("1k") << QByteArray("Name=\"n\"/>|Name=\"q\"/>");
    // Matched by name alone among what nothing else took.
    QTest::newRow("a parameter saved in another group") << QStringLiteral("22k") << QByteArray("Group=\"rparams\" Name=\"R\"|Group=\"sparams\" Name=\"R\"");
}

// The compact read places what the DOM of the same file places: the circuit
// each gives is saved again and compared byte for byte, with the report.
void tst_HostServices::projectReaderAsTheDocument()
{
    QFETCH(QString, resistance);
    QFETCH(QByteArray, edit);
    auto *loadSave = findService<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
    buildDivider(circuit, resistance);
    HostElementPlacement::setPosition(circuit->element(1), QPointF(40, -20.5));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("divider.vmproj"));
    QVERIFY(HostProjectFile::write(circuit, loadSave, file));
    // Only the first occurrence is replaced; the QVERIFY makes sure it is there.
    if (!edit.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const QList<QByteArray> change = edit.split('|');
        QVERIFY(bytes.contains(change.at(0)));
        bytes.replace(bytes.indexOf(change.at(0)), change.at(0).size(), change.at(1));
        // Truncates the file so no tail of the old bytes remains after the edited text is written.
        f.resize(0);
        f.write(bytes);
    }

    circuit->clear();
    const QDomDocument doc = HostProjectFile::read(file);
    QVERIFY(!doc.isNull());
    // apply returns a list of report lines; the compact reader must return the same list.
    const QStringList byDocument = HostProjectFile::apply(doc, circuit, loadSave);
    const QString placedByDocument = describe(circuit);
    // The value saved under another group is the element's still.
    if (edit.contains("sparams"))
        QVERIFY2(placedByDocument.contains(QStringLiteral("/R=") + resistance), qPrintable(placedByDocument));
    // The DOM path's saved bytes are the reference for the reader's circuit.
    const QByteArray savedByDocument = Dorn::documentBytes(HostProjectFile::toDocument(circuit, loadSave), 1);

    circuit->clear();
    const HostProjectReader reader(file);
    QVERIFY(reader.isValid());
    // The reader's element count, got without the DOM, must equal the number of child nodes under
    // Elements.
    QCOMPARE(reader.elementCount(), doc.documentElement().firstChildElement(QStringLiteral("Elements")).childNodes().size());
    const QStringList byReader = reader.apply(circuit, loadSave);
    QCOMPARE(describe(circuit), placedByDocument);
    QCOMPARE(Dorn::documentBytes(HostProjectFile::toDocument(circuit, loadSave), 1), savedByDocument);
    QCOMPARE(byReader, byDocument);
    // The resistor is among the file's types unless the edit renamed it to "nothing".
    QVERIFY(reader.elementTypes().contains(QStringLiteral("resistor")) || edit.contains("nothing"));

    // Another object loader gets each element's saved children as the file has them.
    circuit->clear();
    ForwardingLoadSave forwarding(loadSave);
    // The reader can be applied again, and with the forwarding loader it gives the same report and
    // the same circuit.
    QCOMPARE(reader.apply(circuit, &forwarding), byDocument);
    QCOMPARE(describe(circuit), placedByDocument);
    QList<QStringList> inFile;
    const QDomElement elements = doc.documentElement().firstChildElement(QStringLiteral("Elements"));
    for (QDomElement e = elements.firstChildElement(QStringLiteral("Element")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Element"))) {
        // No loader is handed the element of the unknown type, so it is left out of the
        // expectation.
        if (e.attribute(QStringLiteral("Type")) != QLatin1String("nothing"))
            inFile.append(ForwardingLoadSave::childrenOf(e));
    }
    // Each element's Property and EditableProperty children reach the loader as the file has them,
    // in file order.
    QCOMPARE(forwarding.handed, inFile);
}

void tst_HostServices::projectReaderRefuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cut short") << QByteArray("<VelmarProject><Elements><Element");
    QTest::newRow("not XML") << QByteArray("garbage, not XML");
    QTest::newRow("empty") << QByteArray();
    // Well-formed, but the root element has another name.
    QTest::newRow("another root") << QByteArray("<SubCircuit><Elements/></SubCircuit>");
    // The closing tag does not match the open one.
    QTest::newRow("tags crossed") << QByteArray("<VelmarProject><Elements></Nodes></VelmarProject>");
    // MaxNestingDepth nested a elements inside the root element; both reads must refuse it.
    QTest::newRow("nested too deep")
        << "<VelmarProject>" + QByteArray("<a>").repeated(Dorn::DomAccess::MaxNestingDepth)
            + QByteArray("</a>").repeated(Dorn::DomAccess::MaxNestingDepth) + "</VelmarProject>";
}

// What the DOM read refuses, the compact read refuses, and nothing is placed.
void tst_HostServices::projectReaderRefuses()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.vmproj"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // The DOM read gives a null document for every row.
    QVERIFY(HostProjectFile::read(file).isNull());
    const HostProjectReader reader(file);
    QVERIFY(!reader.isValid());
    QCOMPARE(reader.elementCount(), 0);
    // apply on an invalid reader places nothing and returns no report, even with no loader given.
    QVERIFY(reader.apply(circuit, nullptr).isEmpty());
    // The circuit stays empty, as init left it.
    QCOMPARE(circuit->elementCount(), 0);
}

void tst_HostServices::explorer()
{
    auto *editor = qobject_cast<CCircuitEditorComponent *>(
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("CCircuitEditorComponent")));
    HostElementExplorer *explorer = editor->elementExplorer();
    HostElementDescDict *dict = hostModel()->elementDescDict();
    // The explorer lists the same type names as the dictionary, in the same order.
    QCOMPARE(explorer->listedTypeNames(), dict->elementTypeNames());

    FakeDesc desc(QStringLiteral("lib.test"));
    // Adding a desc to the dictionary updates the explorer's list at once.
    dict->addElementDesc(&desc);
    QVERIFY(explorer->listedTypeNames().contains(QStringLiteral("lib.test")));

    explorer->show();
    // Waits until the window is exposed, so the item's rect and the mapped global position are
    // real.
    QVERIFY(QTest::qWaitForWindowExposed(explorer));
    QAction *added = nullptr;
    bool menuHiddenWhenAsked = false;
    // The handler runs while the menu is still hidden and adds its own action; the test later
    // checks that the menu is then shown with it.
    connect(explorer, &HostElementExplorer::elementRightClicked, this, [&](const QString &, QMenu *menu) {
        menuHiddenWhenAsked = !menu->isVisible();
        added = menu->addAction(QStringLiteral("Edit"));
    });
    QSignalSpy rightClicked(explorer, &HostElementExplorer::elementRightClicked);
    QListWidget *list = explorer->listWidget();
    QListWidgetItem *item = list->findItems(QStringLiteral("lib.test"), Qt::MatchExactly).value(0);
    QVERIFY(item);
    const QPoint pos = list->visualItemRect(item).center();
    // A mouse context-menu event at the item's centre, sent straight to the list's viewport.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(list->viewport(), &event);

    QCOMPARE(rightClicked.size(), 1);
    QCOMPARE(rightClicked.at(0).at(0).toString(), QStringLiteral("lib.test"));
    QVERIFY(menuHiddenWhenAsked);
    QVERIFY(added);
    // The added action's parent is the menu the explorer built and showed.
    auto *menu = qobject_cast<QMenu *>(added->parent());
    QVERIFY(menu && menu->isVisible());
    menu->close();
    // Disconnected so later signals cannot write to this function's locals once they are gone.
    disconnect(explorer, &HostElementExplorer::elementRightClicked, this, nullptr);
    explorer->hide();

    // Removing the desc from the dictionary removes it from the list as well.
    dict->removeElementDesc(&desc);
    QVERIFY(!explorer->listedTypeNames().contains(QStringLiteral("lib.test")));
}

// QTEST_MAIN with widgets creates the QApplication that the explorer window needs.
QTEST_MAIN(tst_HostServices)
#include "tst_hostservices.moc"
