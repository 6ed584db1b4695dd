/*
 * Tests CSubCircuitDesc, the description built from one library entry file. Constructing it from a
 * path reads the file, either through a quick pass or through the Qt DOM, as chosen by the static
 * setQuickPass. Its accessors answer names, nodes grouped by type, parameter and output maps, a
 * rendered symbol pixmap, the parsed document and readError. Entries are written either by
 * PluginHost::writeSubCircuit from elements placed in the host circuit, or as raw bytes by the
 * helpers here. init clears the circuit and the library before each test, so nothing carries over.
 * Descriptions are released through DescPtr, and several tests require the quick and DOM reads to
 * give equal answers.
 */
#include "pluginhost.h"

#include "csubcircuitdesc.h"
#include "descanswers.h"

#include "icircuitelementnode.h"

#include <QFile>
#include <QtTest>

#include <memory>

using PluginHost::circuit;

namespace {

struct DescDeleter
{
    // unique_ptr ends the object by calling destroySelf instead of using delete.
    void operator()(CSubCircuitDesc *desc) const { desc->destroySelf(); }
};
using DescPtr = std::unique_ptr<CSubCircuitDesc, DescDeleter>;

QColor pixel(const QPixmap &pixmap, const QPoint &point)
{
    return pixmap.toImage().pixelColor(point);
}

ICircuitElementNode *terminal(ICircuitElement *element, const char *name)
{
    return element->elementNode(QString::fromLatin1(name));
}

// Builds a symbol node at (x, 0). originalName, caption then "_" then node name (caption R1 with
// node p gives R1_p), is set only when terminal is non-null, so a null terminal gives an unbound
// node with an empty originalName.
SubCircuitSymbolNode symbolNode(ICircuitElementNode *terminal, const QString &name, qreal x = 0)
{
    SubCircuitSymbolNode node;
    node.position = QPointF(x, 0);
    node.terminal = terminal;
    node.name = name;
    if (terminal)
        node.originalName = terminal->element()->caption() + QLatin1Char('_') + terminal->nodeName();
    return node;
}

// A file of the test's library holding bytes; its path, or nothing when it
// could not be written.
QString writeLibraryFile(const QString &fileName, const QByteArray &bytes)
{
    const QString path = PluginHost::libraryDirectory() + QLatin1Char('/') + fileName;
    QFile file(path);
    // Callers test the result with isEmpty: a failed open or a short write gives an empty string
    // instead of a path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// An entry with these <Node> elements and nothing else.
QString writeNodesOnly(const QString &fileName, const QByteArray &nodes)
{
    // The nodes are wrapped in the smallest SubCircuit, SubCircuitInfo and Nodes frame, so the
    // entry has no symbol, parameters or outputs.
    return writeLibraryFile(fileName,
                            "<SubCircuit><SubCircuitInfo><Nodes>" + nodes + "</Nodes></SubCircuitInfo></SubCircuit>");
}

} // namespace

class tst_SubCircuitDesc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void stores();
    void nodeClassification();
    void picture_data();
    void picture();
    void pictureUsesItemColour();
    void reloadKeepsNothingOld();
    void reloadAfterDeletion();
    void queryInterface_data();
    void queryInterface();
    void badInput_data();
    void badInput();
    void documentOnDemand();
    void documentFollowsChangedFile_data();
    void documentFollowsChangedFile();
    void damageAnywhereReadsEmpty_data();
    void damageAnywhereReadsEmpty();
    void quickPassAnswersAsQtReader_data();
    void leadingFeffKept();
    void pictureInAnyForm_data();
    void pictureInAnyForm();
    void firstNodeOfANameGivesTheType_data();
    void firstNodeOfANameGivesTheType();
    void typesAskedInListingOrder_data();
    void typesAskedInListingOrder();
    void quickPassAnswersAsQtReader();

private:
    // A written library file whose symbol is size x zoomFit with that picture
    // and no nodes.
    QString writeSymbolOnly(const QString &name, const QSize &size, bool zoomFit, const QImage &picture);
};

// The host starts with an empty library, and every test needs its circuit.
void tst_SubCircuitDesc::initTestCase()
{
    PluginHost::cleanLibrary();
    QVERIFY(PluginHost::start());
    QVERIFY(circuit());
}

// Qt Test calls init before each test function and each data row, so placed elements and written
// entries never leak into the next one.
void tst_SubCircuitDesc::init()
{
    circuit()->clear();
    PluginHost::cleanLibrary();
}

QString tst_SubCircuitDesc::writeSymbolOnly(const QString &name, const QSize &size, bool zoomFit,
                                            const QImage &picture)
{
    // The entry is written from the host circuit with one resistor placed. Only the symbol's size,
    // fit and picture are set, so the file has no nodes.
    circuit()->placeElement(QStringLiteral("resistor"));
    SubCircuitContents contents;
    contents.symbol.size = size;
    contents.symbol.zoomFit = zoomFit;
    contents.symbol.picture = picture;
    return PluginHost::writeSubCircuit(name, contents);
}

