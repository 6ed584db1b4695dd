/*
 * Tests the subcircuit library plugin inside a running plugin host. Each entry is written as a
 * library file from a one-resistor circuit, registered with the subcircuit component, and then
 * looked up in the element description dictionary under its ".subckt" type name. Tests drive the
 * element explorer's context menu by invoking its elementRightClicked slot by name and triggering
 * the actions the plugin put into the menu. Message boxes are answered through the host helper.
 * init empties the circuit before each test, and cleanup waits until no modal dialog is left, so a
 * box one test leaves open cannot block the next.
 */
#include "pluginhost.h"

#include "csubcircuitdesc.h"
#include "subcircuitformat.h"

#include "domaccess.h"
#include "icircuitelementnode.h"
#include "ielementdescdict.h"
#include "ielementexplorer.h"
#include "iprojectpart.h"
#include "ixmlutils.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

using PluginHost::circuit;
using PluginHost::libraryDirectory;
using PluginHost::service;

namespace {

IElementDescDict *dictionary()
{
    // Every lookup below goes through this service, found by its interface id.
    return service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
}

CSubCircuitDesc *libraryDesc(const QString &typeName)
{
    // dynamic_cast gives null both for an unknown type and for a known type that is not a library
    // entry, so tests use a null result to check that an entry has left the library.
    return dynamic_cast<CSubCircuitDesc *>(dictionary()->elementDesc(typeName));
}

// A library file whose symbol exposes the named terminals of one resistor.
QString writeEntry(const QString &name, const QStringList &nodeNames)
{
    // The circuit is cleared before and after, so the placed resistor serves only to write the
    // file and the test starts from an empty circuit.
    circuit()->clear();
    ICircuitElement *resistor = circuit()->placeElement(QStringLiteral("resistor"));
    SubCircuitContents contents;
    const QStringList terminals = {QStringLiteral("p"), QStringLiteral("n")};
    for (int i = 0; i < nodeNames.size(); ++i) {
        SubCircuitSymbolNode node;
        // Terminals alternate by index: even indices take p and odd ones take n, so the names a,
        // b, c map to p, n, p. More than two names therefore expose a terminal twice.
        node.terminal = resistor->elementNode(terminals.at(i % 2));
        node.name = nodeNames.at(i);
        // For a caption X and terminal p, the original name is X_p.
        node.originalName = resistor->caption() + QLatin1Char('_') + node.terminal->nodeName();
        contents.symbol.nodes.append(node);
    }
    // Writing the same name again yields the same path, which registerTwice and remove compare
    // against.
    const QString path = PluginHost::writeSubCircuit(name, contents);
    circuit()->clear();
    return path;
}

// Opens the explorer's context menu on name; the menu's actions are what the plugin added.
QList<QAction *> rightClick(const QString &name, QMenu *menu)
{
    // The slot is invoked by name, so the test needs only the explorer's QObject; the plugin
    // appends its actions to the menu passed in.
    QObject *explorer = service<IElementExplorer>("com.tarnwick.IElementExplorer/1.0")->containerObject();
    QMetaObject::invokeMethod(explorer, "elementRightClicked", Q_ARG(QString, name), Q_ARG(QMenu *, menu));
    return menu->actions();
}

// Matching is by prefix because action texts carry the entry name, e.g. "Remove doomed.subckt".
// Returns null when no action matches.
QAction *actionStartingWith(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(text))
            return action;
    }
    return nullptr;
}

} // namespace

class tst_SubCircuitLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registerTwice();
    void watcherReloadsReplacedFile();
    void fileDeletedThenChanged();
    void loadSymbolAndDestroyElement();
    void createElement();
    void contextMenu_data();
    void contextMenu();
    void remove_data();
    void remove();
    void removeFails();
    void removeWhileInUse_data();
    void removeWhileInUse();
    void openInternalCircuit();
    void openWithoutProject();
};

