/*
 * Exercises HostPropertyEditor, a tree with one section per property group, against Gadget, which
 * offers every kind of property the editor handles, and also against a QTimer and an element of
 * the host circuit. init() gives each test a fresh Gadget and editor. cleanup() deletes both and
 * waits until only the host's own top-level widgets remain, so an editor or message box left open
 * fails the test. Commits are driven through real widget actions such as the Return key, a combo
 * index or a check box click. Each commit is judged by the object's stored value, by what
 * validatePropertyChange recorded and by the text the editor shows afterwards. RefusalAnswer
 * closes the modal message that reports a refused value, which would otherwise block the test, and
 * keeps its text.
 */
#include "hostfixture.h"

#include <hostcircuit.h>
#include <hostpropertyeditor.h>
#include <referencehost.h>

#include <icircuitelement.h>
#include <ieditableproperties.h>
#include <inameservice.h>
#include <iobjectpropertyvisibility.h>
#include <ipropertyeditor.h>
#include <ipropertyeditornotifications.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Answers the message box in which the editor tells of a refused value, and
// keeps its text; stops looking when it goes out of scope.
class RefusalAnswer
{
public:
    // Polling starts here, so the object must be created before the key press that can open the
    // box; the box is then answered from a zero-delay timer running inside its modal loop.
    RefusalAnswer() { poll(m_state); }
    // The state is shared with the pending timer lambda through shared_ptr, so a poll still queued
    // after destruction sees looking as false and stops.
    ~RefusalAnswer() { m_state->looking = false; }
    RefusalAnswer(const RefusalAnswer &) = delete;
    RefusalAnswer &operator=(const RefusalAnswer &) = delete;
    QString text() const { return m_state->text; }

private:
    struct State
    {
        bool looking = true;
        QString text;
    };
    static void poll(std::shared_ptr<State> state)
    {
        // Each zero-delay shot looks once. If no message box is active it schedules itself again,
        // so polling goes on every event-loop pass until a box appears or looking is cleared.
        QTimer::singleShot(0, [state] {
            if (!state->looking)
                return;
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                poll(state);
                return;
            }
            // Only the first box is answered; its text is read before Ok closes it.
            state->looking = false;
            state->text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// One recorded call to validatePropertyChange. In the tests below, index is -1 for meta-properties
// and the row index for editable properties.
struct Validation
{
    QByteArray name;
    int index = -1;
    QWidget *editor = nullptr;
};

} // namespace

// An object as a component would hand one to the property editor: meta-
// properties (one hidden until asked for, one shown but locked), editable
// properties in groups, a combo box editor of its own for group "rparams",
// and a check of every change that refuses values with blanks inside.
class Gadget final : public QObject,
                     public virtual IEditableProperties,
                     public virtual IObjectPropertyVisibility,
                     public virtual IPropertyEditorNotifications
{
    Q_OBJECT
    Q_CLASSINFO("SectionName", "Test Gadget")
    Q_INTERFACES(IEditableProperties IObjectPropertyVisibility IPropertyEditorNotifications)
    Q_PROPERTY(QString Label MEMBER label)
    Q_PROPERTY(int Count MEMBER count)
    Q_PROPERTY(Mode Mode MEMBER mode)
    Q_PROPERTY(bool Enabled MEMBER enabled)
    Q_PROPERTY(QString Secret MEMBER secret)
    Q_PROPERTY(QString Locked MEMBER locked)

public:
    // The values are not contiguous; the editor's combo box still lists exactly these three names.
    enum Mode { Off = 0, Slow = 1, Fast = 4 };
    Q_ENUM(Mode)

    QString label = QStringLiteral("first");
    int count = 3;
    Mode mode = Off;
    bool enabled = false;
    QString secret = QStringLiteral("hush");
    QString locked = QStringLiteral("fixed");
    // While false, isPropertyVisible hides Secret. relistsOnConfigurationChange turns it on.
    bool showSecret = false;
    // Appended by every validatePropertyChange call, so tests can count checks and see their
    // order.
    QList<Validation> validations;

    struct Property
    {
        QString name;
        QString group;
        QVariant value;
    };
    // Row indices are fixed by this order: p is 0, R is 1, Model is 2 and Gain is 3. Tests compare
    // validation indices against them.
    QList<Property> properties{{QStringLiteral("p"), QStringLiteral("Nodes"), QStringLiteral("N1")},
                               {QStringLiteral("R"), QStringLiteral("rparams"), QStringLiteral("1k")},
                               {QStringLiteral("Model"), QStringLiteral("sparams"), QStringLiteral("default")},
                               {QStringLiteral("Gain"), QStringLiteral("rparams"), QStringLiteral("2")}};

    QObject *containerObject() override { return this; }

    int propertyCount() const override { return properties.size(); }
    QString propertyName(int index) const override { return properties.at(index).name; }
    QString propertyGroup(int index) const override { return properties.at(index).group; }
    QVariant propertyValue(int index) const override { return properties.at(index).value; }
    void setPropertyValue(int index, const QVariant &value) override { properties[index].value = value; }
    // Only the rparams rows, R and Gain, get the combo box below; the other rows fall back to the
    // host's own editor.
    bool hasEditor(int index) const override { return properties.at(index).group == QLatin1String("rparams"); }
    QWidget *createEditor(int index) override
    {
        if (!hasEditor(index))
            return nullptr;
        auto *combo = new QComboBox;
        combo->setEditable(true);
        combo->addItems({QStringLiteral("1k"), QStringLiteral("2k"), QStringLiteral("gain")});
        return combo;
    }
    void setEditorValue(int, QWidget *editor, const QVariant &value) override
    {
        static_cast<QComboBox *>(editor)->setEditText(value.toString());
    }
    QVariant editorValue(int, QWidget *editor) const override
    {
        return static_cast<QComboBox *>(editor)->currentText();
    }
    bool connectEditor(int, QWidget *editor, QObject *receiver, const char *member) override
    {
        // A commit happens on currentIndexChanged, so commitObjectEditor commits just by changing
        // the index, with no key press.
        return connect(editor, SIGNAL(currentIndexChanged(int)), receiver, member);
    }
    QString propertyValueString(int index) const override { return properties.at(index).value.toString(); }
    // Typed text is trimmed before the check, so "a b" keeps its inner blank and is refused by
    // validatePropertyChange.
    QVariant propertyValueFromString(int, const QString &text) const override { return text.trimmed(); }

    bool isPropertyVisible(int index) const override
    {
        // The index is a meta-property index, compared against Secret's own.
        return showSecret || index != metaObject()->indexOfProperty("Secret");
    }
    bool isPropertyEnabled(int index) const override { return index != metaObject()->indexOfProperty("Locked"); }

    void propertyEditorShown(QWidget *, QObject *) override {}
    void propertyEditorHidden(QWidget *, QObject *) override {}
    // Records every call. For an editable property (index 0 or more) whose value contains a blank,
    // the value is replaced by 0, so typing "a b" leaves "0" stored. Meta-properties, with index
    // -1, are only recorded.
    void validatePropertyChange(const EditedProperty &edited, QWidget *editor) override
    {
        validations.append({QByteArray(edited.propertyName()), edited.propertyIndex(), editor});
        if (edited.propertyIndex() >= 0 && propertyValue(edited.propertyIndex()).toString().contains(QLatin1Char(' ')))
            setPropertyValue(edited.propertyIndex(), 0);
    }

signals:
    void propertyConfigurationChanged();
};

class tst_HostPropertyEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void component();
    void listsSections();
    void sectionFallsBackToClassName();
    void relistsOnConfigurationChange();
    void commitLineEdit_data();
    void commitLineEdit();
    void commitMetaEditors();
    void commitObjectEditor();
    void objectGoesAway();
    void hostElementCaption_data();
    void hostElementCaption();

private:
    // Renders the tree as text so that a whole layout can be compared in one QCOMPARE.
    static QStringList listing(QTreeWidget *tree);

    Gadget *gadget = nullptr;
    HostPropertyEditor *editor = nullptr;
    // The number of top-level widgets the host owns before any test; cleanup waits to get back to
    // it.
    int hostWidgets = 0;
};

void tst_HostPropertyEditor::initTestCase()
{
    ReferenceHost::registerComponents();
    Dorn::ComponentFactory::instance().startComponents();
    // Counted after the components have started, so the host's own windows are included in the
    // baseline.
    hostWidgets = QApplication::topLevelWidgets().size(); // the host's own, such as its explorer
}

void tst_HostPropertyEditor::cleanupTestCase()
{
    Dorn::ComponentFactory::instance().stopComponents();
}

void tst_HostPropertyEditor::init()
{
    gadget = new Gadget;
    editor = new HostPropertyEditor;
    editor->setObject(gadget, 0);
}

void tst_HostPropertyEditor::cleanup()
{
    delete editor;
    delete gadget;
    // QTRY because widgets may be destroyed on a deferred delete, after the event loop runs.
    QTRY_COMPARE(QApplication::topLevelWidgets().size(), hostWidgets);
}

// "section: name name ..." per top-level item.
QStringList tst_HostPropertyEditor::listing(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *section = tree->topLevelItem(i);
        QStringList names;
        for (int k = 0; k < section->childCount(); ++k) {
            names.append(section->child(k)->text(0));
            // Marks a row that has no widget in the value column, so the comparison also catches
            // rows that lack an editor.
            if (!tree->itemWidget(section->child(k), 1))
                names.last().append(QStringLiteral("(no editor)"));
        }
        out.append(section->text(0) + QStringLiteral(": ") + names.join(QLatin1Char(' ')));
    }
    return out;
}

