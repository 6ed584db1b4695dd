// Editing a library entry from the element explorer and from the load
// command: the wizard preset from the file, the file written back, and the
// user's own circuit back whatever happens.
#include "pluginhost.h"
#include "wizarddriver.h"

#include "csubcircuiteditdialog.h"
#include "csubcircuitselectiondialog.h"
#include "subcircuitformat.h"

#include <domwriter.h>
#include <icircuitelement.h>
#include <ielementdescdict.h>
#include <ielementexplorer.h>

#include <QListView>
#include <QToolTip>
#include <QtTest>

using namespace WizardDriver;

namespace {

// What the file says about the sub-circuit itself: everything but the
// internal circuit, in the writer's stable form.
QByteArray description(const QString &path, bool withPicture = true)
{
    // Returns an empty array when the file cannot be opened or is not XML, so a caller that
    // compares two descriptions must check for empty itself, as roundTrip does before editing.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDomDocument doc;
    if (!doc.setContent(&file))
        return {};
    QDomElement root = doc.documentElement();
    // The internal circuit is dropped, so two descriptions compare equal whatever the host wrote
    // inside it.
    root.removeChild(root.firstChildElement(QStringLiteral("CircuitInfo")));
    // Used when the entry has no picture of its own: the wizard writes the default picture back,
    // so the Pixmap would differ though readers show the same.
    if (!withPicture)
        root.removeChild(root.firstChildElement(QStringLiteral("Pixmap")));
    // One line per entry: the order of the entries is the wizard's list order,
    // which need not be the order of the file it was preset from.
    QList<QByteArray> lines = Dorn::documentBytes(doc).split('\n');
    // Sorting makes the comparison blind to entry order. Two entries that swap places compare
    // equal, but any changed attribute still shows as a differing line.
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

QString libraryFile(const QString &name)
{
    // For example, "rc_lowpass.subckt" becomes the library directory, a slash, then
    // "rc_lowpass.subckt".
    return PluginHost::libraryDirectory() + QLatin1Char('/') + name;
}

// Right-click on a library entry in the element explorer, then "Edit".
void editFromExplorer(const QString &type)
{
    // The explorer fills this menu through its elementRightClicked slot, called by name. The
    // call's result is ignored, so a slot that does not exist shows up only as the edit dialog
    // never being seen.
    QMenu menu;
    QObject *explorer =
        PluginHost::service<IElementExplorer>("com.tarnwick.IElementExplorer/1.0")->containerObject();
    QMetaObject::invokeMethod(explorer, "elementRightClicked", Q_ARG(QString, type), Q_ARG(QMenu *, &menu));
    // Only an enabled action whose text is exactly "Edit " plus the file name is triggered. If
    // none matches, nothing opens.
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Edit ") + type && action->isEnabled())
            action->trigger();
    }
}

} // namespace

// Each test runs between init and cleanup. Those place the user's own capacitor and then check
// that it, the temp directory and the set of top-level windows came through unchanged.
class tst_EditDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void roundTrip_data();
    void roundTrip();
    void endings_data();
    void endings();
    void loadFailures_data();
    void loadFailures();
    void loadCommandWithDottedName();
    void wiredEntrySameBytes();
    void damagedEntries_data();
    void damagedEntries();
    void newGroupAfterLoadedOnes();
    void otherEntryStillAsks();

private:
    // The one element init places. cleanup checks it is still the only element, by pointer and
    // caption.
    ICircuitElement *m_own = nullptr;
    QString m_ownCaption;
    // The top-level widgets right after the host started. cleanup waits until their count is back
    // to this, so a dialog left open fails the test.
    QWidgetList m_hostWidgets;
};

// The three examples are copied into the cleaned library before the host starts, so they are
// already there when it comes up.
void tst_EditDialog::initTestCase()
{
    PluginHost::cleanLibrary();
    PluginHost::usePrivateTempDir();
    // If the variable is unset, the path starts at "/examples/" and the copies below fail the
    // verify.
    const QString examples = qEnvironmentVariable("SUBCKT_SOURCE_DIR") + QStringLiteral("/examples/");
    for (const char *name : {"voltage_divider.subckt", "rc_lowpass.subckt", "nested_rc_filter.subckt"})
        QVERIFY(QFile::copy(examples + QLatin1String(name), libraryFile(QLatin1String(name))));
    QVERIFY(PluginHost::start());
    // Taken after start, so the host's own windows count as the baseline.
    m_hostWidgets = QApplication::topLevelWidgets();
}

