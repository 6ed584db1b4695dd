/*
 * Tests the writer that saves the host's circuit as a .subckt XML file in the library directory.
 * Each test builds a circuit through PluginHost, writes it, then parses the file back with QDom
 * and the path-query helper. initTestCase starts the host once, and init clears the circuit and
 * library before every test so element indices and directory listings start fresh. The checks
 * cover the element and node lists, global-variable substitution in exposed parameters, the
 * symbol's terminals, picture and dimensions, exposed output variables and parameters, refused
 * file names, open failures, picture downscaling and the temporary project file.
 */
#include "pluginhost.h"

#include "subcircuitformat.h"

#include "domaccess.h"
#include "icircuitelementnode.h"
#include "icircuitnode.h"
#include "ielementdesc.h"
#include "ixmlutils.h"

#include <QFile>
#include <QtTest>

using namespace SubCircuitFormat;
using PluginHost::circuit;
using PluginHost::libraryDirectory;
using PluginHost::service;

namespace {

// Tag and attribute names from the format header are Latin-1 char pointers; this wraps them so
// they compare with QDom's QString values.
QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

// An unreadable or malformed file yields an empty document rather than an error, so the failure
// shows up in the later size and attribute checks.
QDomDocument parse(const QString &path)
{
    QFile file(path);
    QDomDocument doc;
    if (file.open(QIODevice::ReadOnly))
        doc.setContent(&file);
    return doc;
}

// Runs a path expression from the format header through Dorn::DomAccess; tests index the result to
// match the circuit's element and node order.
QList<QDomElement> query(const QDomDocument &doc, const char *path)
{
    return Dorn::DomAccess(doc).query(text(path)).elements();
}

// Sorted so that comparing with an expected list does not depend on the order in which
// QDomNamedNodeMap reports attributes.
QStringList attributes(const QDomElement &element)
{
    QStringList names;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.count(); ++i)
        names.append(map.item(i).nodeName());
    names.sort();
    return names;
}

// Fetched by service identifier on each call; used to read back the binary payloads (project and
// pixmap) stored in the file.
IXmlUtils *xmlUtils()
{
    return service<IXmlUtils>("com.tarnwick.IXmlUtils/1.0");
}

} // namespace

// Slots with a _data companion run once per row that the companion adds; there is no cleanup slot,
// so init resets state before each test instead.
class tst_SubCircuitWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void circuitInfo();
    void globalVariableReplacement_data();
    void globalVariableReplacement();
    void symbol_data();
    void symbol();
    void symbolWithoutXmlUtils();
    void exposedEntries();
    void exposedParameterFromItsOwnGroup();
    void refusedNames_data();
    void refusedNames();
    void openFailure();
    void storedPicture_data();
    void storedPicture();
    void temporaryProjectFile();
};

// The library is emptied before the host starts; the private temp directory lets
// temporaryProjectFile require that QDir::tempPath() holds no files.
void tst_SubCircuitWriter::initTestCase()
{
    PluginHost::cleanLibrary();
    PluginHost::usePrivateTempDir();
    QVERIFY(PluginHost::start());
}

void tst_SubCircuitWriter::init()
{
    // Runs before every test and every data row, so placed elements get indices from 0 and the
    // library holds only what the current test writes.
    circuit()->clear();
    PluginHost::cleanLibrary();
}

