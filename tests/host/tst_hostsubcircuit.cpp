/*
 * Checks a sub-circuit element type from the plugin end to end in the host: its canvas item,
 * symbol and terminals, how Flip moves a terminal, how project values of Flip and Rotation are
 * loaded, and how the property editor refuses bad values. initTestCase fills the plugin's library
 * folder with the example before starting the host, then keeps the circuit and the editor for all
 * tests. init clears the circuit and places a fresh element before each test, so no test sees
 * another's changes. Modal message boxes are answered by a timer helper that must be armed before
 * the action that shows one.
 */
#include "hostfixture.h"
#include "pluginhost.h"

#include <hostcircuit.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostelementitem.h>
#include <hostpropertyeditor.h>
#include <hostterminalitem.h>
#include <referencehost.h>

#include <iqobjectloadsave.h>

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitelementsymbol.h>

#include <QComboBox>
#include <QDir>
#include <QDomDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// A real sub-circuit element from the plugin on the host's canvas and in its
// property editor: a QObject element whose terminals are not QObjects and
// whose symbol is its own.
class tst_HostSubCircuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void canvasShowsIt();
    void flipMovesTerminals();
    void projectValuesOfFlipAndRotation_data();
    void projectValuesOfFlipAndRotation();
    void propertyEditorChecksValues();

private:
    // Set once in initTestCase and shared by every test; the circuit is cleared before each test
    // and at the end.
    HostCircuit *circuit = nullptr;
    HostCircuitEditor *editor = nullptr;
    // Placed afresh from typeName by init before each test function.
    ICircuitElement *element = nullptr;
};