void tst_HostPropertyEditor::component()
{
    Dorn::AbstractComponent *component =
        Dorn::ComponentFactory::instance().findComponent(QStringLiteral("PropertyEditorComponent"));
    QVERIFY(component);
    // The component hands back a widget with no parent, so the caller owns it and deletes it
    // below.
    QWidget *widget = component->createWidget(QStringLiteral("PropertyEditorComponent.propertyEditor"));
    QVERIFY(widget);
    QVERIFY(!widget->parent());
    auto *propertyEditor = qobject_cast<IPropertyEditor *>(widget);
    QVERIFY(propertyEditor);
    propertyEditor->setObject(gadget, 0);
    // The component's editor must lay out the same gadget exactly as the directly built one does.
    QCOMPARE(listing(static_cast<QTreeWidget *>(widget)), listing(editor));
    delete widget;
    // Any other widget name yields null.
    QCOMPARE(component->createWidget(QStringLiteral("PropertyEditorComponent.other")), nullptr);
}

void tst_HostPropertyEditor::listsSections()
{
    // The meta-property section takes its name from the SectionName class info and comes first,
    // followed by the editable groups in the order they first appear. Secret is hidden, and Locked
    // is listed but disabled.
    QCOMPARE(listing(editor), (QStringList{QStringLiteral("Test Gadget: Label Count Mode Enabled Locked"),
                                           QStringLiteral("Nodes: p"), QStringLiteral("rparams: R Gain"),
                                           QStringLiteral("sparams: Model")}));
    QVERIFY(!editor->valueEditor(QStringLiteral("Test Gadget"), QStringLiteral("Locked"))->isEnabled());
    QVERIFY(editor->valueEditor(QStringLiteral("Test Gadget"), QStringLiteral("Label"))->isEnabled());
    QCOMPARE(qobject_cast<QLineEdit *>(editor->valueEditor(QStringLiteral("Test Gadget"), QStringLiteral("Label")))->text(),
             QStringLiteral("first"));
    QCOMPARE(qobject_cast<QLineEdit *>(editor->valueEditor(QStringLiteral("Nodes"), QStringLiteral("p")))->text(),
             QStringLiteral("N1"));
    auto *combo = qobject_cast<QComboBox *>(editor->valueEditor(QStringLiteral("rparams"), QStringLiteral("Gain")));
    QVERIFY(combo);
    // The gadget's own combo box shows the stored value even though "2" is not among its items.
    QCOMPARE(combo->currentText(), QStringLiteral("2"));
    // Filling the editors in when the object is set calls no check.
    QVERIFY(gadget->validations.isEmpty());
}