// The writer numbers elements and nodes by their position in the circuit and records that position
// as a dynamic property on each container object; the loops check both against the live circuit.
void tst_SubCircuitWriter::circuitInfo()
{
    HostCircuit *c = circuit();
    ICircuitElement *source = c->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *r1 = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *r2 = c->placeElement(QStringLiteral("resistor"));
    c->connectTerminals(source->elementNode(QStringLiteral("p")), r1->elementNode(QStringLiteral("p")));
    c->connectTerminals(r1->elementNode(QStringLiteral("n")), r2->elementNode(QStringLiteral("p")));
    c->connectTerminals(r2->elementNode(QStringLiteral("n")), source->elementNode(QStringLiteral("n")));
    // Only r2 gets a model, so the check on element 2 shows the value is per element while the
    // other two still carry the attribute.
    r2->setAssignedModel(QStringLiteral("RMOD"));

    // Empty contents: no symbol terminals, exposed parameters or output variables; ".subckt" is
    // appended to the name inside the library directory.
    const QString path = PluginHost::writeSubCircuit(QStringLiteral("divider"), SubCircuitContents());
    QCOMPARE(path, libraryDirectory() + QStringLiteral("/divider.subckt"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Compares raw bytes: the doctype line, the root, then one space of indentation per level,
    // with the element list first under CircuitInfo.
    QVERIFY(bytes.startsWith("<!DOCTYPE SubCircuit>\n<SubCircuit>\n <CircuitInfo>\n  <Elements>"));

    const QDomDocument doc = parse(path);
    const QList<QDomElement> elements = query(doc, ElementsPath);
    QCOMPARE(elements.size(), 3);
    for (int i = 0; i < 3; ++i) {
        ICircuitElement *element = c->element(i);
        QCOMPARE(elements.at(i).attribute(text(ElementType)), element->elementDesc()->elementTypeName());
        QCOMPARE(elements.at(i).attribute(text(ID)), QString::number(i));
        QVERIFY(elements.at(i).hasAttribute(text(ModelName)));
        QCOMPARE(element->containerObject()->property(ElementListIndexProperty), QVariant(i));
    }
    QCOMPARE(elements.at(2).attribute(text(ModelName)), QStringLiteral("RMOD"));
    QVERIFY(elements.at(0).hasChildNodes()); // the host's saved properties

    const QList<QDomElement> nodes = query(doc, CircuitNodesPath);
    QCOMPARE(nodes.size(), c->nodeCount());
    for (int j = 0; j < c->nodeCount(); ++j) {
        ICircuitNode *node = c->node(j);
        QCOMPARE(nodes.at(j).attribute(text(Name)), node->nodeName());
        QCOMPARE(node->containerObject()->property(NodeListIndexProperty), QVariant(j));
        QDomElement terminal = nodes.at(j).firstChildElement(text(ElementNode));
        // Walks the XML terminals in step with the node's element nodes; ElementID is the owning
        // element's circuit index, so the node joining r1's n and r2's p lists IDs 1 and 2.
        for (int k = 0; k < node->elementNodeCount(); ++k, terminal = terminal.nextSiblingElement()) {
            ICircuitElementNode *expected = node->elementNode(k);
            QCOMPARE(terminal.attribute(text(ElementNodeName)), expected->nodeName());
            QCOMPARE(terminal.attribute(text(ElementID)), QString::number(c->indexOfElement(expected->element())));
        }
        // After the last expected terminal there must be no further sibling, so an extra terminal
        // fails the test.
        QVERIFY(terminal.isNull());
    }

    // The project is stored compressed; the temporary project file is gone.
    QByteArray stored;
    // Compressing the decompressed project must reproduce the stored bytes exactly, which requires
    // the compression to be deterministic.
    QVERIFY(xmlUtils()->readBinaryData(query(doc, ProjectFilePath).value(0), stored));
    const QByteArray project = decompressProject(stored);
    QVERIFY(!project.isEmpty());
    QCOMPARE(compressProject(project), stored);
    QVERIFY(!QFile::exists(libraryDirectory() + QStringLiteral("/sckt.vmproj")));

    // An empty symbol and no exposed entries still give the three lists.
    QVERIFY(query(doc, TerminalNodesPath).isEmpty());
    // Looked up from SubCircuitInfo directly, because a Nodes tag also appears under CircuitInfo.
    QVERIFY(!doc.documentElement().firstChildElement(text(SubCircuitInfo)).firstChildElement(text(Nodes)).isNull());
    QVERIFY(!doc.documentElement().firstChildElement(text(SubCircuitInfo)).firstChildElement(text(Parameters)).isNull());
    QVERIFY(!doc.documentElement().firstChildElement(text(SubCircuitInfo)).firstChildElement(text(OutputVariables)).isNull());
}

// A value is replaced only when it equals the variable's name exactly and case-sensitively; in the
// igparams row the capacitor's value stays as typed.
void tst_SubCircuitWriter::globalVariableReplacement_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("rparams naming the variable") << "rparams" << "R" << "Rload" << "4k7";
    QTest::newRow("merely containing the name") << "rparams" << "R" << "Rload2" << "Rload2";
    QTest::newRow("other letter case") << "rparams" << "R" << "rload" << "rload";
    QTest::newRow("other group is left") << "igparams" << "IC" << "Rload" << "Rload";
}

void tst_SubCircuitWriter::globalVariableReplacement()
{
    QFETCH(QString, group);
    QFETCH(QString, parameter);
    QFETCH(QString, value);
    QFETCH(QString, written);
    HostCircuit *c = circuit();
    c->addGlobalVariable(QStringLiteral("Rload"), QStringLiteral("4k7"), false);
    ICircuitElement *capacitor = c->placeElement(QStringLiteral("capacitor"));
    ICircuitElement *resistor = c->placeElement(QStringLiteral("resistor"));
    // The capacitor is placed first, so the resistor is element 1 in every row; the group decides
    // which element receives the parameter.
    ICircuitElement *element = group == QLatin1String("rparams") ? resistor : capacitor;
    PluginHost::setParameter(element, group, parameter, value);

    SubCircuitContents contents;
    // One exposed parameter, named P with original name P0 and group 0, pointing at the row's
    // element parameter.
    contents.parameters = {{element, group, QStringLiteral("P"), QStringLiteral("P0"), parameter, 0}};
    const QString path = PluginHost::writeSubCircuit(QStringLiteral("globals"), contents);
    const QDomDocument doc = parse(path);
    QCOMPARE(query(doc, ParametersPath).value(0).attribute(text(ParameterValue)), written);
    // The live circuit keeps what was written.
    IEditableProperties *properties = PluginHost::propertiesOf(element);
    // In the first row the resistor's R property reads 4k7 after writing, not Rload.
    QCOMPARE(properties->propertyValueString(PluginHost::propertyIndex(element, group, parameter)), written);
    c->removeGlobalVariable(QStringLiteral("Rload"));
}

// The two picture rows differ only in zoomFit, which picks the Alignment text; the no-picture row
// checks that an empty Pixmap element is still written.
void tst_SubCircuitWriter::symbol_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("zoomFit");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("alignment");
    // A 3 x 2 picture with one pixel at alpha 100, so the round trip must keep alpha and the exact
    // colour.
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    picture.setPixelColor(2, 1, QColor(250, 0, 0, 100));
    QTest::newRow("picture, zoom fit") << QSize(8, 4) << true << picture << "ZoomFit";
    QTest::newRow("picture, centred") << QSize(6, 6) << false << picture << "Center";
    QTest::newRow("no picture") << QSize(4, 2) << true << QImage() << "ZoomFit";
}