void tst_SubCircuitDesc::stores()
{
    HostCircuit *c = circuit();
    ICircuitElement *source = c->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *r1 = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *r2 = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *cap = c->placeElement(QStringLiteral("capacitor"));
    QVERIFY(source && r1 && r2 && cap);
    // A divider: source p to r1 p, r1 n to r2 p, r2 n back to source n, with the capacitor on the
    // middle point. r1's R is set to 2k and the capacitor's IC to 0.5.
    c->connectTerminals(terminal(source, "p"), terminal(r1, "p"));
    c->connectTerminals(terminal(r1, "n"), terminal(r2, "p"));
    c->connectTerminals(terminal(r2, "n"), terminal(source, "n"));
    c->connectTerminals(terminal(cap, "p"), terminal(r2, "p"));
    PluginHost::setParameter(r1, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("2k"));
    PluginHost::setParameter(cap, QStringLiteral("igparams"), QStringLiteral("IC"), QStringLiteral("0.5"));

    SubCircuitContents contents;
    contents.symbol.nodes = {symbolNode(terminal(r1, "p"), QStringLiteral("in")),
                             symbolNode(terminal(r2, "p"), QStringLiteral("out"))};
    // Each parameter names its element, its group, the exported name, a caption_parameter original
    // name and the element's own parameter name; the exported name becomes the key the description
    // answers.
    contents.parameters = {
        {r1, QStringLiteral("rparams"), QStringLiteral("Rtop"), QStringLiteral("R1_R"), QStringLiteral("R"), 1},
        {r2, QStringLiteral("rparams"), QStringLiteral("Rbottom"), QStringLiteral("R2_R"), QStringLiteral("R"), 1},
        {cap, QStringLiteral("igparams"), QStringLiteral("Vstart"), QStringLiteral("C_IC"), QStringLiteral("IC"), 0},
        {source, QStringLiteral("sparams"), QStringLiteral("Shape"), QStringLiteral("V_W"), QStringLiteral("Waveform"), 0}};
    // One OutVar and one OutVarAC output, which must land in outputVariables and acOutputVariables
    // respectively.
    contents.outputVariables = {
        {r2, QStringLiteral("Vout"), QStringLiteral("R2_v"), QStringLiteral("OutVar"), QStringLiteral("v")},
        {r2, QStringLiteral("Vmag"), QStringLiteral("R2_vm"), QStringLiteral("OutVarAC"), QStringLiteral("vm")}};
    const QString path = PluginHost::writeSubCircuit(QStringLiteral("divider"), contents);
    QVERIFY(!path.isEmpty());

    DescPtr desc(new CSubCircuitDesc(path));
    QCOMPARE(desc->elementName(), QStringLiteral("divider.subckt"));
    QCOMPARE(desc->elementTypeName(), QStringLiteral("divider.subckt"));
    QCOMPARE(desc->elementKind(), 5);
    QCOMPARE(desc->subCircuitFilePath(), path);
    QVERIFY(desc->elementInfo().isEmpty());

    // The keys keep the file's order, not sorted order, where Rbottom would come first.
    QCOMPARE(desc->rParams().keys(), QStringList({QStringLiteral("Rtop"), QStringLiteral("Rbottom")}));
    QCOMPARE(desc->rParams()[QStringLiteral("Rtop")], QVariant(QStringLiteral("2k")));
    // r2's R was never set here, so 1k is the value the placed resistor already carried.
    QCOMPARE(desc->rParams()[QStringLiteral("Rbottom")], QVariant(QStringLiteral("1k")));
    QCOMPARE(desc->igParams().keys(), QStringList(QStringLiteral("Vstart")));
    QCOMPARE(desc->igParams()[QStringLiteral("Vstart")], QVariant(QStringLiteral("0.5")));
    // The source's Waveform, never set, is stored and read back as an empty string; output
    // variables likewise carry empty values.
    QCOMPARE(desc->sParams()[QStringLiteral("Shape")], QVariant(QStringLiteral("")));
    QVERIFY(desc->iParams().isEmpty());
    QVERIFY(desc->stParams().isEmpty());

    QCOMPARE(desc->outputVariables().keys(), QStringList(QStringLiteral("Vout")));
    QCOMPARE(desc->outputVariables()[QStringLiteral("Vout")], QVariant(QStringLiteral("")));
    QCOMPARE(desc->acOutputVariables().keys(), QStringList(QStringLiteral("Vmag")));

    QCOMPARE(desc->nodeNames(), QStringList({QStringLiteral("in"), QStringLiteral("out")}));
    // These entries get an invalid node colour, a zero symbol size and no symbol object.
    QCOMPARE(desc->nodeColor(QStringLiteral("in")), QColor());
    QCOMPARE(desc->symbolSize(), QSizeF(0, 0));
    QVERIFY(!desc->symbolObject());
    // The parsed document is shared, not re-read.
    QCOMPARE(desc->subCircuitDocument(), desc->subCircuitDocument());
    QCOMPARE(desc->subCircuitDocument().documentElement().tagName(), QStringLiteral("SubCircuit"));
}

void tst_SubCircuitDesc::nodeClassification()
{
    HostCircuit *c = circuit();
    // One element per terminal kind; the node names given below are the letters the type lists are
    // expected to sort them by.
    ICircuitElement *thermal = c->placeElement(QStringLiteral("thermal_resistor"));
    ICircuitElement *resistor = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *gate = c->placeElement(QStringLiteral("and_gate"));
    ICircuitElement *ground = c->placeElement(QStringLiteral("ground"));
    ICircuitElement *probe = c->placeElement(QStringLiteral("voltage_probe"));
    ICircuitElement *supply = c->placeElement(QStringLiteral("power_supply"));

    SubCircuitContents contents;
    contents.symbol.nodes = {symbolNode(terminal(thermal, "hot"), QStringLiteral("T")),
                             symbolNode(terminal(resistor, "p"), QStringLiteral("E")),
                             symbolNode(terminal(gate, "a"), QStringLiteral("D")),
                             symbolNode(terminal(ground, "gnd"), QStringLiteral("G")),
                             symbolNode(terminal(probe, "in"), QStringLiteral("A")),
                             symbolNode(terminal(supply, "vdd"), QStringLiteral("P")),
                             symbolNode(nullptr, QStringLiteral("U"))};
    const QString path = PluginHost::writeSubCircuit(QStringLiteral("letters"), contents);
    QVERIFY(!path.isEmpty());

    DescPtr desc(new CSubCircuitDesc(path));
    // The unbound node has no name in the file: it is listed with an empty one.
    QCOMPARE(desc->nodeNames(), QStringList({"T", "E", "D", "G", "A", "P", ""}));
    QCOMPARE(desc->typeTNodeNames(), QStringList({"T"}));
    // The E list also gathers the probe's node, whose own type reads "a", and the unbound node
    // with its empty name.
    QCOMPARE(desc->typeENodeNames(), QStringList({"E", "A", ""}));
    QCOMPARE(desc->typeDNodeNames(), QStringList({"D"}));
    QCOMPARE(desc->typeGNodeNames(), QStringList({"G"}));
    QCOMPARE(desc->typePNodeNames(), QStringList({"P"}));
    QCOMPARE(desc->nodeType(QStringLiteral("A")), QStringLiteral("a"));
    QCOMPARE(desc->nodeType(QStringLiteral("P")), QStringLiteral("p"));
    // An unknown node name gives a null string.
    QCOMPARE(desc->nodeType(QStringLiteral("nope")), QString());
}