namespace {

// Both the file name the example is copied under and the type name placed, so the two agree.
const QString typeName = QStringLiteral("rc_lowpass.subckt");

// Clicks OK on the next message box shown modally; its text goes to *text.
void answerMessageBox(QString *text)
{
    // A zero-delay single shot runs on a later turn of the event loop, which the modal box's own
    // loop provides while the action that opened it is still blocked.
    QTimer::singleShot(0, [text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // No modal message box is active yet: re-arm and look again on the next turn, as often
            // as it takes.
            answerMessageBox(text);
            return;
        }
        *text = box->windowTitle() + QLatin1Char('|') + box->text();
        // Clicking OK ends the box's modal loop and lets the blocked call that showed it return.
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

void tst_HostSubCircuit::initTestCase()
{
    // The plugin's library is <application dir>/SubCircuits: this test's own.
    QDir library(QCoreApplication::applicationDirPath() + QStringLiteral("/SubCircuits"));
    // Removing first leaves the folder holding just the example; removeRecursively also returns
    // true when the folder does not exist yet.
    QVERIFY(library.removeRecursively());
    QVERIFY(library.mkpath(QStringLiteral(".")));
    // QFile::copy does not overwrite an existing file, so this only succeeds on the fresh folder
    // made above.
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"), library.filePath(typeName)));

    QString error;
    // Started only once the library holds the example; on failure, error carries the reason shown.
    QVERIFY2(PluginHost::start({}, &error), qPrintable(error));
    circuit = hostModel()->circuit();
    // The editor service's container object is cast to the host's own editor class, whose scene
    // and item lookups the tests use; a failed cast leaves null and fails the check below.
    editor = qobject_cast<HostCircuitEditor *>(
        findService<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0")->containerObject());
    QVERIFY(circuit && editor);
}

void tst_HostSubCircuit::cleanupTestCase()
{
    // Cleared before the components stop, so no element outlives them.
    circuit->clear();
    Dorn::ComponentFactory::instance().stopComponents();
}

void tst_HostSubCircuit::init()
{
    circuit->clear();
    // A fresh element each time, so Flip, Rotation and caption start as placed.
    element = circuit->placeElement(typeName);
    QVERIFY(element);
}

void tst_HostSubCircuit::canvasShowsIt()
{
    HostCircuitScene *scene = editor->circuitScene();
    HostElementItem *item = scene->elementItem(element);
    QVERIFY(item);
    // qt_metacast with the interface id asks the element's QObject for its symbol interface and
    // returns void*, hence the static_cast.
    auto *symbol = static_cast<ICircuitElementSymbol *>(
        element->containerObject()->qt_metacast("com.tarnwick.ICircuitElementSymbol/1.0"));
    QVERIFY(symbol && !symbol->symbolPixmap().isNull());
    // The item's symbol area has the size of the element's own pixmap.
    QCOMPARE(item->symbolRect().size(), QSizeF(symbol->symbolPixmap().size()));
    QCOMPARE(item->caption(), element->caption());

    const QStringList names = element->elementNodeNames();
    // QStringList comparison is ordered: the element lists its terminals as in, out, gnd.
    QCOMPARE(names, (QStringList{"in", "out", "gnd"}));
    for (const QString &name : names) {
        ICircuitElementNode *terminal = element->elementNode(name);
        HostTerminalItem *t = scene->terminalItem(terminal);
        QVERIFY2(t, qPrintable(name));
        // A terminal's position is relative to the element item, so its terminal item sits at the
        // item's position plus that offset.
        QCOMPARE(t->scenePos(), item->scenePos() + terminal->position());
        QCOMPARE(editor->itemElement(t), element);
        // The terminals of this symbol lie on its body's outline.
        QVERIFY(item->symbolRect().adjusted(-1, -1, 1, 1).contains(terminal->position()));
    }

    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    // Wiring out to a resistor's p creates a circuit node; the scene must then map out's terminal
    // item to that node and show an item for it.
    ICircuitNode *node = circuit->connectTerminals(element->elementNode(QStringLiteral("out")),
                                                   load->elementNode(QStringLiteral("p")));
    QVERIFY(node);
    QCOMPARE(editor->itemNode(scene->terminalItem(element->elementNode(QStringLiteral("out")))), node);
    QVERIFY(scene->nodeItem(node));
}

// What a project file says of a sub-circuit's flip and rotation is taken
// when the enumeration has it, and left at what the element had otherwise
// (found by fuzzing the deck writer: a flip of 5 reached the element).
void tst_HostSubCircuit::projectValuesOfFlipAndRotation_data()
{
    QTest::addColumn<QString>("flip");
    QTest::addColumn<QString>("rotation");
    QTest::addColumn<int>("flipAfter");
    QTest::addColumn<int>("rotationAfter");
    // Flip 2 and Rotation 3 both exist in their enumerations and are taken as written.
    QTest::newRow("values it has") << "2" << "3" << 2 << 3;
    // 5 is no Flip value, so Flip stays at the 0 the test set, while Rotation 1 is taken.
    QTest::newRow("no such flip") << "5" << "1" << 0 << 1;
    QTest::newRow("no such rotation") << "1" << "-4" << 1 << 0;
    // Neither value reads as a number, so both stay 0.
    QTest::newRow("no numbers") << "x" << "" << 0 << 0;
}

void tst_HostSubCircuit::projectValuesOfFlipAndRotation()
{
    QFETCH(QString, flip);
    QFETCH(QString, rotation);
    QFETCH(int, flipAfter);
    QFETCH(int, rotationAfter);
    QObject *object = element->containerObject();
    // Both are reset to 0 first, so a refused value shows as 0 afterwards.
    QVERIFY(object->setProperty("Flip", 0));
    QVERIFY(object->setProperty("Rotation", 0));
    QDomDocument doc;
    QVERIFY(doc.setContent(QStringLiteral("<Element><Property Name=\"Flip\" Value=\"%1\"/>"
                                          "<Property Name=\"Rotation\" Value=\"%2\"/></Element>")
                               .arg(flip, rotation)));
    auto *loadSave = PluginHost::service<IQObjectLoadSave>("com.tarnwick.IQObjectLoadSave/1.0");
    QVERIFY(loadSave);
    // Loads the two Property elements onto the element's QObject as a project file would; refused
    // values do not make the load as a whole fail.
    QVERIFY(loadSave->loadObject(object, doc, doc.documentElement()));
    QCOMPARE(object->property("Flip").toInt(), flipAfter);
    QCOMPARE(object->property("Rotation").toInt(), rotationAfter);
    QVERIFY(object->setProperty("Flip", 0));
    QVERIFY(object->setProperty("Rotation", 0));
}

void tst_HostSubCircuit::flipMovesTerminals()
{
    HostCircuitScene *scene = editor->circuitScene();
    ICircuitElementNode *in = element->elementNode(QStringLiteral("in"));
    HostTerminalItem *t = scene->terminalItem(in);
    const QPointF origin = scene->elementItem(element)->scenePos();
    // Unflipped, terminal in sits 30 to the left of the element's origin.
    QCOMPARE(t->scenePos(), origin + QPointF(-30, 0));

    // A horizontal flip mirrors in from (-30, 0) to (30, 0), and its terminal item follows with no
    // further call.
    QVERIFY(element->containerObject()->setProperty("Flip", 2)); // horizontal
    QCOMPARE(in->position(), QPointF(30, 0));
    QCOMPARE(t->scenePos(), origin + QPointF(30, 0));
    QVERIFY(element->containerObject()->setProperty("Flip", 0));
    // Back at Flip 0, in returns to (-30, 0).
    QCOMPARE(t->scenePos(), origin + QPointF(-30, 0));
}

void tst_HostSubCircuit::propertyEditorChecksValues()
{
    HostPropertyEditor propertyEditor;
    propertyEditor.setObject(element->containerObject(), 0);
    const QString section = QStringLiteral("Sub-Circuit Element");
    QVERIFY(propertyEditor.valueEditor(section, QStringLiteral("Flip")));
    QVERIFY(propertyEditor.valueEditor(section, QStringLiteral("Caption")));

    // The sub-circuit's resistance R is listed in its own rparams section as an editable combo box
    // that starts at 1k.
    auto *resistance = qobject_cast<QComboBox *>(propertyEditor.valueEditor(QStringLiteral("rparams"), QStringLiteral("R")));
    QVERIFY(resistance);
    QCOMPARE(resistance->currentText(), QStringLiteral("1k"));
    QString shown;
    // Armed before setEditText, during which "1 k", with its space, makes the editor show a modal
    // box; the box is answered, and its title and text are in shown once the call returns.
    answerMessageBox(&shown);
    resistance->setEditText(QStringLiteral("1 k"));
    QCOMPARE(shown.section(QLatin1Char('|'), 0, 0), QStringLiteral("Invalid Property Value"));
    QVERIFY(shown.contains(QStringLiteral("\"R\"")));
    // The refused value gives way to the one before it.
    QCOMPARE(resistance->currentText(), QStringLiteral("1k"));

    // A caption typed on the element stays unique in the circuit: a taken
    // one is refused, saying why, and the old one kept.
    const QString before = element->caption();
    ICircuitElement *other = circuit->placeElement(typeName);
    // A second element takes Xtaken first, so the same caption typed on element clashes.
    QVERIFY(other && circuit->setElementCaption(other, QStringLiteral("Xtaken")));
    auto *caption = qobject_cast<QLineEdit *>(propertyEditor.valueEditor(section, QStringLiteral("Caption")));
    QVERIFY(caption);
    answerMessageBox(&shown);
    // Selecting all makes the typed text replace the caption; Return commits it, and the refusal
    // box appears.
    caption->selectAll();
    QTest::keyClicks(caption, QStringLiteral("Xtaken"));
    QTest::keyClick(caption, Qt::Key_Return);
    QCOMPARE(shown.section(QLatin1Char('|'), 0, 0), QStringLiteral("Value Refused"));
    QVERIFY2(shown.contains(QStringLiteral("already called \"Xtaken\"")), qPrintable(shown));
    QCOMPARE(element->caption(), before);
    QCOMPARE(caption->text(), before);

    // Connected, the element fixes its rotation and flip: no longer listed.
    ICircuitElement *load = circuit->placeElement(QStringLiteral("resistor"));
    QVERIFY(circuit->connectTerminals(element->elementNode(QStringLiteral("in")), load->elementNode(QStringLiteral("n"))));
    // The list is rebuilt before it is checked again.
    propertyEditor.relist();
    QVERIFY(!propertyEditor.valueEditor(section, QStringLiteral("Flip")));
    QVERIFY(!propertyEditor.valueEditor(section, QStringLiteral("Rotation")));
    QVERIFY(propertyEditor.valueEditor(section, QStringLiteral("Caption")));
}

QTEST_MAIN(tst_HostSubCircuit)
#include "tst_hostsubcircuit.moc"