void tst_HostPropertyEditor::sectionFallsBackToClassName()
{
    QTimer timer;
    timer.setInterval(250);
    // QTimer has no SectionName class info, so the section takes its class name.
    editor->setObject(&timer, 0);
    QCOMPARE(editor->topLevelItemCount(), 1);
    QCOMPARE(editor->topLevelItem(0)->text(0), QStringLiteral("QTimer"));
    auto *interval = qobject_cast<QLineEdit *>(editor->valueEditor(QStringLiteral("QTimer"), QStringLiteral("interval")));
    QVERIFY(interval);
    QCOMPARE(interval->text(), QStringLiteral("250"));
    // Properties inherited from QObject, such as objectName, are not listed here or for Gadget.
    QVERIFY(!editor->valueEditor(QStringLiteral("QTimer"), QStringLiteral("objectName")));
    // Read-only properties are shown, not editable.
    QVERIFY(!editor->valueEditor(QStringLiteral("QTimer"), QStringLiteral("remainingTime"))->isEnabled());
    // Detaches the editor before the local timer is destroyed at the end of the scope.
    editor->setObject(nullptr, 0);
}

void tst_HostPropertyEditor::relistsOnConfigurationChange()
{
    QVERIFY(!editor->valueEditor(QStringLiteral("Test Gadget"), QStringLiteral("Secret")));
    gadget->showSecret = true;
    gadget->properties.append({QStringLiteral("Extra"), QStringLiteral("iparams"), 7});
    // This signal makes the editor rebuild: Secret now passes isPropertyVisible, and the new group
    // iparams is appended last.
    emit gadget->propertyConfigurationChanged();
    QCOMPARE(listing(editor), (QStringList{QStringLiteral("Test Gadget: Label Count Mode Enabled Secret Locked"),
                                           QStringLiteral("Nodes: p"), QStringLiteral("rparams: R Gain"),
                                           QStringLiteral("sparams: Model"), QStringLiteral("iparams: Extra")}));
    QCOMPARE(qobject_cast<QLineEdit *>(editor->valueEditor(QStringLiteral("Test Gadget"), QStringLiteral("Secret")))->text(),
             QStringLiteral("hush"));
}