void tst_SubCircuitDesc::picture_data()
{
    QTest::addColumn<bool>("zoomFit");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QColor>>("colours");

    const QColor white(Qt::white), black(Qt::black), cyan(Qt::cyan), red(Qt::red), blue(Qt::blue);
    // The 8 x 4 body: canvas 90 x 50, body (5,5)..(84,44), outline on its outermost pixels.
    const QList<QPoint> frame = {{0, 0}, {4, 25}, {89, 49}, {85, 25}, {45, 45}, // margin
                                 {5, 5}, {84, 5}, {5, 44}, {84, 44}, {45, 5}, {5, 25}, {84, 25}, {45, 44}}; // outline
    const QList<QColor> frameColours = {white, white, white, white, white,
                                        black, black, black, black, black, black, black, black};

    // With no picture the body's inside is filled with the item colour, cyan at this point.
    QTest::newRow("no picture: body in the item colour")
        << true << QImage() << (frame + QList<QPoint>{{6, 6}, {83, 43}, {45, 25}})
        << (frameColours + QList<QColor>{cyan, cyan, cyan});

    QImage redBlock(20, 10, QImage::Format_ARGB32);
    redBlock.fill(red);
    // Centred on ((80 + 9) / 2, (40 + 9) / 2) = (44, 24): x 34..53, y 19..28.
    QTest::newRow("Center: natural size, centred")
        << false << redBlock
        << (frame + QList<QPoint>{{34, 19}, {53, 28}, {44, 24}, {33, 19}, {54, 28}, {34, 18}, {34, 29}})
        << (frameColours + QList<QColor>{red, red, red, cyan, cyan, cyan, cyan});

    QImage large(200, 100, QImage::Format_ARGB32);
    large.fill(red);
    // A picture larger than the canvas covers the margin as well, but the outline is drawn over it
    // and stays black.
    QTest::newRow("Center: larger than the canvas, outline on top")
        << false << large << QList<QPoint>{{0, 0}, {89, 49}, {45, 25}, {5, 5}, {84, 44}}
        << QList<QColor>{red, red, red, black, black};

    // Left pixel black, right pixel blue; scaled to fit, the body's left half must read black and
    // its right half blue.
    QImage halves(2, 1, QImage::Format_ARGB32);
    halves.setPixelColor(0, 0, black);
    halves.setPixelColor(1, 0, blue);
    QTest::newRow("ZoomFit: scaled into the body")
        << true << halves << (frame + QList<QPoint>{{8, 25}, {81, 25}, {8, 8}, {81, 41}})
        << (frameColours + QList<QColor>{black, blue, black, blue});
}

void tst_SubCircuitDesc::picture()
{
    QFETCH(bool, zoomFit);
    QFETCH(QImage, picture);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QColor>, colours);

    const QString path = writeSymbolOnly(QStringLiteral("symbol"), QSize(8, 4), zoomFit, picture);
    QVERIFY(!path.isEmpty());
    DescPtr desc(new CSubCircuitDesc(path));
    const QPixmap pixmap = desc->symbolPixmap();
    // The canvas size comes from the 8 x 4 size alone, whatever the picture.
    QCOMPARE(pixmap.size(), QSize(90, 50));
    for (int i = 0; i < points.size(); ++i) {
        QCOMPARE(pixel(pixmap, points.at(i)), colours.at(i));
    }
}

void tst_SubCircuitDesc::pictureUsesItemColour()
{
    // A 2 x 2 symbol gives a 30 x 30 canvas whose middle, (15, 15), lies inside the body.
    const QString path = writeSymbolOnly(QStringLiteral("coloured"), QSize(2, 2), true, QImage());
    CSubCircuitComponent *component = CSubCircuitComponent::instance();
    // The colour is taken when the description is built: red at construction stays red after the
    // property turns cyan, until reload() draws again. Ending on cyan leaves the property as other
    // tests expect.
    QVERIFY(component->setProperty("SubCircuitItemColorName", QStringLiteral("red")));
    DescPtr desc(new CSubCircuitDesc(path));
    QVERIFY(component->setProperty("SubCircuitItemColorName", QStringLiteral("cyan")));
    QCOMPARE(pixel(desc->symbolPixmap(), QPoint(15, 15)), QColor(Qt::red));
    desc->reload();
    QCOMPARE(pixel(desc->symbolPixmap(), QPoint(15, 15)), QColor(Qt::cyan));
}

void tst_SubCircuitDesc::reloadKeepsNothingOld()
{
    HostCircuit *c = circuit();
    ICircuitElement *r1 = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *r2 = c->placeElement(QStringLiteral("resistor"));
    // The first version has three nodes, one parameter and one output variable.
    SubCircuitContents first;
    first.symbol.nodes = {symbolNode(terminal(r1, "p"), QStringLiteral("a")),
                          symbolNode(terminal(r1, "n"), QStringLiteral("b")),
                          symbolNode(terminal(r2, "n"), QStringLiteral("c"))};
    first.parameters = {{r1, QStringLiteral("rparams"), QStringLiteral("Rold"), QString(), QStringLiteral("R"), 0}};
    first.outputVariables = {{r1, QStringLiteral("old_v"), QString(), QStringLiteral("OutVar"), QStringLiteral("v")}};
    const QString path = PluginHost::writeSubCircuit(QStringLiteral("changing"), first);
    DescPtr desc(new CSubCircuitDesc(path));
    QCOMPARE(desc->nodeNames().size(), 3);

    SubCircuitContents second;
    second.symbol.nodes = {symbolNode(terminal(r2, "p"), QStringLiteral("z"))};
    second.symbol.size = QSize(4, 2);
    second.parameters = {{r2, QStringLiteral("rparams"), QStringLiteral("Rnew"), QString(), QStringLiteral("R"), 0}};
    // Rewriting under the same name gives the same path, so reload() reads the new contents into
    // the existing description.
    QCOMPARE(PluginHost::writeSubCircuit(QStringLiteral("changing"), second), path);
    desc->reload();

    // Nothing from the first version survives: one node, the new parameter, no outputs, and a 4 x
    // 2 symbol giving (40 + 10) x (20 + 10) pixels.
    QCOMPARE(desc->nodeNames(), QStringList(QStringLiteral("z")));
    QCOMPARE(desc->typeENodeNames(), QStringList(QStringLiteral("z")));
    QCOMPARE(desc->rParams().keys(), QStringList(QStringLiteral("Rnew")));
    QVERIFY(desc->outputVariables().isEmpty());
    QCOMPARE(desc->symbolPixmap().size(), QSize(50, 30));
    QCOMPARE(desc->elementTypeName(), QStringLiteral("changing.subckt"));
}

void tst_SubCircuitDesc::reloadAfterDeletion()
{
    const QString path = QFINDTESTDATA("data/valid.subckt");
    const QString copy = PluginHost::libraryDirectory() + QStringLiteral("/gone.subckt");
    QVERIFY(QFile::copy(path, copy));
    DescPtr desc(new CSubCircuitDesc(copy));
    QCOMPARE(desc->nodeNames().size(), 2);
    // After the file is gone, reload() keeps what comes from the path (name, path, kind) but
    // empties every answer read from the contents.
    QVERIFY(QFile::remove(copy));
    desc->reload();
    QCOMPARE(desc->elementName(), QStringLiteral("gone.subckt"));
    QCOMPARE(desc->subCircuitFilePath(), copy);
    QCOMPARE(desc->elementKind(), 5);
    QVERIFY(desc->nodeNames().isEmpty());
    QVERIFY(desc->rParams().isEmpty());
    QVERIFY(desc->outputVariables().isEmpty());
    QVERIFY(desc->symbolPixmap().isNull());
    QVERIFY(desc->subCircuitDocument().documentElement().isNull());
    QCOMPARE(desc->nodeType(QStringLiteral("in")), QString());
}