void tst_SubCircuitWriter::symbol()
{
    QFETCH(QSize, size);
    QFETCH(bool, zoomFit);
    QFETCH(QImage, picture);
    QFETCH(QString, alignment);
    ICircuitElement *gate = circuit()->placeElement(QStringLiteral("and_gate"));
    ICircuitElementNode *vdd = gate->elementNode(QStringLiteral("vdd"));

    SubCircuitContents contents;
    contents.symbol.size = size;
    contents.symbol.zoomFit = zoomFit;
    contents.symbol.picture = picture;
    // The first terminal is tied to the gate's vdd pin on element 0; the second has no element
    // node and no original name.
    contents.symbol.nodes = {{QPointF(-30.5, 10), vdd, gate->caption() + QStringLiteral("_vdd"), QStringLiteral("supply")},
                             {QPointF(20, -10), nullptr, QString(), QStringLiteral("loose")}};
    const QDomDocument doc = parse(PluginHost::writeSubCircuit(QStringLiteral("symbol"), contents));

    const QList<QDomElement> nodes = query(doc, TerminalNodesPath);
    QCOMPARE(nodes.size(), 2);
    // Coordinates are written without trailing zeros: -30.5 as "-30.5" and 10 as "10".
    QCOMPARE(nodes.at(0).attribute(text(X)), QStringLiteral("-30.5"));
    QCOMPARE(nodes.at(0).attribute(text(Y)), QStringLiteral("10"));
    QCOMPARE(nodes.at(0).attribute(text(ElementID)), QStringLiteral("0"));
    QCOMPARE(nodes.at(0).attribute(text(ElementNodeOriginalName)), gate->caption() + QStringLiteral("_vdd"));
    QCOMPARE(nodes.at(0).attribute(text(ElementNodeName)), QStringLiteral("supply"));
    QCOMPARE(nodes.at(0).attribute(text(ElementNodeType)), QStringLiteral("p"));
    QCOMPARE(nodes.at(0).attribute(text(Color)), vdd->color().name());
    // A loose terminal gets only X and Y, with no element ID, names, type or colour, even though a
    // name was given.
    QCOMPARE(attributes(nodes.at(1)), QStringList({QStringLiteral("X"), QStringLiteral("Y")}));

    // Pixmap and Dimensions follow SubCircuitInfo under the root.
    const QDomElement pixmap = doc.documentElement().firstChildElement(text(SubCircuitInfo)).nextSiblingElement();
    QCOMPARE(pixmap.tagName(), text(Pixmap));
    QCOMPARE(pixmap.attribute(text(Width)), QString::number(picture.width()));
    QCOMPARE(pixmap.attribute(text(Height)), QString::number(picture.height()));
    QByteArray bytes;
    QVERIFY(xmlUtils()->readBinaryData(pixmap, bytes));
    // Four bytes per pixel, so the 3 x 2 picture gives 24 bytes; a null picture gives 0 bytes, yet
    // the element is still present and readable.
    QCOMPARE(bytes.size(), picture.isNull() ? 0 : picture.width() * picture.height() * 4);
    // Uses the original size; for the null picture both sides are 0, so the comparison loops do
    // not run.
    const QImage back = pictureFromBytes(picture.width(), picture.height(), bytes);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            QCOMPARE(back.pixelColor(x, y), picture.pixelColor(x, y));

    const QDomElement dimensions = pixmap.nextSiblingElement();
    QCOMPARE(dimensions.tagName(), text(Dimensions));
    QCOMPARE(dimensions.attribute(text(Width)), QString::number(size.width()));
    QCOMPARE(dimensions.attribute(text(Height)), QString::number(size.height()));
    // ZoomFit when zoomFit is true and Center otherwise, whether or not there is a picture.
    QCOMPARE(dimensions.attribute(text(Alignment)), alignment);
}