void tst_EditDialog::init()
{
    // The user's own circuit, which editing must never cost them.
    PluginHost::circuit()->clear();
    // A fresh capacitor for each test. Its caption is kept so a rename during editing is caught
    // too.
    m_own = PluginHost::circuit()->placeElement(QStringLiteral("capacitor"));
    m_ownCaption = m_own->caption();
}

void tst_EditDialog::cleanup()
{
    QCOMPARE(PluginHost::circuit()->elementCount(), 1);
    QCOMPARE(PluginHost::circuit()->element(0), m_own);
    QCOMPARE(m_own->caption(), m_ownCaption);
    // The temp directory is private to this run, so any file left in it was made by the test just
    // run.
    QCOMPARE(QDir(QDir::tempPath()).entryList(QDir::Files), QStringList());
    PluginHost::circuit()->clear();
    // QTRY_COMPARE polls, because dialogs may close only after the event loop runs.
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), m_hostWidgets.size());
}

void tst_EditDialog::cleanupTestCase()
{
    PluginHost::stop();
}

void tst_EditDialog::roundTrip_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("terminals"); // name@x,y
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QStringList>("checked"); // name[=group] of checked parameters, then outputs
    // Each row gives terminals in the symbol's item order, and checked names as parameters first,
    // then outputs, each in list order.
    QTest::newRow("divider")
        << QStringLiteral("voltage_divider.subckt")
        << QStringList({QStringLiteral("in@-30,0"), QStringLiteral("out@30,0"), QStringLiteral("gnd@0,20")})
        << QSize(60, 40)
        << QStringList({QStringLiteral("Rtop"), QStringLiteral("Rbottom"), QStringLiteral("Iin"),
                        QStringLiteral("Vout")});
    QTest::newRow("RC, centred picture")
        << QStringLiteral("rc_lowpass.subckt")
        << QStringList({QStringLiteral("in@-30,0"), QStringLiteral("out@30,0"), QStringLiteral("gnd@0,20")})
        << QSize(60, 40)
        << QStringList({QStringLiteral("R"), QStringLiteral("C"), QStringLiteral("Vinit"), QStringLiteral("Vout"),
                        QStringLiteral("Vmag")});
    // "=1" marks R1 and R2 as being in group 1. The other checked entries carry no group.
    QTest::newRow("nested, grouped, no picture of its own")
        << QStringLiteral("nested_rc_filter.subckt")
        << QStringList({QStringLiteral("in@-40,0"), QStringLiteral("out@40,0"), QStringLiteral("gnd@0,20")})
        << QSize(64, 64) // the default picture
        << QStringList({QStringLiteral("R1=1"), QStringLiteral("R2=1"), QStringLiteral("C2"), QStringLiteral("Vmid"),
                        QStringLiteral("Vout")});
}