void tst_SubCircuitDesc::queryInterface_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("answered");
    QTest::newRow("class") << "CSubCircuitDesc" << true;
    QTest::newRow("IElementDesc") << "IElementDesc" << true;
    QTest::newRow("IElementBasicParametersDesc") << "IElementBasicParametersDesc" << true;
    QTest::newRow("IElementDescNodeInfo") << "IElementDescNodeInfo" << true;
    QTest::newRow("ISubCircuitElementDesc") << "ISubCircuitElementDesc" << true;
    QTest::newRow("ICircuitElementSymbol") << "ICircuitElementSymbol" << true;
    QTest::newRow("QObject") << "QObject" << false;
    QTest::newRow("interface id") << "com.tarnwick.IElementDesc/1.0" << false;
    QTest::newRow("other case") << "ielementdesc" << false;
    QTest::newRow("IQueryable") << "IQueryable" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_SubCircuitDesc::queryInterface()
{
    QFETCH(QString, name);
    QFETCH(bool, answered);
    DescPtr desc(new CSubCircuitDesc(QFINDTESTDATA("data/valid.subckt")));
    // out starts as a non-null marker so the test can see a refused query writing null into it.
    void *out = reinterpret_cast<void *>(quintptr(1));
    QCOMPARE(desc->queryInterface(name, &out), answered);
    if (!answered) {
        QVERIFY(!out);
        QVERIFY(!desc->queryInterface(name, nullptr));
        return;
    }
    void *expected = nullptr;
    CSubCircuitDesc *object = desc.get();
    // Each interface base can sit at its own address, so the expected pointer is cast to the exact
    // type asked for.
    if (name == QLatin1String("CSubCircuitDesc"))
        expected = object;
    else if (name == QLatin1String("IElementDesc"))
        expected = static_cast<IElementDesc *>(object);
    else if (name == QLatin1String("IElementBasicParametersDesc"))
        expected = static_cast<IElementBasicParametersDesc *>(object);
    else if (name == QLatin1String("IElementDescNodeInfo"))
        expected = static_cast<IElementDescNodeInfo *>(object);
    else if (name == QLatin1String("ISubCircuitElementDesc"))
        expected = static_cast<ISubCircuitElementDesc *>(object);
    else if (name == QLatin1String("ICircuitElementSymbol"))
        expected = static_cast<ICircuitElementSymbol *>(object);
    QCOMPARE(out, expected);
    QVERIFY(!desc->queryInterface(name, nullptr));
}

void tst_SubCircuitDesc::badInput_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("rParams");
    QTest::addColumn<int>("iParams");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("acOutputs");
    QTest::addColumn<QSize>("symbol");     // invalid: no symbol picture
    QTest::addColumn<QColor>("bodyLeft");  // at (8, 25); invalid: not checked
    QTest::addColumn<QString>("damage");   // start of readError(); empty: read well

    const QColor cyan(Qt::cyan), black(Qt::black), none;
    const QSize body(70, 50), noSymbol;
    // Per row: expected counts, canvas size and the body's left colour. Missing sections read as
    // nothing, while other content still reads. An unusable picture leaves a cyan body, as with no
    // picture. Unusable dimensions leave no symbol at all. Non-numeric dimensions read 0 and give
    // just the margins, 0 x 10 + 10 = 10 pixels square.
    QTest::newRow("valid") << "valid" << 2 << 1 << 0 << 1 << 0 << body << black << QString();
    QTest::newRow("empty file") << "empty" << 0 << 0 << 0 << 0 << 0 << noSymbol << none
        << QString("not XML: ");
    QTest::newRow("not XML") << "notxml" << 0 << 0 << 0 << 0 << 0 << noSymbol << none
        << QString("not XML: ");
    QTest::newRow("truncated XML") << "truncated" << 0 << 0 << 0 << 0 << 0 << noSymbol << none
        << QString("not XML: ");
    QTest::newRow("other root name") << "otherroot" << 2 << 1 << 0 << 1 << 0 << body << black
        << QString("root element is <Library>, not <SubCircuit>");
    QTest::newRow("no SubCircuitInfo") << "no-subcircuitinfo" << 0 << 0 << 0 << 0 << 0 << body << black << QString();
    QTest::newRow("no Nodes") << "no-nodes" << 0 << 1 << 0 << 1 << 0 << body << black << QString();
    QTest::newRow("no Parameters") << "no-parameters" << 2 << 0 << 0 << 1 << 0 << body << black << QString();
    QTest::newRow("no OutputVariables") << "no-outputvariables" << 2 << 1 << 0 << 0 << 0 << body << black << QString();
    QTest::newRow("no Pixmap") << "no-pixmap" << 2 << 1 << 0 << 1 << 0 << body << cyan << QString();
    QTest::newRow("no Dimensions: 5 x 5") << "no-dimensions" << 2 << 1 << 0 << 1 << 0 << QSize(60, 60) << black << QString();
    QTest::newRow("huge dimensions") << "huge-dimensions" << 2 << 1 << 0 << 1 << 0 << noSymbol << none << QString();
    QTest::newRow("overflowing dimensions") << "overflowing-dimensions" << 2 << 1 << 0 << 1 << 0 << noSymbol << none << QString();
    QTest::newRow("largest the size dialog makes: 100 x 50") << "dialog-largest-dimensions" << 2 << 1 << 0 << 1 << 0
        << QSize(1010, 510) << black << QString();
    QTest::newRow("one grid point beyond the bound") << "beyond-dimensions" << 2 << 1 << 0 << 1 << 0 << noSymbol
        << none << QString();
    QTest::newRow("1638 x 1638: a 1 GB canvas") << "old-cap-dimensions" << 2 << 1 << 0 << 1 << 0 << noSymbol << none
        << QString();
    QTest::newRow("200,000 nested elements") << "deep" << 0 << 0 << 0 << 0 << 0 << noSymbol << none
        << QString("nested deeper than 256 elements");
    QTest::newRow("negative dimensions") << "negative-dimensions" << 2 << 1 << 0 << 1 << 0 << noSymbol << none << QString();
    QTest::newRow("fewer picture bytes than announced") << "short-picture" << 2 << 1 << 0 << 1 << 0 << body << cyan << QString();
    QTest::newRow("huge picture") << "huge-picture" << 2 << 1 << 0 << 1 << 0 << body << cyan << QString();
    QTest::newRow("overflowing picture") << "overflowing-picture" << 2 << 1 << 0 << 1 << 0 << body << cyan << QString();
    QTest::newRow("negative picture") << "negative-picture" << 2 << 1 << 0 << 1 << 0 << body << cyan << QString();
    QTest::newRow("non-numeric numbers read 0") << "nonnumeric" << 2 << 1 << 0 << 1 << 0 << QSize(10, 10) << none << QString();
    QTest::newRow("unknown parameter types ignored") << "unknown-parameter-types" << 2 << 1 << 0 << 1 << 0 << body << black << QString();
    QTest::newRow("repeated names: later wins") << "repeated-names" << 2 << 1 << 1 << 1 << 1 << body << black << QString();
}