void tst_HostPropertyEditor::commitLineEdit_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // the value afterwards, as text
    QTest::addColumn<int>("validatedIndex"); // -2: no check called
    QTest::addColumn<QString>("refusal");    // what the editor's message says, if it shows one
    // The rows cover a plain commit, an unchanged value (no check called), a value the object's
    // check resets to 0, meta-property text and number, and text that cannot become an int, which
    // the editor refuses before any check.
    QTest::newRow("editable property") << "Nodes" << "p" << "N2" << "N2" << 0 << "";
    QTest::newRow("same value again") << "Nodes" << "p" << "N1" << "N1" << -2 << "";
    QTest::newRow("refused by the object's check") << "sparams" << "Model" << "a b" << "0" << 2 << "";
    QTest::newRow("meta-property text") << "Test Gadget" << "Label" << "second" << "second" << -1 << "";
    QTest::newRow("meta-property number") << "Test Gadget" << "Count" << "42" << "42" << -1 << "";
    QTest::newRow("not a number") << "Test Gadget" << "Count" << "many" << "3" << -2
                                  << "\"many\" is not a value Count can take.\nCount stays \"3\".";
}

void tst_HostPropertyEditor::commitLineEdit()
{
    QFETCH(QString, section);
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(int, validatedIndex);
    QFETCH(QString, refusal);
    auto *edit = qobject_cast<QLineEdit *>(editor->valueEditor(section, name));
    QVERIFY(edit);
    edit->setText(typed);
    // Must exist before the key press, because the refusal box opens modally while Return is
    // handled.
    const RefusalAnswer refusalShown;
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(refusalShown.text(), refusal);

    // Meta-properties are read through QObject::property; an editable property with the same
    // section and name overrides that value.
    QString value = gadget->property(name.toLatin1().constData()).toString();
    for (const Gadget::Property &p : std::as_const(gadget->properties)) {
        if (p.group == section && p.name == name)
            value = p.value.toString();
    }
    QCOMPARE(value, stored);
    // The editor shows what the object holds after its check.
    QCOMPARE(edit->text(), stored);
    if (validatedIndex == -2) {
        QVERIFY(gadget->validations.isEmpty());
        return;
    }
    QCOMPARE(gadget->validations.size(), 1);
    QCOMPARE(gadget->validations.first().name, name.toUtf8());
    QCOMPARE(gadget->validations.first().index, validatedIndex);
    QCOMPARE(gadget->validations.first().editor, edit);
}

void tst_HostPropertyEditor::commitMetaEditors()
{
    // The combo box lists the enum's key names, so "Fast" selects value 4 even though there are
    // only three entries.
    auto *mode = qobject_cast<QComboBox *>(editor->valueEditor(QStringLiteral("Test Gadget"), QStringLiteral("Mode")));
    QVERIFY(mode);
    QCOMPARE(mode->count(), 3);
    QCOMPARE(mode->currentText(), QStringLiteral("Off"));
    const int fast = mode->findText(QStringLiteral("Fast"));
    mode->setCurrentIndex(fast);
    // Emitted by hand because setCurrentIndex alone does not emit activated, and activated is what
    // commits here.
    emit mode->activated(fast);
    QCOMPARE(gadget->mode, Gadget::Fast);

    auto *enabled = qobject_cast<QCheckBox *>(editor->valueEditor(QStringLiteral("Test Gadget"), QStringLiteral("Enabled")));
    QVERIFY(enabled);
    enabled->click();
    QCOMPARE(gadget->enabled, true);

    // Each commit is checked once, in the order the commits happened.
    QCOMPARE(gadget->validations.size(), 2);
    QCOMPARE(gadget->validations.at(0).name, QByteArray("Mode"));
    QCOMPARE(gadget->validations.at(1).name, QByteArray("Enabled"));
    // Enabled is a meta-property, so its check gets index -1.
    QCOMPARE(gadget->validations.at(1).index, -1);
}