void tst_EditDialog::roundTrip()
{
    QFETCH(QString, type);
    QFETCH(QStringList, terminals);
    QFETCH(QSize, pictureSize);
    QFETCH(QStringList, checked);

    const QString path = libraryFile(type);
    // An entry without a picture of its own shows the default one, and is
    // written back with it; readers show the same either way.
    const bool ownPicture = pictureSize != QSize(64, 64);
    // The before-description drops the Pixmap exactly when the after-description will, so a
    // default picture written back does not count as a change.
    const QByteArray before = description(path, ownPicture);
    QVERIFY(!before.isEmpty());

    QStringList shownTerminals;
    QStringList shownChecked;
    QSize shownPicture;
    QString shownName;
    QString title;
    int internalElements = 0;
    QString asked;
    {
        // The callback runs while the edit dialog is modal. Everything it reads is copied into
        // locals and checked only after the dialog has closed.
        WhenModal<CSubCircuitEditDialog> edit([&](CSubCircuitEditDialog *dialog) {
            title = dialog->windowTitle();
            shownName = nameField(dialog)->text();
            internalElements = PluginHost::circuit()->elementCount();
            for (CSubCircuitNodeItem *item : symbolEditor(dialog)->symbolItem()->nodeItems()) {
                // Positions go through arg on reals: -30.0 prints as "-30", matching "in@-30,0" in
                // the data.
                shownTerminals << QStringLiteral("%1@%2,%3").arg(item->name()).arg(item->pos().x()).arg(item->pos().y());
            }
            const QPixmap picture = symbolEditor(dialog)->symbolItem()->pixmap();
            // A null pixmap gives an invalid size, which no row expects.
            shownPicture = picture.isNull() ? QSize() : picture.size();
            for (const QList<QTreeWidgetItem *> &items : {dialog->parameterItems(), dialog->outputVariableItems()}) {
                for (QTreeWidgetItem *item : items) {
                    if (item->checkState(0) != Qt::Checked)
                        continue;
                    const QVariant group = item->data(0, CSubCircuitSaveDialog::GroupRole);
                    // A group is appended only when GroupRole holds a value. For example, R1 in
                    // group 1 reads "R1=1".
                    shownChecked << item->text(0) + (group.isValid() ? QLatin1Char('=') + group.toString() : QString());
                }
            }
            // The entry being edited is written again without a question.
            WhenModal<QMessageBox> box([&](QMessageBox *b) {
                asked = b->text();
                // If a question does appear, it is declined and its text recorded, so the empty
                // check on asked fails.
                b->button(QMessageBox::No)->click();
            });
            pressOk(dialog);
        });
        // The callback above runs when this call opens the dialog.
        editFromExplorer(type);
        QVERIFY(edit.seen());
    }
    QCOMPARE(asked, QString());
    QCOMPARE(title, QStringLiteral("Edit SubCircuit"));
    // chopped(7) removes ".subckt": "voltage_divider.subckt" becomes "voltage_divider".
    QCOMPARE(shownName, type.chopped(7));
    QVERIFY(internalElements >= 2); // the internal circuit was the project meanwhile
    QCOMPARE(shownTerminals, terminals);
    QCOMPARE(shownPicture, pictureSize);
    QCOMPARE(shownChecked, checked);
    // OK without changes writes what was there.
    QCOMPARE(QString::fromUtf8(description(path, ownPicture)), QString::fromUtf8(before));
}

void tst_EditDialog::endings_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("cancel") << QStringLiteral("cancel");
    QTest::newRow("refused OK, then cancel") << QStringLiteral("refused");
    QTest::newRow("saved under a new name") << QStringLiteral("new name");
}