void tst_SubCircuitLibrary::initTestCase()
{
    // The library is emptied before the host starts, so only entries these tests write are listed.
    PluginHost::cleanLibrary();
    PluginHost::usePrivateTempDir();
    QVERIFY(PluginHost::start());
}

void tst_SubCircuitLibrary::init()
{
    circuit()->clear();
}

void tst_SubCircuitLibrary::cleanup()
{
    // QTRY_VERIFY keeps spinning the event loop until the condition holds or it times out.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void tst_SubCircuitLibrary::registerTwice()
{
    const QString path = writeEntry(QStringLiteral("twice"), {QStringLiteral("a"), QStringLiteral("b")});
    // The spy starts before the first registration, so the expected count of 1 covers that
    // registration and shows the second one added nothing.
    QSignalSpy added(dictionary()->containerObject(), SIGNAL(elementDescAdded(IElementDesc*)));
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    CSubCircuitDesc *desc = libraryDesc(QStringLiteral("twice.subckt"));
    QVERIFY(desc);
    QCOMPARE(desc->nodeNames(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    // Rewriting the same entry with the single node c must land on the same file, so the second
    // registration refers to an already known path.
    QCOMPARE(writeEntry(QStringLiteral("twice"), {QStringLiteral("c")}), path);
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    QCOMPARE(added.size(), 1);
    // The same pointer as before, now carrying the new node list.
    QCOMPARE(libraryDesc(QStringLiteral("twice.subckt")), desc);
    QCOMPARE(desc->nodeNames(), QStringList(QStringLiteral("c")));
}

void tst_SubCircuitLibrary::watcherReloadsReplacedFile()
{
    const QString path = writeEntry(QStringLiteral("watched"), {QStringLiteral("a")});
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    CSubCircuitDesc *desc = libraryDesc(QStringLiteral("watched.subckt"));
    QVERIFY(desc);

    // The writer replaces the file by a new one; each change is seen, the
    // second one only if the replaced file is still watched.
    writeEntry(QStringLiteral("watched"), {QStringLiteral("b"), QStringLiteral("c")});
    // QTRY_COMPARE polls because the file watcher reports changes only through the event loop.
    QTRY_COMPARE(desc->nodeNames(), QStringList({QStringLiteral("b"), QStringLiteral("c")}));
    writeEntry(QStringLiteral("watched"), {QStringLiteral("d")});
    QTRY_COMPARE(desc->nodeNames(), QStringList(QStringLiteral("d")));
}

void tst_SubCircuitLibrary::fileDeletedThenChanged()
{
    const QString path = writeEntry(QStringLiteral("vanishing"), {QStringLiteral("a")});
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    CSubCircuitDesc *desc = libraryDesc(QStringLiteral("vanishing.subckt"));
    QVERIFY(desc);
    ICircuitElement *placed = circuit()->placeElement(QStringLiteral("vanishing.subckt"));
    QVERIFY(placed);
    // The entry leaves the library; what was placed from it keeps its type.
    QVERIFY(QFile::remove(path));
    // No registration call follows the deletion; the watcher alone withdraws the entry.
    QTRY_VERIFY(!libraryDesc(QStringLiteral("vanishing.subckt")));
    // The withdrawn description stays alive for the placed element, unchanged, with its old node
    // list.
    QCOMPARE(placed->elementDesc(), static_cast<IElementDesc *>(desc));
    QCOMPARE(desc->nodeNames(), QStringList(QStringLiteral("a")));
    circuit()->removeElement(placed);
    // Back again: listed anew.
    writeEntry(QStringLiteral("vanishing"), {QStringLiteral("b")});
    // The rewritten file is picked up again without a registration call, now with node b.
    QTRY_VERIFY(libraryDesc(QStringLiteral("vanishing.subckt")));
    QCOMPARE(libraryDesc(QStringLiteral("vanishing.subckt"))->nodeNames(), QStringList(QStringLiteral("b")));
}

void tst_SubCircuitLibrary::loadSymbolAndDestroyElement()
{
    const QString path = writeEntry(QStringLiteral("symbolic"), {QStringLiteral("a")});
    CSubCircuitComponent *component = CSubCircuitComponent::instance();
    component->registerSubCircuitFile(path);
    CSubCircuitDesc *desc = libraryDesc(QStringLiteral("symbolic.subckt"));
    // For a library description, loadSymbol hands back the description itself as the symbol; null
    // gives null.
    QCOMPARE(component->loadSymbol(desc), static_cast<ICircuitElementSymbol *>(desc));
    QVERIFY(!component->loadSymbol(nullptr));

    ICircuitElement *resistor = circuit()->placeElement(QStringLiteral("resistor"));
    // destroyElement declines an element of another type and null, and leaves the resistor in the
    // circuit.
    QVERIFY(!component->destroyElement(resistor));
    QVERIFY(!component->destroyElement(nullptr));
    QCOMPARE(circuit()->element(0), resistor); // still there, untouched
    QCOMPARE(resistor->elementDesc()->elementTypeName(), QStringLiteral("resistor"));
}

void tst_SubCircuitLibrary::createElement()
{
    const QString path = writeEntry(QStringLiteral("made"), {QStringLiteral("a"), QStringLiteral("b")});
    CSubCircuitComponent *component = CSubCircuitComponent::instance();
    component->registerSubCircuitFile(path);
    // An unregistered type name yields no element.
    QVERIFY(!component->createElement(QStringLiteral("unknown.subckt")));

    ICircuitElement *element = component->createElement(QStringLiteral("made.subckt"));
    QVERIFY(element);
    // Until it is added to the circuit, the element's object is a child of the component.
    QCOMPARE(element->containerObject()->parent(), component);
    QCOMPARE(element->elementDesc(), static_cast<IElementDesc *>(libraryDesc(QStringLiteral("made.subckt"))));
    QCOMPARE(element->elementNodeNames(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    circuit()->addElement(element); // the host owns it from here
}

void tst_SubCircuitLibrary::contextMenu_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("circuitHasElements");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("removeEnabled");
    const QStringList entryTexts = {QStringLiteral("Edit amp.subckt"),
                                    QStringLiteral("Open amp.subckt - internal circuit"),
                                    QStringLiteral("Remove amp.subckt")};
    // Entry rows expect the same three actions; only whether Remove is enabled depends on whether
    // the circuit has elements.
    QTest::newRow("library entry, empty circuit") << "amp.subckt" << false << entryTexts << true;
    QTest::newRow("library entry, circuit has elements") << "amp.subckt" << true << entryTexts << false;
    // A non-entry type gets no actions from the plugin.
    QTest::newRow("primitive type") << "resistor" << false << QStringList() << false;
    // The same rule as the library scan's and the load command's: X.SUBCKT
    // is no entry (edited, it became a second entry X.SUBCKT.subckt).
    QTest::newRow("extension in other case") << "X.SUBCKT" << false << QStringList() << false;
    // Only names ending in exactly ".subckt" count, so a suffix after it fails as well.
    QTest::newRow("extension not at the end") << "old.subckt.bak" << false << QStringList() << false;
}

void tst_SubCircuitLibrary::contextMenu()
{
    QFETCH(QString, name);
    QFETCH(bool, circuitHasElements);
    QFETCH(QStringList, texts);
    QFETCH(bool, removeEnabled);
    // A single resistor is enough to make the circuit non-empty for the second row.
    if (circuitHasElements)
        circuit()->placeElement(QStringLiteral("resistor"));

    QMenu menu;
    QStringList shown;
    for (QAction *action : rightClick(name, &menu))
        shown.append(action->text());
    QCOMPARE(shown, texts);
    if (texts.isEmpty())
        return;
    // Edit and Open are enabled in both entry rows; only Remove follows the circuit's state.
    QAction *edit = menu.actions().at(0);
    QVERIFY(edit->isEnabled());
    QVERIFY(menu.actions().at(1)->isEnabled());
    QCOMPARE(menu.actions().at(2)->isEnabled(), removeEnabled);

    // A null menu is ignored.
    QObject *explorer = service<IElementExplorer>("com.tarnwick.IElementExplorer/1.0")->containerObject();
    // Nothing is checked after this call; the row passes as long as the slot returns.
    QMetaObject::invokeMethod(explorer, "elementRightClicked", Q_ARG(QString, name),
                              Q_ARG(QMenu *, nullptr));
}

void tst_SubCircuitLibrary::remove_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("No keeps everything") << QMessageBox::No;
    QTest::newRow("Yes removes the entry") << QMessageBox::Yes;
}

void tst_SubCircuitLibrary::remove()
{
    // The No row removes the entry at its end, so the Yes row runs against a library without it.
    QFETCH(QMessageBox::StandardButton, answer);
    const QString path = writeEntry(QStringLiteral("doomed"), {QStringLiteral("a")});
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    QVERIFY(libraryDesc(QStringLiteral("doomed.subckt")));
    QSignalSpy removed(dictionary()->containerObject(), SIGNAL(elementDescRemoved(IElementDesc*)));

    QMenu menu;
    rightClick(QStringLiteral("doomed.subckt"), &menu);
    QString asked;
    // The next message box is answered with the row's button, and its title and text are stored in
    // asked, joined by "|", as the comparison below shows.
    PluginHost::answerMessageBox(answer, &asked);
    actionStartingWith(&menu, QStringLiteral("Remove"))->trigger();
    QCOMPARE(asked, QStringLiteral("Remove confirmation|Are you sure you want to delete doomed.subckt from your "
                                   "list of subcircuits? Note: This action cannot be reverted!"));

    if (answer == QMessageBox::No) {
        QVERIFY(QFile::exists(path));
        QVERIFY(libraryDesc(QStringLiteral("doomed.subckt")));
        QCOMPARE(removed.size(), 0);
        // Leave the library as the Yes row expects it.
        PluginHost::answerMessageBox(QMessageBox::Yes);
        actionStartingWith(&menu, QStringLiteral("Remove"))->trigger();
        return;
    }
    QVERIFY(!QFile::exists(path));
    // The check goes through the dictionary itself, so a description of any kind under that name
    // would fail it, not only a library one.
    QVERIFY(!dictionary()->elementDesc(QStringLiteral("doomed.subckt")));
    QCOMPARE(removed.size(), 1);

    // A new file of the same name is a fresh entry.
    QCOMPARE(writeEntry(QStringLiteral("doomed"), {QStringLiteral("x"), QStringLiteral("y")}), path);
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    CSubCircuitDesc *fresh = libraryDesc(QStringLiteral("doomed.subckt"));
    QVERIFY(fresh);
    QCOMPARE(fresh->nodeNames(), QStringList({QStringLiteral("x"), QStringLiteral("y")}));
}

// The file cannot be deleted: Remove says so, and the type stays with its
// file (withdrawn, it came back at the next start).
void tst_SubCircuitLibrary::removeFails()
{
    const QString path = writeEntry(QStringLiteral("stuck"), {QStringLiteral("a")});
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    QVERIFY(libraryDesc(QStringLiteral("stuck.subckt")));
    // Undeletable: a folder without write permission, or for root (whom
    // permissions do not stop) an immutable file.
    const bool root = ::geteuid() == 0;
    const QFileDevice::Permissions folder = QFile::permissions(libraryDirectory());
    if (root) {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
            QSKIP("chattr cannot make a file immutable here");
    } else {
        // Owner read and execute without write still allow listing and reading entries but not
        // deleting them.
        QVERIFY(QFile::setPermissions(libraryDirectory(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // The guard undoes the lock when the test returns, early returns from failed checks included,
    // so later tests can write to the library again.
    const auto restore = qScopeGuard([&] {
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        else
            QFile::setPermissions(libraryDirectory(), folder);
    });

    QMenu menu;
    rightClick(QStringLiteral("stuck.subckt"), &menu);
    QString failure;
    // The zero-delay timer runs once the confirmation box's own event loop is running: it clicks
    // Yes itself, then arranges for the following failure box to be answered with Ok and its text
    // stored in failure.
    QTimer::singleShot(0, qApp, [&failure] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box && box->windowTitle() == QStringLiteral("Remove confirmation"));
        box->button(QMessageBox::Yes)->click();
        PluginHost::answerMessageBox(QMessageBox::Ok, &failure);
    });
    actionStartingWith(&menu, QStringLiteral("Remove"))->trigger();
    // QVERIFY2 prints the whole message if the prefix does not match.
    QVERIFY2(failure.startsWith(QStringLiteral("Remove failed|stuck.subckt could not be deleted")), qPrintable(failure));
    QVERIFY(QFile::exists(path));
    QVERIFY(libraryDesc(QStringLiteral("stuck.subckt")));
    QVERIFY(dictionary()->elementDesc(QStringLiteral("stuck.subckt")));
    // The entry remains usable for placing elements.
    QVERIFY(circuit()->placeElement(QStringLiteral("stuck.subckt")));
}

void tst_SubCircuitLibrary::removeWhileInUse_data()
{
    QTest::addColumn<bool>("nested"); // the entry's element inside another entry's element
    QTest::newRow("placed, circuit set aside") << false;
    QTest::newRow("inside another entry's element, circuit set aside") << true;
}

// The user's circuit is set aside (its elements alive) while another entry's
// internal circuit is open; the open one is cleared, so Remove is offered.
void tst_SubCircuitLibrary::removeWhileInUse()
{
    QFETCH(bool, nested);
    HostCircuit *c = circuit();
    const QString used = writeEntry(QStringLiteral("used"), {QStringLiteral("a")});
    CSubCircuitComponent::instance()->registerSubCircuitFile(used);
    // As openInternalCircuit shows, the circuit present when writeSubCircuit runs is what Open
    // later shows, so shelf's internal circuit holds this resistor.
    c->placeElement(QStringLiteral("resistor"));
    const QString shelf = PluginHost::writeSubCircuit(QStringLiteral("shelf"), SubCircuitContents());
    CSubCircuitComponent::instance()->registerSubCircuitFile(shelf);
    c->clear();
    QString expected;
    if (nested) {
        // In the nested row, holder is written while used.subckt is placed, so holder's internal
        // circuit contains it, and the user's circuit then holds only the holder element.
        c->placeElement(QStringLiteral("used.subckt"));
        const QString holder = PluginHost::writeSubCircuit(QStringLiteral("holder"), SubCircuitContents());
        CSubCircuitComponent::instance()->registerSubCircuitFile(holder);
        c->clear();
        ICircuitElement *outer = c->placeElement(QStringLiteral("holder.subckt"));
        QVERIFY(outer);
        // The refusal message is expected to end by naming the outer element's caption and its
        // type.
        expected = QStringLiteral(" inside %1 (holder.subckt)").arg(outer->caption());
    } else {
        QVERIFY(c->placeElement(QStringLiteral("used.subckt")));
        expected = QStringLiteral(" in a circuit set aside");
    }

    QMenu openMenu;
    rightClick(QStringLiteral("shelf.subckt"), &openMenu);
    actionStartingWith(&openMenu, QStringLiteral("Open"))->trigger();
    // With the opened internal circuit cleared, Remove is enabled, as in the contextMenu rows for
    // an empty circuit, yet the refusal must still find the use in the circuit set aside.
    c->clear();
    QMenu menu;
    rightClick(QStringLiteral("used.subckt"), &menu);
    QAction *remove = actionStartingWith(&menu, QStringLiteral("Remove"));
    QVERIFY(remove->isEnabled());
    QString shown;
    PluginHost::answerMessageBox(QMessageBox::Ok, &shown);
    remove->trigger();

    QVERIFY2(shown.startsWith(QStringLiteral("Remove refused|used.subckt is in use and cannot be removed:\n")),
             qPrintable(shown));
    QVERIFY2(shown.endsWith(expected), qPrintable(shown));
    QVERIFY(QFile::exists(used));
    QVERIFY(libraryDesc(QStringLiteral("used.subckt")));
    // The user's circuit comes back whole, its element still of that type.
    QVERIFY(service<IProjectPart>("com.tarnwick.IProjectPart/1.0")->closeProject());
    // Exactly one element remains: the used entry in the plain row, the holder in the nested row.
    QCOMPARE(c->elementCount(), 1);
    QCOMPARE(c->element(0)->elementDesc()->elementTypeName(),
             nested ? QStringLiteral("holder.subckt") : QStringLiteral("used.subckt"));
}

void tst_SubCircuitLibrary::openInternalCircuit()
{
    HostCircuit *c = circuit();
    ICircuitElement *r1 = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *r2 = c->placeElement(QStringLiteral("resistor"));
    // Joining r1's n to r2's p makes one shared node, which the internal circuit must still show
    // after Open.
    c->connectTerminals(r1->elementNode(QStringLiteral("n")), r2->elementNode(QStringLiteral("p")));
    const QString path = PluginHost::writeSubCircuit(QStringLiteral("opened"), SubCircuitContents());
    QVERIFY(!path.isEmpty());
    c->clear();
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);

    // The user's own circuit, set aside while the internal one is open.
    ICircuitElement *own = c->placeElement(QStringLiteral("capacitor"));
    // The caption identifies this element once the user's circuit is restored.
    const QString ownCaption = own->caption();
    // A user's file of the name the host once used for its temporary copy.
    const QString userFile = libraryDirectory() + QStringLiteral("/tmp.vmproj");
    {
        QFile file(userFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }

    QMenu menu;
    rightClick(QStringLiteral("opened.subckt"), &menu);
    actionStartingWith(&menu, QStringLiteral("Open"))->trigger();

    // After Open, the current circuit is the internal one: both resistors and their single node.
    QCOMPARE(c->elementCount(), 2);
    QCOMPARE(c->element(0)->elementDesc()->elementTypeName(), QStringLiteral("resistor"));
    QCOMPARE(c->nodeCount(), 1);

    QVERIFY(service<IProjectPart>("com.tarnwick.IProjectPart/1.0")->closeProject());
    // Closing restores the user's circuit, with its one capacitor under the same caption.
    QCOMPARE(c->elementCount(), 1);
    QCOMPARE(c->element(0)->caption(), ownCaption);

    QFile file(userFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("mine"));
    // The temporary copy is gone once the host has read it.
    QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("subckt-*")}, QDir::Files), QStringList());
}

void tst_SubCircuitLibrary::openWithoutProject()
{
    // A hand-written entry holds no project: nothing is written or opened.
    const QString path = libraryDirectory() + QStringLiteral("/bare.subckt");
    // This entry is a copy of a test data file, not written through writeSubCircuit.
    QVERIFY(QFile::copy(QFINDTESTDATA("data/valid.subckt"), path));
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    ICircuitElement *own = circuit()->placeElement(QStringLiteral("capacitor"));

    QMenu menu;
    rightClick(QStringLiteral("bare.subckt"), &menu);
    actionStartingWith(&menu, QStringLiteral("Open"))->trigger();
    // Open writes no temporary file, and the user's circuit keeps the very same element.
    QCOMPARE(QDir(QDir::tempPath()).entryList({QStringLiteral("subckt-*")}, QDir::Files), QStringList());
    QCOMPARE(circuit()->elementCount(), 1);
    QCOMPARE(circuit()->element(0), own);
}

// QTEST_MAIN creates the application object that the menus and message boxes need, and runs every
// private slot as a test.
QTEST_MAIN(tst_SubCircuitLibrary)
#include "tst_subcircuitlibrary.moc"