void tst_SubCircuitDesc::badInput()
{
    QFETCH(QString, file);
    QFETCH(int, nodes);
    QFETCH(int, rParams);
    QFETCH(int, iParams);
    QFETCH(int, outputs);
    QFETCH(int, acOutputs);
    QFETCH(QSize, symbol);
    QFETCH(QColor, bodyLeft);
    QFETCH(QString, damage);

    QString path = QFINDTESTDATA(QStringLiteral("data/%1.subckt").arg(file));
    // This entry is written into the library at run time instead of being kept as data.
    if (file == QLatin1String("deep")) {
        // 1.4 MB, so made here rather than kept.
        path = PluginHost::libraryDirectory() + QStringLiteral("/deep.subckt");
        QFile deep(path);
        QVERIFY(deep.open(QIODevice::WriteOnly));
        // 200,000 nested <a> elements inside the root; the read must refuse it with the nesting
        // error and keep nothing.
        deep.write("<SubCircuit>" + QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000)
                   + "</SubCircuit>");
    }
    QVERIFY(!path.isEmpty());
    DescPtr desc(new CSubCircuitDesc(path));
    // The type name is the file's base name plus ".subckt", whatever the contents.
    QCOMPARE(desc->elementTypeName(), file + QStringLiteral(".subckt"));
    QCOMPARE(desc->elementKind(), 5);
    // An empty damage expects no error; otherwise the error must begin with the given text. On
    // failure the actual error is printed.
    QVERIFY2(damage.isEmpty() ? desc->readError().isEmpty() : desc->readError().startsWith(damage),
             qPrintable(desc->readError()));
    QCOMPARE(desc->nodeNames().size(), nodes);
    QCOMPARE(desc->rParams().count(), rParams);
    QCOMPARE(desc->iParams().count(), iParams);
    // No data file fills these other groups.
    QCOMPARE(desc->stParams().count() + desc->igParams().count() + desc->sParams().count(), 0);
    QCOMPARE(desc->outputVariables().count(), outputs);
    QCOMPARE(desc->acOutputVariables().count(), acOutputs);
    // An invalid expected size means no symbol pixmap at all; an invalid colour skips the pixel
    // check.
    if (symbol.isValid()) {
        QCOMPARE(desc->symbolPixmap().size(), symbol);
        if (bodyLeft.isValid())
            QCOMPARE(pixel(desc->symbolPixmap(), QPoint(8, 25)), bodyLeft);
    } else {
        QVERIFY(desc->symbolPixmap().isNull());
    }
    // For repeated names the later parameter value wins within each group, and node "in" is listed
    // both as E and as D, while nodeType answers the first.
    if (file == QLatin1String("repeated-names")) {
        QCOMPARE(desc->rParams()[QStringLiteral("R")], QVariant(QStringLiteral("2k")));
        QCOMPARE(desc->iParams()[QStringLiteral("R")], QVariant(QStringLiteral("7")));
        QCOMPARE(desc->typeENodeNames(), QStringList(QStringLiteral("in")));
        QCOMPARE(desc->typeDNodeNames(), QStringList(QStringLiteral("in")));
        QCOMPARE(desc->nodeType(QStringLiteral("in")), QStringLiteral("e")); // the first match
    }
}


void tst_SubCircuitDesc::documentOnDemand()
{
    const QString path = QFINDTESTDATA("data/valid.subckt");
    DescPtr desc(new CSubCircuitDesc(path));
    const QDomDocument first = desc->subCircuitDocument();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument parsed;
    QVERIFY(parsed.setContent(&file));
    // The document the description hands out must print the same as a fresh DOM parse of the file.
    QCOMPARE(first.toString(), parsed.toString());
    // Built once: every later call answers that very document.
    QCOMPARE(desc->subCircuitDocument(), first);
}

void tst_SubCircuitDesc::documentFollowsChangedFile_data()
{
    QTest::addColumn<QByteArray>("replacement"); // empty: the file is removed
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QString>("root");
    QTest::newRow("other nodes")
        << QByteArray("<SubCircuit><SubCircuitInfo><Nodes><Node ElementNodeName=\"z\" ElementNodeType=\"d\"/>"
                      "</Nodes></SubCircuitInfo></SubCircuit>")
        << QStringList{QStringLiteral("z")} << QStringLiteral("SubCircuit");
    QTest::newRow("damaged") << QByteArray("<SubCircuit><Sub") << QStringList() << QString();
    QTest::newRow("removed") << QByteArray() << QStringList() << QString();
}

// A file rewritten after it was read and before the watcher reloads it: the
// document and the description's answers come from the same contents.
void tst_SubCircuitDesc::documentFollowsChangedFile()
{
    QFETCH(QByteArray, replacement);
    QFETCH(QStringList, nodes);
    QFETCH(QString, root);
    // The description first reads the two-node copy; the file is then removed or rewritten before
    // anything else is asked.
    const QString copy = PluginHost::libraryDirectory() + QStringLiteral("/changed.subckt");
    QVERIFY(QFile::copy(QFINDTESTDATA("data/valid.subckt"), copy));
    DescPtr desc(new CSubCircuitDesc(copy));
    QCOMPARE(desc->nodeNames().size(), 2);

    if (replacement.isEmpty()) {
        QVERIFY(QFile::remove(copy));
    } else {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(replacement) == replacement.size());
    }
    // A damaged or removed file gives a null root, whose tag name is empty and compares equal to
    // the null string in the row.
    QCOMPARE(desc->subCircuitDocument().documentElement().tagName(), root);
    QCOMPARE(desc->nodeNames(), nodes);
    // Only the "other nodes" row has a node z, typed "d".
    QCOMPARE(desc->nodeType(QStringLiteral("z")), nodes.isEmpty() ? QString() : QStringLiteral("d"));
    QCOMPARE(desc->elementTypeName(), QStringLiteral("changed.subckt"));
}

void tst_SubCircuitDesc::damageAnywhereReadsEmpty_data()
{
    QTest::addColumn<QByteArray>("damage");
    QTest::newRow("unclosed element at the end") << QByteArray("<oops");
    QTest::newRow("second root") << QByteArray("<Other/>");
    QTest::newRow("stray end tag") << QByteArray("</SubCircuit>");
}

// The nodes and parameters come before the fault: none of them stays.
void tst_SubCircuitDesc::damageAnywhereReadsEmpty()
{
    QFETCH(QByteArray, damage);
    QFile valid(QFINDTESTDATA("data/valid.subckt"));
    QVERIFY(valid.open(QIODevice::ReadOnly));
    // The damage comes after all the valid content, yet every answer must be empty: nothing read
    // before the fault is kept.
    const QString path = writeLibraryFile(QStringLiteral("damaged.subckt"), valid.readAll() + damage);
    QVERIFY(!path.isEmpty());

    DescPtr desc(new CSubCircuitDesc(path));
    QVERIFY(desc->nodeNames().isEmpty());
    QVERIFY(desc->rParams().isEmpty());
    QVERIFY(desc->outputVariables().isEmpty());
    QVERIFY(desc->symbolPixmap().isNull());
    QVERIFY(desc->subCircuitDocument().documentElement().isNull());
    QCOMPARE(desc->nodeType(QStringLiteral("in")), QString());
}