// Calls writeSymbol directly with no XML utility service: the terminal is still written, but
// nothing is added beside SubCircuitInfo, so neither Pixmap nor Dimensions appears.
void tst_SubCircuitWriter::symbolWithoutXmlUtils()
{
    QDomDocument doc(text(DocumentType));
    QDomElement root = doc.createElement(text(SubCircuit));
    doc.appendChild(root);
    QDomElement info = doc.createElement(text(SubCircuitInfo));
    root.appendChild(info);
    SubCircuitSymbol symbol;
    symbol.nodes = {{QPointF(0, 10), nullptr, QString(), QStringLiteral("n")}};
    CSubCircuitWriter::writeSymbol(doc, info, symbol, nullptr);
    QCOMPARE(root.childNodes().size(), 1);
    QCOMPARE(info.firstChildElement(text(Nodes)).childNodes().size(), 1);
}

// r1 is element 0 and r2 element 1; both lists put r2's entry first, which shows the writer keeps
// the order of the contents.
void tst_SubCircuitWriter::exposedEntries()
{
    ICircuitElement *r1 = circuit()->placeElement(QStringLiteral("resistor"));
    ICircuitElement *r2 = circuit()->placeElement(QStringLiteral("resistor"));
    // Gives r2 a non-default TC1, so the written value 0.01 must come from the element.
    PluginHost::setParameter(r2, QStringLiteral("rparams"), QStringLiteral("TC1"), QStringLiteral("0.01"));

    SubCircuitContents contents;
    contents.outputVariables = {
        {r2, QStringLiteral("Vout"), QStringLiteral("R2_v"), QStringLiteral("OutVar"), QStringLiteral("v")},
        {r1, QStringLiteral("Vmag"), QStringLiteral("R1_vm"), QStringLiteral("OutVarAC"), QStringLiteral("vm")}};
    contents.parameters = {
        {r2, QStringLiteral("rparams"), QStringLiteral("Temp"), QStringLiteral("R2_TC1"), QStringLiteral("TC1"), 3},
        {r1, QStringLiteral("rparams"), QStringLiteral("Rx"), QStringLiteral("R1_R"), QStringLiteral("R"), 0},
        {r1, QStringLiteral("rparams"), QStringLiteral("Missing"), QStringLiteral("R1_Q"), QStringLiteral("Q"), 0}};
    const QDomDocument doc = parse(PluginHost::writeSubCircuit(QStringLiteral("exposed"), contents));

    const QList<QDomElement> variables = query(doc, OutputVariablesPath);
    QCOMPARE(variables.size(), 2);
    QCOMPARE(variables.at(0).attribute(text(ElementID)), QStringLiteral("1"));
    QCOMPARE(variables.at(0).attribute(text(Name)), QStringLiteral("Vout"));
    QCOMPARE(variables.at(0).attribute(text(OriginalName)), QStringLiteral("R2_v"));
    QCOMPARE(variables.at(0).attribute(text(OutVarType)), QStringLiteral("OutVar"));
    QCOMPARE(variables.at(0).attribute(text(OutVarName)), QStringLiteral("v"));
    QCOMPARE(variables.at(1).attribute(text(ElementID)), QStringLiteral("0"));
    QCOMPARE(variables.at(1).attribute(text(OutVarType)), QStringLiteral("OutVarAC"));

    const QList<QDomElement> parameters = query(doc, ParametersPath);
    QCOMPARE(parameters.size(), 3);
    QCOMPARE(parameters.at(0).attribute(text(ElementID)), QStringLiteral("1"));
    QCOMPARE(parameters.at(0).attribute(text(ParameterType)), QStringLiteral("rparams"));
    QCOMPARE(parameters.at(0).attribute(text(Name)), QStringLiteral("Temp"));
    QCOMPARE(parameters.at(0).attribute(text(OriginalName)), QStringLiteral("R2_TC1"));
    QCOMPARE(parameters.at(0).attribute(text(ElementParameter)), QStringLiteral("TC1"));
    QCOMPARE(parameters.at(0).attribute(text(Group)), QStringLiteral("3"));
    QCOMPARE(parameters.at(0).attribute(text(ParameterValue)), QStringLiteral("0.01"));
    // Group 0 is written as an empty attribute, and readGroup reads that empty value back as 0.
    QCOMPARE(readGroup(parameters.at(1)), 0);
    QVERIFY(parameters.at(1).hasAttribute(text(Group)));
    QCOMPARE(parameters.at(1).attribute(text(Group)), QString());
    // R was never set, so this is the value a freshly placed resistor holds.
    QCOMPARE(parameters.at(1).attribute(text(ParameterValue)), QStringLiteral("1k"));
    // No such parameter on the element: empty value, still written.
    QVERIFY(parameters.at(2).hasAttribute(text(ParameterValue)));
    QCOMPARE(parameters.at(2).attribute(text(ParameterValue)), QString());
}