void tst_HostPropertyEditor::commitObjectEditor()
{
    auto *combo = qobject_cast<QComboBox *>(editor->valueEditor(QStringLiteral("rparams"), QStringLiteral("R")));
    QVERIFY(combo);
    combo->setCurrentIndex(combo->findText(QStringLiteral("gain")));
    // Changing the index commits at once, through the signal wired by connectEditor.
    QCOMPARE(gadget->propertyValue(1).toString(), QStringLiteral("gain"));
    QCOMPARE(gadget->validations.size(), 1);
    QCOMPARE(gadget->validations.first().name, QByteArray("R"));
    QCOMPARE(gadget->validations.first().index, 1);
    QCOMPARE(gadget->validations.first().editor, combo);
    // Other rows are untouched.
    QCOMPARE(gadget->propertyValue(3).toString(), QStringLiteral("2"));
}

void tst_HostPropertyEditor::objectGoesAway()
{
    // Deleting the object alone must empty the editor and clear object(); refreshValues then runs
    // with no object. cleanup deletes the null gadget harmlessly.
    delete gadget;
    gadget = nullptr;
    QCOMPARE(editor->topLevelItemCount(), 0);
    QCOMPARE(editor->object(), nullptr);
    editor->refreshValues();
}

void tst_HostPropertyEditor::hostElementCaption_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("free name") << "Rload" << true;
    // Left empty here; the test replaces it with the first element's caption, which exists only
    // after that element is placed.
    QTest::newRow("the other element's") << "" << false;
    QTest::newRow("empty") << "" << false;
}

// A caption typed for an element of the host circuit goes through the name
// service: a name another element holds is refused.
void tst_HostPropertyEditor::hostElementCaption()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    HostCircuit *circuit = hostModel()->circuit();
    auto *names = findService<INameService>("com.tarnwick.INameService/1.0");
    QVERIFY(circuit && names);
    ICircuitElement *other = circuit->placeElement(QStringLiteral("resistor"));
    ICircuitElement *element = circuit->placeElement(QStringLiteral("resistor"));
    // Selects the row by its tag because that row's typed text is filled in at run time.
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("the other element's"))
        typed = other->caption();
    const QString before = element->caption();

    editor->setObject(element->containerObject(), 0);
    // An element's section is named after its container object's class.
    const QString section = QString::fromLatin1(element->containerObject()->metaObject()->className());
    auto *edit = qobject_cast<QLineEdit *>(editor->valueEditor(section, QStringLiteral("Caption")));
    QVERIFY(edit);
    edit->setText(typed);
    const RefusalAnswer refusal;
    QTest::keyClick(edit, Qt::Key_Return);
    // A refusal says why.
    const QString why = typed.isEmpty() ? QStringLiteral("needs a name") : QStringLiteral("already called \"%1\"").arg(typed);
    QCOMPARE(refusal.text().contains(why), !accepted);
    // An accepted caption shows no message, so RefusalAnswer's text stays empty.
    QCOMPARE(refusal.text().isEmpty(), accepted);

    const QString expected = accepted ? typed : before;
    QCOMPARE(element->caption(), expected);
    QCOMPARE(edit->text(), expected);
    // Whichever caption remains, the circuit finds this element under it.
    QCOMPARE(circuit->elementByCaption(expected), element);
    QVERIFY(names->isNameRegistered(expected));
    // An accepted rename releases the old name; after a refusal the old name stays registered.
    QCOMPARE(names->isNameRegistered(before), !accepted);
    editor->setObject(nullptr, 0);
    // Removes both placed elements so the next row starts with an empty circuit and free names.
    circuit->clear();
}

QTEST_MAIN(tst_HostPropertyEditor)
#include "tst_hostpropertyeditor.moc"