namespace {

// A small entry with everything the description reads; rows change parts of it.
const QByteArray Plain = "<!DOCTYPE SubCircuit>\n"
                         "<SubCircuit>\n"
                         " <CircuitInfo>\n"
                         "  <Elements/>\n"
                         " </CircuitInfo>\n"
                         " <SubCircuitInfo>\n"
                         "  <Nodes>\n"
                         "   <Node ElementNodeName=\"in\" ElementNodeType=\"e\" X=\"-30\" Y=\"0\"/>\n"
                         "   <Node ElementNodeName=\"ctl\" ElementNodeType=\"d\"/>\n"
                         "  </Nodes>\n"
                         "  <OutputVariables>\n"
                         "   <OutputVariable Name=\"Vout\" OutVarType=\"OutVar\"/>\n"
                         "   <OutputVariable Name=\"Vm\" OutVarType=\"OutVarAC\"/>\n"
                         "  </OutputVariables>\n"
                         "  <Parameters>\n"
                         "   <Parameter Name=\"R\" ParameterType=\"rparams\" ParameterValue=\"1k\"/>\n"
                         "  </Parameters>\n"
                         " </SubCircuitInfo>\n"
                         " <Pixmap Encoding=\"base64\" Height=\"2\" Length=\"16\" Width=\"2\">"
                         "AAAA/wAAAP8AAAD/AAAA/w==</Pixmap>\n"
                         " <Dimensions Alignment=\"ZoomFit\" Height=\"4\" Width=\"6\"/>\n"
                         "</SubCircuit>\n";

QByteArray changed(const QByteArray &from, const QByteArray &to)
{
    // Every occurrence of from is replaced; the assertion, active only in debug builds, catches a
    // from that is absent.
    QByteArray bytes = Plain;
    Q_ASSERT(bytes.contains(from));
    return bytes.replace(from, to);
}

QByteArray nested(int levels)
{
    // With SubCircuit and CircuitInfo above, levels 254 gives 256 nesting levels in all and 255
    // gives 257.
    return changed("<Elements/>", QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels));
}