// A placed entry may call a terminal and a parameter alike: the value
// written for the exposed parameter is the parameter's, not the node name.
void tst_SubCircuitWriter::exposedParameterFromItsOwnGroup()
{
    // A hand-written subcircuit whose terminal named R shares its name with the resistor parameter
    // R.
    const QString path = libraryDirectory() + QStringLiteral("/twin.subckt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE SubCircuit>\n<SubCircuit><CircuitInfo><Elements>"
               "<Element ID=\"0\" ElementType=\"resistor\" ModelName=\"\"/></Elements><Nodes/></CircuitInfo>"
               "<SubCircuitInfo><Nodes>"
               "<Node X=\"-30\" Y=\"0\" ElementID=\"0\" ElementNodeOriginalName=\"R0_p\" ElementNodeName=\"R\" "
               "ElementNodeType=\"e\" Color=\"#d02020\"/>"
               "<Node X=\"30\" Y=\"0\" ElementID=\"0\" ElementNodeOriginalName=\"R0_n\" ElementNodeName=\"n\" "
               "ElementNodeType=\"e\" Color=\"#d02020\"/>"
               "</Nodes><OutputVariables/><Parameters>"
               "<Parameter ElementID=\"0\" ParameterType=\"rparams\" Name=\"R\" OriginalName=\"R0_R\" "
               "ElementParameter=\"R\" Group=\"\" ParameterValue=\"1k\"/>"
               "</Parameters></SubCircuitInfo></SubCircuit>\n");
    file.close();
    // Registration makes "twin.subckt" a placeable element type.
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    ICircuitElement *twin = circuit()->placeElement(QStringLiteral("twin.subckt"));
    QVERIFY(twin);
    // Connecting terminal R to "drive" sets the Nodes group's R property, so two properties named
    // R coexist on one element.
    circuit()->connectTerminal(twin->elementNode(QStringLiteral("R")), QStringLiteral("drive"));
    PluginHost::setParameter(twin, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("5k"));
    QCOMPARE(PluginHost::propertiesOf(twin)->propertyValueString(
                 PluginHost::propertyIndex(twin, QStringLiteral("Nodes"), QStringLiteral("R"))),
             QStringLiteral("drive"));

    SubCircuitContents contents;
    // Exposes the rparams R; the expected value is 5k, not the node name "drive".
    contents.parameters = {{twin, QStringLiteral("rparams"), QStringLiteral("Rx"), QStringLiteral("X_R"), QStringLiteral("R"), 0}};
    const QDomDocument doc = parse(PluginHost::writeSubCircuit(QStringLiteral("holder"), contents));
    const QList<QDomElement> parameters = query(doc, ParametersPath);
    QCOMPARE(parameters.size(), 1);
    QCOMPARE(parameters.at(0).attribute(text(ParameterValue)), QStringLiteral("5k"));
}