// The file's raw bytes are compared, not its description, since none of these endings may write
// the edited entry at all.
void tst_EditDialog::endings()
{
    QFETCH(QString, ending);
    const QString path = libraryFile(QStringLiteral("rc_lowpass.subckt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    QString tip;
    {
        WhenModal<CSubCircuitEditDialog> edit([&](CSubCircuitEditDialog *dialog) {
            if (ending == QLatin1String("refused")) {
                // A slash makes the name unacceptable. The tooltip is read right after OK, while
                // the refusal is still showing.
                typeName(dialog, QStringLiteral("a/b"));
                pressOk(dialog);
                tip = QToolTip::text();
            } else if (ending == QLatin1String("new name")) {
                // A new name writes a new entry, "rc copy.subckt", and must leave the edited one
                // alone.
                typeName(dialog, QStringLiteral("rc copy"));
                pressOk(dialog);
            }
            // Left open: the driver cancels it.
        });
        editFromExplorer(QStringLiteral("rc_lowpass.subckt"));
        QVERIFY(edit.seen());
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    auto *dict = PluginHost::service<IElementDescDict>("com.tarnwick.IElementDescDict/1.0");
    // The new entry must be in the element dictionary for the new-name row and absent for the
    // other two.
    QCOMPARE(dict->elementDesc(QStringLiteral("rc copy.subckt")) != nullptr, ending == QLatin1String("new name"));
    if (ending == QLatin1String("refused"))
        QCOMPARE(tip, QStringLiteral("Please enter a unique sub-circuit name"));
    // Runs for every row. For the rows that made no file, removing it has nothing to do.
    QFile::remove(libraryFile(QStringLiteral("rc copy.subckt")));
}

void tst_EditDialog::loadFailures_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    // Each message is "title|text" and is compared as a prefix, since the text may go on with
    // detail from the reader or the host.
    QTest::newRow("not XML") << QByteArray("not a sub-circuit")
                             << QStringLiteral("Edit Failure|Could not open the sub-circuit for editing.\nCould not read");
    QTest::newRow("no circuit inside")
        << QByteArray("<!DOCTYPE SubCircuit>\n<SubCircuit><CircuitInfo/></SubCircuit>")
        << QStringLiteral("Edit Failure|Could not open the sub-circuit for editing.\nThe sub-circuit holds no circuit.");
    // The circuit is compressed, then base64, with Length set to the compressed size, so the
    // framing reads correctly and only the host can refuse what is inside.
    const QByteArray notAProject = qCompress(QByteArray("not a project"));
    QTest::newRow("circuit the host refuses")
        << QByteArray("<!DOCTYPE SubCircuit>\n<SubCircuit><CircuitInfo><VelmarProjectFile Encoding=\"base64\" Length=\"")
               + QByteArray::number(notAProject.size()) + QByteArray("\">") + notAProject.toBase64()
               + QByteArray("</VelmarProjectFile></CircuitInfo></SubCircuit>")
        << QStringLiteral("Edit Failure|Could not open the sub-circuit for editing.\nThe host could not open");
}

void tst_EditDialog::loadFailures()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    const QString path = libraryFile(QStringLiteral("broken.subckt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    QString shown;
    // Answers the failure box with OK and keeps its text in shown.
    PluginHost::answerMessageBox(QMessageBox::Ok, &shown);
    // The edit dialog must not open. If it does, it is rejected so the test goes on and fails on
    // seen() instead of hanging.
    WhenModal<CSubCircuitEditDialog> edit([](CSubCircuitEditDialog *dialog) { dialog->reject(); });
    editFromExplorer(QStringLiteral("broken.subckt"));
    QVERIFY(!edit.seen());
    QCOMPARE(shown.left(message.size()), message);
    QFile::remove(path);
}

// A name with a dot in it must be kept whole: "rc.v2" is neither "rc" nor a file with a "v2"
// suffix.
void tst_EditDialog::loadCommandWithDottedName()
{
    QVERIFY(QFile::copy(libraryFile(QStringLiteral("rc_lowpass.subckt")), libraryFile(QStringLiteral("rc.v2.subckt"))));
    QFile::copy(libraryFile(QStringLiteral("rc_lowpass.subckt")), libraryFile(QStringLiteral("rc.subckt")));
    // Truncated to zero bytes, so if "rc.subckt" were picked instead, the edit could not load it
    // as the divider or filter.
    QFile(libraryFile(QStringLiteral("rc.subckt"))).resize(0); // a different entry that merely shares the prefix

    QString selected;
    QString shownName;
    WhenModal<CSubCircuitSelectionDialog> select([&](CSubCircuitSelectionDialog *dialog) {
        auto *list = dialog->findChild<QListView *>(QStringLiteral("filesList"));
        // Finds the first row shown exactly as "rc.v2". If none exists, the current row stays as
        // it was and the compare on selected fails.
        const QModelIndexList rows = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole,
                                                         QStringLiteral("rc.v2"), 1, Qt::MatchExactly);
        if (!rows.isEmpty())
            list->setCurrentIndex(rows.first());
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        // Read after OK, so it is the file the dialog settled on.
        selected = dialog->selectedFile();
    });
    WhenModal<CSubCircuitEditDialog> edit([&](CSubCircuitEditDialog *dialog) {
        shownName = nameField(dialog)->text();
        dialog->reject();
    });
    // Opens the selection dialog, then the edit dialog for the chosen file. Each is handled by its
    // callback above in turn.
    QMetaObject::invokeMethod(CSubCircuitComponent::instance(), "loadSubCircuit");
    QCOMPARE(selected, libraryFile(QStringLiteral("rc.v2.subckt")));
    QCOMPARE(shownName, QStringLiteral("rc.v2"));
    QFile::remove(libraryFile(QStringLiteral("rc.v2.subckt")));
    QFile::remove(libraryFile(QStringLiteral("rc.subckt")));
}

// An entry made by the wizard from wired terminals, dragged through the real
// preview, then edited and OK pressed without a change: the same bytes.
void tst_EditDialog::wiredEntrySameBytes()
{
    // The user's capacitor from init goes too. It is placed again once the wizard has saved.
    HostCircuit *c = PluginHost::circuit();
    c->clear();
    ICircuitElement *source = c->placeElement(QStringLiteral("voltage_source"));
    ICircuitElement *top = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *bottom = c->placeElement(QStringLiteral("resistor"));
    ICircuitElement *ground = c->placeElement(QStringLiteral("ground"));
    // Wired element by element: the host reopens a project with its nodes
    // in that order, whatever order they were made in.
    const QStringList wiring = {QStringLiteral("p=IN"), QStringLiteral("n=GND"), QStringLiteral("p=IN"),
                                QStringLiteral("n=MID"), QStringLiteral("p=MID"), QStringLiteral("n=GND"),
                                QStringLiteral("gnd=GND")};
    // Parallel to wiring: entry i pairs an element with "node=net". For example, index 3 connects
    // top's n to MID.
    const QList<ICircuitElement *> wired = {source, source, top, top, bottom, bottom, ground};
    for (int i = 0; i < wiring.size(); ++i) {
        // section splits "n=MID" into the node name "n" and the net "MID".
        c->connectTerminal(wired.at(i)->elementNode(wiring.at(i).section(QLatin1Char('='), 0, 0)),
                           wiring.at(i).section(QLatin1Char('='), 1));
    }
    int dropped = 0;
    {
        WhenModal<CSubCircuitSaveDialog> wizard([&](CSubCircuitSaveDialog *dialog) {
            // dragTerminal gives null when the drop put nothing on the symbol. Then the terminal
            // is neither renamed nor counted, and the count check fails.
            if (CSubCircuitNodeItem *out = dragTerminal(dialog, bottom->elementNode(QStringLiteral("p")), QPointF(30, 0))) {
                renameTerminal(dialog, out, QStringLiteral("out"));
                ++dropped;
            }
            if (CSubCircuitNodeItem *gnd = dragTerminal(dialog, ground->elementNode(QStringLiteral("gnd")), QPointF(0, 30))) {
                renameTerminal(dialog, gnd, QStringLiteral("gnd"));
                ++dropped;
            }
            typeName(dialog, QStringLiteral("wired"));
            pressOk(dialog);
        });
        // Invoked by name, as the save command is; the wizard callback above handles the dialog.
        QMetaObject::invokeMethod(CSubCircuitComponent::instance(), "saveAsSubCircuit");
        QVERIFY(wizard.seen());
    }
    QCOMPARE(dropped, 2);
    // The user's own circuit again, for the checks after each test.
    c->clear();
    m_own = c->placeElement(QStringLiteral("capacitor"));
    m_ownCaption = m_own->caption();

    QFile file(libraryFile(QStringLiteral("wired.subckt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Shows the renamed terminal reached the file before the file is edited.
    QVERIFY(before.contains("ElementNodeName=\"out\""));

    QStringList tips;
    QString asked;
    {
        WhenModal<CSubCircuitEditDialog> edit([&](CSubCircuitEditDialog *dialog) {
            for (CSubCircuitNodeItem *item : symbolEditor(dialog)->symbolItem()->nodeItems())
                tips << item->toolTip().section(QLatin1Char('\n'), 1, 1);
            WhenModal<QMessageBox> box([&](QMessageBox *b) {
                asked = b->windowTitle();
                b->button(QMessageBox::No)->click();
            });
            pressOk(dialog);
        });
        editFromExplorer(QStringLiteral("wired.subckt"));
        QVERIFY(edit.seen());
    }
    QCOMPARE(asked, QString());
    QCOMPARE(tips.size(), 2);
    // Each of the two terminals must have been found bound again on loading.
    for (const QString &tip : std::as_const(tips))
        QVERIFY2(tip.startsWith(QLatin1String("Bound to terminal ")), qPrintable(tip));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared as strings so that a failure prints the two texts.
    QCOMPARE(QString::fromUtf8(file.readAll()), QString::fromUtf8(before));
    QFile::remove(libraryFile(QStringLiteral("wired.subckt")));
}

void tst_EditDialog::damagedEntries_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // An empty load message also means no box is answered on loading.
    QTest::addColumn<QString>("loadMessage"); // "title|text" shown on loading, or empty
    QTest::addColumn<QString>("okMessage");   // "title|text" refusing OK, or empty: OK writes
    QTest::addColumn<QString>("marked");      // terminal drawn marked, or empty

    // The form the wizard once wrote for a wired terminal: a node's name.
    QTest::newRow("binding not found")
        << QStringLiteral("ElementNodeOriginalName=\"resistor$1_p\"") << QStringLiteral("ElementNodeOriginalName=\"N$0\"")
        << QString() << QString() << QStringLiteral("out");
    // What the old edit dialog wrote back for such a terminal.
    QTest::newRow("terminal bound to nothing")
        << QStringLiteral("<Node Color=\"#d02020\" ElementID=\"1\" ElementNodeName=\"gnd\" ElementNodeOriginalName=\"resistor$1_n\" "
                          "ElementNodeType=\"e\" X=\"0\" Y=\"20\"/>")
        << QStringLiteral("<Node ElementNodeName=\"gnd\" X=\"0\" Y=\"20\"/>")
        << QString()
        << QStringLiteral("Terminals not bound|These terminals of the symbol are bound to no terminal of the circuit, "
                          "so they would connect to nothing inside:\ngnd\n")
        << QStringLiteral("gnd");
    // A parameter whose original name matches nothing is named on loading. The editor then writes
    // the entry without it.
    QTest::newRow("parameter not found")
        << QStringLiteral("OriginalName=\"resistor$0_R\"") << QStringLiteral("OriginalName=\"resistor$0_Rx\"")
        << QStringLiteral("Entries not found|These exposed entries of damaged match nothing in its circuit; OK does "
                          "not write them again:\nparameter Rtop (resistor$0_Rx of element 0)")
        << QString() << QString();
    QTest::newRow("output variable not found")
        << QStringLiteral("OriginalName=\"resistor$1_v\"") << QStringLiteral("OriginalName=\"resistor$7_v\"")
        << QStringLiteral("Entries not found|These exposed entries of damaged match nothing in its circuit; OK does "
                          "not write them again:\noutput variable Vout (resistor$7_v of element 1)")
        << QString() << QString();
}

// Entries whose file no longer matches their circuit: nothing is dropped in
// silence, a binding not found goes back whole, and a terminal bound to
// nothing is refused by name.
void tst_EditDialog::damagedEntries()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, loadMessage);
    QFETCH(QString, okMessage);
    QFETCH(QString, marked);

    // The damaged entry is made from the divider example by one text replacement.
    QFile example(libraryFile(QStringLiteral("voltage_divider.subckt")));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(example.readAll());
    // Without this check, a missing from-text would leave the copy undamaged and the row would
    // test nothing.
    QVERIFY(text.contains(from));
    text.replace(from, to);
    const QString path = libraryFile(QStringLiteral("damaged.subckt"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // Makes the new file an entry the explorer can offer for editing.
    CSubCircuitComponent::instance()->registerSubCircuitFile(path);
    const QByteArray before = description(path);

    QString loadShown;
    if (!loadMessage.isEmpty())
        PluginHost::answerMessageBox(QMessageBox::Ok, &loadShown);
    QString okShown;
    QStringList markedShown;
    bool stayedOpen = false;
    {
        WhenModal<CSubCircuitEditDialog> edit([&](CSubCircuitEditDialog *dialog) {
            for (CSubCircuitNodeItem *item : symbolEditor(dialog)->symbolItem()->nodeItems()) {
                // Terminals drawn with a red pen are the ones marked as bound to nothing.
                if (item->pen().color() == QColor(Qt::red))
                    markedShown << item->name();
            }
            WhenModal<QMessageBox> box([&](QMessageBox *b) {
                okShown = b->windowTitle() + QLatin1Char('|') + b->text();
                QAbstractButton *ok = b->button(QMessageBox::Ok);
                (ok ? ok : b->button(QMessageBox::No))->click();
            });
            pressOk(dialog);
            // Read right after OK: a refused OK leaves the dialog visible, and a write closes it.
            stayedOpen = dialog->isVisible();
        });
        editFromExplorer(QStringLiteral("damaged.subckt"));
        QVERIFY(edit.seen());
    }
    QCOMPARE(loadShown, loadMessage);
    QCOMPARE(okShown.left(okMessage.size()), okMessage);
    QCOMPARE(okShown.isEmpty(), okMessage.isEmpty());
    QCOMPARE(markedShown, marked.isEmpty() ? QStringList() : QStringList(marked));
    QCOMPARE(stayedOpen, !okMessage.isEmpty());
    const QByteArray after = description(path);
    if (loadMessage.isEmpty()) {
        // Refused: untouched; written: every terminal back whole.
        QCOMPARE(QString::fromUtf8(after), QString::fromUtf8(before));
    } else {
        // What was named is gone, the rest is there.
        const QString gone = to.section(QLatin1Char('"'), 1, 1);
        QVERIFY(before.contains(gone.toUtf8()));
        QVERIFY(!after.contains(gone.toUtf8()));
        // Exactly one exposed entry fewer, so nothing else was dropped along with it.
        QCOMPARE(after.count("<Parameter ") + after.count("<OutputVariable "),
                 before.count("<Parameter ") + before.count("<OutputVariable ") - 1);
    }
    QFile::remove(path);
}

// A new group gets a number after those in the file: Group 1 again would
// join the loaded group 1.
void tst_EditDialog::newGroupAfterLoadedOnes()
{
    QVariant group;
    QVariant loaded;
    {
        WhenModal<CSubCircuitEditDialog> edit([&](CSubCircuitEditDialog *dialog) {
            // Makes the parameter and output lists visible before their items are used.
            showLists(dialog);
            // C2, ungrouped, and the first entry not exposed yet.
            QTreeWidgetItem *c2 = nullptr;
            QTreeWidgetItem *unchecked = nullptr;
            for (QTreeWidgetItem *item : dialog->parameterItems()) {
                if (item->text(0) == QLatin1String("R1"))
                    loaded = item->data(0, CSubCircuitSaveDialog::GroupRole);
                if (item->text(0) == QLatin1String("C2"))
                    c2 = item;
                // The first parameter not yet checked, taken in list order.
                if (!unchecked && item->checkState(0) != Qt::Checked)
                    unchecked = item;
            }
            const QList<QTreeWidgetItem *> pair = {c2, unchecked};
            if (c2 && unchecked) {
                // Grouping C2 with an unchecked entry makes a new group. Its number is read from
                // C2, the first of the pair.
                contextMenu(parameterTree(dialog), pair, QStringLiteral("Group"));
                group = pair.first()->data(0, CSubCircuitSaveDialog::GroupRole);
            }
            dialog->reject();
        });
        editFromExplorer(QStringLiteral("nested_rc_filter.subckt"));
        QVERIFY(edit.seen());
    }
    QCOMPARE(loaded.toInt(), 1);
    // The file already holds group 1, so the new group must be 2.
    QCOMPARE(group.toInt(), 2);
}

// Saved under the name of another entry, the edit dialog still asks.
void tst_EditDialog::otherEntryStillAsks()
{
    const QString path = libraryFile(QStringLiteral("voltage_divider.subckt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    QString asked;
    {
        WhenModal<CSubCircuitEditDialog> edit([&](CSubCircuitEditDialog *dialog) {
            // The name of another entry in the library, not of the one being edited.
            typeName(dialog, QStringLiteral("voltage_divider"));
            WhenModal<QMessageBox> box([&](QMessageBox *b) {
                asked = b->windowTitle();
                // Declining the overwrite must leave that other entry's file byte for byte as it
                // was.
                b->button(QMessageBox::No)->click();
            });
            pressOk(dialog);
        });
        editFromExplorer(QStringLiteral("rc_lowpass.subckt"));
        QVERIFY(edit.seen());
    }
    QCOMPARE(asked, QStringLiteral("Overwrite confirmation"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

// Supplies main, which creates the application the host and dialogs need.
QTEST_MAIN(tst_EditDialog)
#include "tst_editdialog.moc"