QByteArray utf16(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    // FF FE marks little-endian UTF-16, while the code units are copied in the host's byte order,
    // so the two agree only on little-endian machines.
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

// pugixml either answers exactly what the DOM answers or leaves the file to
// it: rows it reads alone (quick) and rows it must leave.
void tst_SubCircuitDesc::quickPassAnswersAsQtReader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("quick");
    QTest::addColumn<bool>("wellFormed"); // as the DOM judges
    bool wellFormed = true;
    // wellFormed is captured by reference, so setting it false below changes every row added after
    // that point.
    auto row = [&wellFormed](const char *name, const QByteArray &bytes, bool quick) {
        QTest::newRow(name) << bytes << quick << wellFormed;
    };
    const QByteArray inName = "ElementNodeName=\"in\"";
    const QByteArray value = "ParameterValue=\"1k\"";
    const QByteArray picture = "AAAA/wAAAP8AAAD/AAAA/w==";

    // Rows marked true must be read by the quick pass itself; the others must fall back to the DOM
    // with the same answers.
    row("as our writer writes", Plain, true);
    row("declaration", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + Plain, true);
    row("declaration: single quotes, no encoding", QByteArray("<?xml version='1.0'?>") + Plain, true);
    row("declaration: spaces, lower-case encoding", QByteArray("<?xml version = \"1.0\"  encoding='utf-8' ?>") + Plain, true);
    row("no document type", changed("<!DOCTYPE SubCircuit>\n", ""), true);
    row("predefined entities in values", changed(inName, "ElementNodeName=\"a&lt;b&gt;c&amp;d&apos;e&quot;f\""), true);
    row("character references in values, not made spaces", changed("Name=\"Vout\"", "Name=\"&#86;&#x6F;&#x75;t&#9;&#10;&#13;&#x1F600;&#xe9;\""), true);
    row("tab and line feed in values read as spaces", changed(value, "ParameterValue=\"a\tb\nc  d\""), true);
    row("UTF-8 in values", changed(inName, "ElementNodeName=\"\xC2\xB5\xCE\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""), true);
    row("DEL and a C1 control in values", changed(value, "ParameterValue=\"\x7F\xC2\x85\""), true);
    row("comments everywhere", QByteArray("<!-- before -->\n")
               + changed("<Nodes>", "<Nodes><!-- a - b -->").replace(picture, "AAAA/wAA<!-- x -->AP8AAAD/AAAA/w==")
               + "<!---->\n", true);
    row("CDATA outside the picture", changed("<Elements/>", "<Elements><![CDATA[<a> &b; ]]]></Elements>"), true);
    row("spaces inside tags", changed("<Node ElementNodeName=\"in\" ElementNodeType=\"e\" X=\"-30\" Y=\"0\"/>",
                   "<Node  ElementNodeName = 'in'\n\tElementNodeType=\"e\" X=\"-30\" Y=\"0\"  />")
               .replace("</Nodes>", "</Nodes \n>"), true);
    row("CR LF line ends", QByteArray(Plain).replace("\n", "\r\n"), true);
    row("picture's text across elements and white space", changed(picture, "\n  AAAA/wAA<b>AP8AAAD/</b>  <c/>\n  AAAA/w==\n "), true);
    row("other root: still read", changed("<SubCircuit>", "<Library>").replace("</SubCircuit>", "</Library>"), true);
    row("256 levels", nested(254), true);
    row("large picture", changed(picture, QByteArray(300000, 'A')), true);
    row("quotes, ]]> and > in values", changed(value, "ParameterValue='say \"1k\" ]]> >'"), true);
    row("empty values", changed(value, "ParameterValue=\"\""), true);
    row("a second SubCircuitInfo and Nodes", changed("</SubCircuitInfo>", "<Nodes><Node ElementNodeName=\"x\"/></Nodes></SubCircuitInfo>"
                                        "<SubCircuitInfo><Nodes><Node ElementNodeName=\"y\"/></Nodes></SubCircuitInfo>"), true);
    row("byte order mark", QByteArray("\xEF\xBB\xBF") + Plain, true);
    row("byte order mark and declaration", QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>") + Plain, true);
    row("declaration: standalone", QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>") + Plain, true);
    row("references in text", changed("<Elements/>", "<Elements>a&lt;&#x42;&#67;&amp;</Elements>"), true);
    row("carriage return in a value", changed(value, "ParameterValue=\"a\r\nb\rc\""), true);
    row("reference in the picture's text", changed(picture, "AAAA&#47;wAAAP8AAAD/AAAA/w=="), true);
    row("CDATA in the picture", changed(picture, "<![CDATA[AAAA/wAAAP8AAAD/AAAA/w==]]>"), true);
    row("CR LF in the picture's text", changed(picture, "AAAA/wAA\r\nAP8AAAD/AAAA/w=="), true);
    // An <Elements> start tag with 33 empty attributes, a0 to a32.
    QByteArray many = "<Elements";
    for (int i = 0; i < 33; ++i)
        many += " a" + QByteArray::number(i) + "=\"\"";
    row("33 attributes", changed("<Elements/>", many + "/>"), true);

    // Left to the DOM: what pugixml alone does not vouch for...
    row("document type with declarations", changed("<!DOCTYPE SubCircuit>", "<!DOCTYPE SubCircuit [<!ENTITY r \"2k\">]>").replace("1k", "&r;"), false);
    row("document type with a system identifier", changed("<!DOCTYPE SubCircuit>", "<!DOCTYPE SubCircuit SYSTEM \"subcircuit.dtd\">"), false);
    row("processing instruction", changed("<Elements/>", "<?app data?>"), false);
    row("UTF-16", utf16(Plain), false);
    row("Latin-1 declared", QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + changed(value, "ParameterValue=\"1\xB5\""), false);
    row("namespace declaration", changed("<Elements/>", "<Elements xmlns=\"urn:x\"/>"), false);
    row("name beyond ASCII", changed("<Elements/>", "<Gr\xC3\xB6\xC3\x9F" "e/>"), false);
    row("ASCII declared", QByteArray("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>") + Plain, false);
    row("white space only from references", changed("<Elements/>", "<Elements>&#32;&#x20;</Elements>"), false);
    // ... and files that are not well-formed.
    wellFormed = false;
    // The DOM reads namespaces: its document of such an entry was empty.
    row("namespace prefix undeclared", changed("<Elements/>", "<x:Elements/>"), false);
    row("no space after DOCTYPE", changed("<!DOCTYPE SubCircuit>", "<!DOCTYPESubCircuit>"), false);
    row("declaration after a comment", QByteArray("<!-- c --><?xml version=\"1.0\"?>") + Plain, false);
    row("declaration: encoding before version", QByteArray("<?xml encoding=\"UTF-8\" version=\"1.0\"?>") + Plain, false);
    row("declaration: version 1.1", QByteArray("<?xml version=\"1.1\"?>") + Plain, false);
    row("text before the root", changed("<!DOCTYPE SubCircuit>\n", "<!DOCTYPE SubCircuit>\nx"), false);
    row("CDATA after the root", Plain + "<![CDATA[x]]>", false);
    row("reference to a surrogate", changed(value, "ParameterValue=\"&#xD800;\""), false);
    row("reference beyond Unicode", changed(value, "ParameterValue=\"&#x110000;\""), false);
    row("reference of many digits", changed(value, "ParameterValue=\"&#0000000000000000000065;&#99999999999999999999;\""), false);
    row("reference without its semicolon", changed(value, "ParameterValue=\"&#65 \""), false);
    row("'&lt' without its semicolon", changed("<Elements/>", "<Elements>&lt</Elements>"), false);
    row("byte 0", changed(value, QByteArray("ParameterValue=\"a\0b\"", 19)), false);
    row("Latin-1 byte undeclared", changed(value, "ParameterValue=\"1\xB5\""), false);
    row("undeclared entity", changed(value, "ParameterValue=\"&nbsp;\""), false);
    row("repeated attribute", changed(inName, "ElementNodeName=\"in\" ElementNodeName=\"x\""), false);
    row("'<' in a value", changed(value, "ParameterValue=\"a<b\""), false);
    row("'&' alone in a value", changed(value, "ParameterValue=\"a & b\""), false);
    row("end tag of another element", changed("</Nodes>", "</Node>"), false);
    row("no space between attributes", changed("X=\"-30\" Y", "X=\"-30\"Y"), false);
    row("double hyphen in a comment", changed("<Elements/>", "<!-- a -- b -->"), false);
    row("comment ending in a hyphen", changed("<Elements/>", "<!-- a --->"), false);
    row("control character in text", changed("<Elements/>", "\x01"), false);
    row("reference to character 0", changed(value, "ParameterValue=\"&#0;\""), false);
    row("reference to U+FFFE", changed(value, "ParameterValue=\"&#xFFFE;\""), false);
    row("reference with a capital X", changed(value, "ParameterValue=\"&#X41;\""), false);
    row("U+FFFE in a value", changed(value, "ParameterValue=\"\xEF\xBF\xBE\""), false);
    row("overlong UTF-8", changed(value, "ParameterValue=\"\xC0\xAF\""), false);
    row("UTF-8 of a surrogate", changed(value, "ParameterValue=\"\xED\xA0\x80\""), false);
    row("text after the root", Plain + "text", false);
    row("second root", Plain + "<SubCircuit/>", false);
    row("truncated", Plain.left(Plain.size() / 2), false);
    row("empty file", QByteArray(), false);
    row("space before the declaration", QByteArray(" <?xml version=\"1.0\"?>") + Plain, false);
    row("]]> in text", changed("<Elements/>", "a]]>b"), false);
    row("257 levels", nested(255), false);
}

void tst_SubCircuitDesc::quickPassAnswersAsQtReader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, quick);
    QFETCH(bool, wellFormed);
    const QString path = writeLibraryFile(QStringLiteral("compared.subckt"), bytes);
    QVERIFY(!path.isEmpty());

    // The first description is read with the quick pass on, and readQuickly tells whether that
    // pass did the read.
    DescPtr quickly(new CSubCircuitDesc(path));
    QCOMPARE(quickly->readQuickly(), quick);
    // The switch is static, so it is turned back on right after the DOM-read description is built,
    // before any check can end the test early.
    CSubCircuitDesc::setQuickPass(false);
    DescPtr byQt(new CSubCircuitDesc(path));
    CSubCircuitDesc::setQuickPass(true);
    QVERIFY(!byQt->readQuickly());
    // Every answer of the two descriptions must be equal.
    QCOMPARE(DescAnswers::of(*quickly), DescAnswers::of(*byQt));
    // An empty difference passes; otherwise its text is printed.
    const QString trees = TreeLines::difference(bytes);
    QVERIFY2(trees.isEmpty(), qPrintable(trees));
    const QString error = byQt->readError();
    // Only a "not XML" or nesting error counts as refusal, and refusal must match exactly the rows
    // that are not well formed. The other-root row reports an error but is not refused.
    const bool refused = error.startsWith(QLatin1String("not XML")) || error.startsWith(QLatin1String("nested"));
    QVERIFY2(refused != wellFormed, qPrintable(error));
}

// A value may start with U+FEFF: the DOM keeps it, and so does the
// description (UTF-8 decoding would take it for a byte order mark).
void tst_SubCircuitDesc::leadingFeffKept()
{
    // The parameter value begins with two U+FEFF characters and the node name with one.
    const QString path = writeLibraryFile(QStringLiteral("feff.subckt"),
                                          changed("ParameterValue=\"1k\"", "ParameterValue=\"\xEF\xBB\xBF\xEF\xBB\xBF" "1k\"")
                                              .replace("ElementNodeName=\"in\"", "ElementNodeName=\"\xEF\xBB\xBFin\""));
    QVERIFY(!path.isEmpty());
    DescPtr desc(new CSubCircuitDesc(path));
    const QString feff(QChar(0xFEFF));
    QCOMPARE(desc->rParams().value(QStringLiteral("R")).toString(), feff + feff + QStringLiteral("1k"));
    QCOMPARE(desc->nodeNames().first(), feff + QStringLiteral("in"));
    // The first Parameter reached through the DOM must carry the same value the description
    // answers.
    const QDomElement parameter = desc->subCircuitDocument().documentElement().firstChildElement(QStringLiteral("SubCircuitInfo"))
                                      .firstChildElement(QStringLiteral("Parameters")).firstChildElement();
    QCOMPARE(parameter.attribute(QStringLiteral("ParameterValue")), desc->rParams().value(QStringLiteral("R")).toString());
}

void tst_SubCircuitDesc::pictureInAnyForm_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray picture = "AAAA/wAAAP8AAAD/AAAA/w==";
    // Each row spells the same picture text another way.
    QTest::newRow("CDATA") << changed(picture, "<![CDATA[AAAA/wAAAP8AAAD/AAAA/w==]]>");
    QTest::newRow("text and CDATA") << changed(picture, "AAAA/wAA<![CDATA[AP8AAAD/]]>AAAA/w==");
    QTest::newRow("a reference") << changed(picture, "AAAA&#47;wAAAP8AAAD/AAAA/w==");
    QTest::newRow("inside other elements") << changed(picture, "AAAA/wAA<b>AP8A<c>AAD/</c></b>AAAA/w==");
}

// The picture's bytes are the text of everything inside the element, as the
// DOM's text() gives it: the symbol is the one of the plain form.
void tst_SubCircuitDesc::pictureInAnyForm()
{
    QFETCH(QByteArray, bytes);
    const QString plainPath = writeLibraryFile(QStringLiteral("plain.subckt"), Plain);
    const QString path = writeLibraryFile(QStringLiteral("picture.subckt"), bytes);
    QVERIFY(!plainPath.isEmpty() && !path.isEmpty());
    DescPtr plain(new CSubCircuitDesc(plainPath));
    DescPtr desc(new CSubCircuitDesc(path));
    const QImage expected = plain->symbolPixmap().toImage();
    // A null expected image would make the comparison pass vacuously, so it is checked first.
    QVERIFY(!expected.isNull());
    QCOMPARE(desc->symbolPixmap().toImage(), expected);
}

void tst_SubCircuitDesc::firstNodeOfANameGivesTheType_data()
{
    QTest::addColumn<int>("others");
    // 3 and 40 other nodes give 5 and 42 nodes in all.
    QTest::newRow("few nodes: searched") << 3;
    QTest::newRow("many nodes: hashed") << 40;
}

// Node x comes twice, first as a digital terminal: its type is "d", with
// few nodes and with many, before and after the repeat.
void tst_SubCircuitDesc::firstNodeOfANameGivesTheType()
{
    QFETCH(int, others);
    QByteArray nodes = "<Node ElementNodeName=\"x\" ElementNodeType=\"d\"/>";
    for (int i = 0; i < others; ++i)
        nodes += "<Node ElementNodeName=\"n" + QByteArray::number(i) + "\" ElementNodeType=\"t\"/>";
    nodes += "<Node ElementNodeName=\"x\" ElementNodeType=\"e\"/>";
    const QString path = writeNodesOnly(QStringLiteral("repeated.subckt"), nodes);
    QVERIFY(!path.isEmpty());
    DescPtr desc(new CSubCircuitDesc(path));
    // Both listings of x count, giving others + 2 names.
    QCOMPARE(desc->nodeNames().size(), others + 2);
    QCOMPARE(desc->nodeType(QStringLiteral("x")), QStringLiteral("d"));
    QCOMPARE(desc->nodeType(QStringLiteral("n0")), QStringLiteral("t"));
    QCOMPARE(desc->nodeType(QStringLiteral("nope")), QString());
}

void tst_SubCircuitDesc::typesAskedInListingOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("typeEach"); // a type of its own for every node
    QTest::newRow("few nodes") << 5 << false << false;
    QTest::newRow("many nodes") << 40 << false << false;
    QTest::newRow("many nodes, the last a repeat of the first") << 40 << true << false;
    // With typeEach, every node gets a type of its own, k0 to k299.
    QTest::newRow("more types than are shared") << 300 << true << true;
}