// An empty fileName marks a refused name: empty, ".", "..", or anything with a slash or backslash.
// Every other name gets ".subckt" appended unchanged, even a whitespace-only name or one already
// ending in .subckt.
void tst_SubCircuitWriter::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("dot") << "." << "";
    QTest::newRow("dot dot") << ".." << "";
    QTest::newRow("into the parent") << "../escaped" << "";
    QTest::newRow("absolute") << "/tmp/escaped" << "";
    QTest::newRow("backslash") << "a\\b" << "";
    QTest::newRow("spaces are a name") << "  " << "  .subckt";
    QTest::newRow("dot inside") << "amp.v2" << "amp.v2.subckt";
    QTest::newRow("extension typed") << "amp.subckt" << "amp.subckt.subckt";
}

void tst_SubCircuitWriter::refusedNames()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    circuit()->placeElement(QStringLiteral("resistor"));
    // A listing of the library's parent, taken before writing, shows that nothing was created
    // outside the library directory.
    const QString parent = QFileInfo(libraryDirectory()).absolutePath();
    const QStringList before = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The writer is built directly so the test sees its Result rather than only a path.
    CSubCircuitWriter writer(circuit(), libraryDirectory());
    const CSubCircuitWriter::Result result = writer.writeSubCircuit(name, SubCircuitContents());
    QCOMPARE(result == CSubCircuitWriter::Result::Written, !fileName.isEmpty());
    QCOMPARE(QDir(libraryDirectory()).entryList(QDir::Files),
             fileName.isEmpty() ? QStringList() : QStringList(fileName));
    QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // The absolute-path row would otherwise have produced this file.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/escaped.subckt")));
}

void tst_SubCircuitWriter::openFailure()
{
    // A directory in the file's place: the file cannot be written.
    circuit()->placeElement(QStringLiteral("resistor"));
    // A directory with the target's name makes opening the file for writing fail.
    QVERIFY(QDir().mkpath(libraryDirectory() + QStringLiteral("/blocked.subckt")));
    CSubCircuitWriter writer(circuit(), libraryDirectory());
    QCOMPARE(writer.writeSubCircuit(QStringLiteral("blocked"), SubCircuitContents()),
             CSubCircuitWriter::Result::OpenFailed);
    // The writer neither removes nor replaces the directory, and leaves no other file behind.
    QVERIFY(QFileInfo(libraryDirectory() + QStringLiteral("/blocked.subckt")).isDir());
    QCOMPARE(QDir(libraryDirectory()).entryList(QDir::Files), QStringList());
}