// A listing asks for every node's type in the order of the names, a user in
// any order: either way each name gets the type of its first node.
void tst_SubCircuitDesc::typesAskedInListingOrder()
{
    QFETCH(int, count);
    QFETCH(bool, repeat);
    QFETCH(bool, typeEach);
    const char *const types[] = {"t", "e", "d", "p", "g"};
    const auto typeOf = [&](int i) {
        // Types cycle by index: n7 gets types[7 % 5], "d".
        return typeEach ? QByteArray("k") + QByteArray::number(i) : QByteArray(types[i % 5]);
    };
    QByteArray nodes;
    for (int i = 0; i < count; ++i)
        nodes += "<Node ElementNodeName=\"n" + QByteArray::number(i) + "\" ElementNodeType=\"" + typeOf(i) + "\"/>";
    // The extra n0 is typed "g", yet its type must remain that of the first n0.
    if (repeat)
        nodes += "<Node ElementNodeName=\"n0\" ElementNodeType=\"g\"/>";
    const QString path = writeNodesOnly(QStringLiteral("listed.subckt"), nodes);
    QVERIFY(!path.isEmpty());
    DescPtr desc(new CSubCircuitDesc(path));
    const QStringList names = desc->nodeNames();
    QCOMPARE(names.size(), count + (repeat ? 1 : 0));
    // The expected type is recovered from the number after the leading "n".
    const auto expected = [&](const QString &name) { return QString::fromLatin1(typeOf(name.mid(1).toInt())); };
    // Types are asked forwards, backwards and every third name, and each order must give the same
    // answers.
    for (const QString &name : names)
        QCOMPARE(desc->nodeType(name), expected(name));
    for (qsizetype i = names.size() - 1; i >= 0; --i)
        QCOMPARE(desc->nodeType(names.at(i)), expected(names.at(i)));
    for (qsizetype i = 0; i < names.size(); i += 3)
        QCOMPARE(desc->nodeType(names.at(i)), expected(names.at(i)));
    QCOMPARE(desc->nodeType(QStringLiteral("nope")), QString());
}

QTEST_MAIN(tst_SubCircuitDesc)
#include "tst_subcircuitdesc.moc"