// Pictures wider or taller than 128 are scaled so the longer side is 128, keeping the aspect: 1000
// x 200 gives 128 x 25 (25.6 truncated), and 20000 x 100 gives 128 x 1 rather than a zero height.
void tst_SubCircuitWriter::storedPicture_data()
{
    QTest::addColumn<QSize>("chosen");
    QTest::addColumn<QSize>("stored");
    QTest::newRow("small, as chosen") << QSize(60, 40) << QSize(60, 40);
    QTest::newRow("400 x 400") << QSize(400, 400) << QSize(128, 128);
    QTest::newRow("wide, aspect kept") << QSize(1000, 200) << QSize(128, 25);
    QTest::newRow("larger than a reader takes") << QSize(20000, 100) << QSize(128, 1);
}

void tst_SubCircuitWriter::storedPicture()
{
    QFETCH(QSize, chosen);
    QFETCH(QSize, stored);
    circuit()->placeElement(QStringLiteral("resistor"));
    SubCircuitContents contents;
    contents.symbol.picture = QImage(chosen, QImage::Format_ARGB32);
    contents.symbol.picture.fill(Qt::darkGreen);
    const QString path = PluginHost::writeSubCircuit(QStringLiteral("pictured"), contents);
    QVERIFY(!path.isEmpty());

    // Found by tag name under the root rather than by position.
    const QDomElement pixmap = parse(path).documentElement().firstChildElement(text(Pixmap));
    QByteArray bytes;
    QVERIFY(xmlUtils()->readBinaryData(pixmap, bytes));
    // Every stored picture reads back.
    const QImage read = pictureFromBytes(readInt(pixmap, text(Width)), readInt(pixmap, text(Height)), bytes);
    QCOMPARE(read.size(), stored);
    // The whole picture is one colour, so a single pixel shows that scaling kept it.
    QCOMPARE(read.pixelColor(0, 0), QColor(Qt::darkGreen));
    if (chosen == QSize(400, 400))
        qInfo("a 400 x 400 picture makes a file of %lld bytes", QFileInfo(path).size());
    // Every row must give a file under 150 KiB; the 400 x 400 row also prints the size for
    // information.
    QVERIFY(QFileInfo(path).size() < 150 * 1024);
}

void tst_SubCircuitWriter::temporaryProjectFile()
{
    // A user's files of the names once used for the temporary project.
    for (const char *name : {"/sckt.vmproj", "/tmp.vmproj"}) {
        QFile file(libraryDirectory() + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    circuit()->placeElement(QStringLiteral("resistor"));
    // Writing must not overwrite or remove those files, and it must leave no file in the temp
    // directory.
    QVERIFY(!PluginHost::writeSubCircuit(QStringLiteral("first"), SubCircuitContents()).isEmpty());
    for (const char *name : {"/sckt.vmproj", "/tmp.vmproj"}) {
        QFile file(libraryDirectory() + QLatin1String(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mine"));
    }
    QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::Files), QStringList());

    // No temporary file can be made: nothing is written, and the writer says why.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // A regular file, so pointing TMPDIR at it makes creating a temporary file fail.
    const QString blocker = libraryDirectory() + QStringLiteral("/not-a-folder");
    QFile(blocker).open(QIODevice::WriteOnly);
    qputenv("TMPDIR", QFile::encodeName(blocker));
    CSubCircuitWriter writer(circuit(), libraryDirectory());
    const CSubCircuitWriter::Result result = writer.writeSubCircuit(QStringLiteral("second"), SubCircuitContents());
    // Restored before any check, because a failed QCOMPARE returns from the function at once.
    qputenv("TMPDIR", tmpdir);
    QCOMPARE(result, CSubCircuitWriter::Result::ProjectFailed);
    // Result::ProjectFailed comes with an error string that explains the failure.
    QVERIFY(writer.errorString().startsWith(QStringLiteral("Could not create a temporary project file")));
    QVERIFY(!QFile::exists(libraryDirectory() + QStringLiteral("/second.subckt")));
}

QTEST_MAIN(tst_SubCircuitWriter)
#include "tst_subcircuitwriter.moc"
