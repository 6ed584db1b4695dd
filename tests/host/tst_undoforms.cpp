#include "hostfixture.h"

#include <domwriter.h>
#include <hostcircuit.h>
#include <hostcircuitclipboard.h>
#include <hostcircuitdocument.h>
#include <hostcircuiteditor.h>
#include <hostcircuitscene.h>
#include <hostdeckwriter.h>
#include <hostelementplacement.h>
#include <hostnode.h>
#include <hostobjectloadsave.h>
#include <hostproject.h>
#include <hostprojectfile.h>
#include <referencehost.h>

#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuiteditor.h>
#include <icircuitnode.h>
#include <ieditableproperties.h>

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUndoStack>

#include <algorithm>

namespace {

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    return static_cast<IEditableProperties *>(
        element->containerObject()->qt_metacast("com.tarnwick.IEditableProperties/1.0"));
}

int propertyIndex(ICircuitElement *element, const QString &group, const QString &name)
{
    IEditableProperties *props = propertiesOf(element);
    for (int i = 0; i < props->propertyCount(); ++i) {
        if (props->propertyGroup(i) == group && props->propertyName(i) == name)
            return i;
    }
    return -1;
}

void setParameter(ICircuitElement *element, const QString &group, const QString &name, const QVariant &value)
{
    propertiesOf(element)->setPropertyValue(propertyIndex(element, group, name), value);
}

// The first lines where two forms part, for the failure message.
QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> b = expected.split('\n');
    for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1:\n  now  %2\n  was  %3\n  next %4 / %5")
                .arg(i + 1)
                .arg(QString::fromUtf8(a.value(i)), QString::fromUtf8(b.value(i)), QString::fromUtf8(a.value(i + 1)),
                     QString::fromUtf8(b.value(i + 1)));
    }
    return {};
}

} // namespace

#define COMPARE_FORM(actual, expected)                                                                            \
    do {                                                                                                          \
        const QByteArray a_ = (actual);                                                                           \
        const QByteArray e_ = (expected);                                                                         \
        QVERIFY2(a_ == e_, qPrintable(firstDifference(a_, e_)));                                                  \
    } while (false)

// Each kind of edit undone gives back the project form before it byte for
// byte, and redone the form after it, with the deck of each: a step holds
// only what the edit touched, so whatever it failed to hold shows here as a
// difference of the whole form.
class tst_UndoForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void editUndoRedo_data();
    void editUndoRedo();
    void severalStepsBackAndForth();
    void nothingChangedNoStep();
    void editAfterOpening_data();
    void editAfterOpening();

private:
    // As the window has it: the canvas caught up with the change.
    QByteArray form() const
    {
        scene->settleWires();
        return Dorn::documentBytes(HostProjectFile::toDocument(circuit, &loadSave));
    }
    QString deck() const
    {
        scene->settleWires();
        HostDeckWriter writer(circuit);
        QString text;
        QTextStream stream(&text);
        writer.write(stream);
        return text;
    }
    ICircuitElement *byCaption(const QString &caption) const { return circuit->elementByCaption(caption); }
    void edit(const QString &kind);

    HostCircuit *circuit = nullptr;
    HostCircuitScene *scene = nullptr;
    mutable HostObjectLoadSave loadSave;
    HostCircuitDocument *document = nullptr;
};

void tst_UndoForms::initTestCase()
{
    ReferenceHost::registerComponents();
    Dorn::ComponentFactory::instance().startComponents();
    circuit = hostModel()->circuit();
    auto *editor = findService<ICircuitEditor>("com.tarnwick.ICircuitEditor/1.0");
    QVERIFY(circuit && editor);
    scene = qobject_cast<HostCircuitEditor *>(editor->containerObject())->circuitScene();
    QVERIFY(scene);
    document = new HostCircuitDocument(circuit, hostModel()->project(), &loadSave, this);
}

void tst_UndoForms::cleanupTestCase()
{
    delete document;
    circuit->clear();
    Dorn::ComponentFactory::instance().stopComponents();
}

// V1 from IN to ground, R1 from IN to OUT, R2 and C1 from OUT to ground,
// with wires and a label; R3 on a net of its own (N1) between R1 and R2 in
// the list, so that a place in the middle of each list is taken back.
void tst_UndoForms::init()
{
    circuit->clear();
    ICircuitElement *v1 = circuit->placeElement(QStringLiteral("voltage_source"), QPointF(0, 0));
    ICircuitElement *r1 = circuit->placeElement(QStringLiteral("resistor"), QPointF(100, -60));
    ICircuitElement *r3 = circuit->placeElement(QStringLiteral("resistor"), QPointF(100, 200));
    ICircuitElement *r2 = circuit->placeElement(QStringLiteral("resistor"), QPointF(200, 0));
    ICircuitElement *c1 = circuit->placeElement(QStringLiteral("capacitor"), QPointF(300, 0));
    const auto join = [this](ICircuitElement *e, const char *t, const char *net) {
        circuit->connectTerminal(e->elementNode(QString::fromLatin1(t)), QString::fromLatin1(net));
    };
    join(v1, "p", "IN");
    join(r1, "p", "IN");
    join(r1, "n", "OUT");
    join(r3, "p", "N1");
    join(r3, "n", "N1B");
    join(r2, "p", "OUT");
    join(c1, "p", "OUT");
    join(r2, "n", "0");
    join(c1, "n", "0");
    join(v1, "n", "0");
    auto *out = qobject_cast<HostNode *>(circuit->nodeNamed(QStringLiteral("OUT")));
    QVERIFY(out);
    out->setWires({QPolygonF({QPointF(130, -60), QPointF(170, -60), QPointF(170, 0)}),
                   QPolygonF({QPointF(230, 0), QPointF(270, 0)})});
    out->setLabels({QPointF(170, -30)});
    scene->settleWires();
    document->commit(QStringLiteral("Place"));
    document->undoStack()->clear();
}

void tst_UndoForms::edit(const QString &kind)
{
    ICircuitElement *r1 = byCaption(QStringLiteral("R1")) ? byCaption(QStringLiteral("R1")) : byCaption(QStringLiteral("Rin"));
    ICircuitElement *r2 = byCaption(QStringLiteral("R2"));
    ICircuitElement *c1 = byCaption(QStringLiteral("C1"));
    QVERIFY(r1 && r2 && c1);
    auto *out = circuit->nodeNamed(QStringLiteral("OUT"));
    if (kind == QLatin1String("move")) {
        HostElementPlacement::setPosition(r2, QPointF(210, 40));
    } else if (kind == QLatin1String("value")) {
        setParameter(r2, QStringLiteral("rparams"), QStringLiteral("R"), QStringLiteral("4.7k"));
    } else if (kind == QLatin1String("rename") || kind == QLatin1String("rename with an output variable")) {
        QVERIFY(circuit->setElementCaption(r1, QStringLiteral("Rin")));
    } else if (kind == QLatin1String("rotate")) {
        r2->containerObject()->setProperty("Rotation", 90);
    } else if (kind == QLatin1String("wire drawn")) {
        // N1 joins OUT: the net in the middle of the list goes.
        circuit->connectTerminals(byCaption(QStringLiteral("R3"))->elementNode(QStringLiteral("p")),
                                  r2->elementNode(QStringLiteral("p")));
        out->setWires(out->wires() << QPolygonF({QPointF(70, 200), QPointF(70, 0)}));
    } else if (kind == QLatin1String("wire corner moved")) {
        QList<QPolygonF> wires = out->wires();
        wires[0][1] = QPointF(150, -60);
        wires[0][2] = QPointF(150, 0);
        out->setWires(wires);
    } else if (kind == QLatin1String("label")) {
        out->setLabels(out->labels() << QPointF(250, 0));
    } else if (kind == QLatin1String("net renamed")) {
        out->setNodeName(QStringLiteral("VOUT"));
    } else if (kind == QLatin1String("delete with wires")) {
        // R1 holds the first place of IN after the source and is alone with R1 on OUT's first wire.
        circuit->removeElement(r1);
    } else if (kind == QLatin1String("delete in the middle")) {
        circuit->removeElement(byCaption(QStringLiteral("R3")));
    } else if (kind == QLatin1String("disconnect")) {
        circuit->disconnectTerminal(c1->elementNode(QStringLiteral("p")));
    } else if (kind == QLatin1String("paste")) {
        QHash<ICircuitElementNode *, QPointF> places;
        const QByteArray data = HostCircuitClipboard::copy(circuit, {r2, c1}, places);
        QVERIFY(!HostCircuitClipboard::paste(circuit, data, QPointF(0, 300)).isEmpty());
    } else if (kind == QLatin1String("output and global variables")) {
        circuit->addOutputVariable(QStringLiteral("iout"), c1, QStringLiteral("i"), false);
        circuit->addGlobalVariable(QStringLiteral("k"), QStringLiteral("2"), false);
    } else if (kind == QLatin1String("delete with an output variable")) {
        circuit->removeElement(c1);
    } else {
        QFAIL(qPrintable(kind));
    }
}

void tst_UndoForms::editUndoRedo_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"move", "value", "rename", "rotate", "wire drawn", "wire corner moved", "label",
                             "net renamed", "delete with wires", "delete in the middle", "disconnect", "paste",
                             "output and global variables", "delete with an output variable",
                             "rename with an output variable"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void tst_UndoForms::editUndoRedo()
{
    QFETCH(QString, kind);
    // An output variable on the element the edit touches, a step of its own.
    if (kind == QLatin1String("delete with an output variable")) {
        circuit->addOutputVariable(QStringLiteral("iout"), byCaption(QStringLiteral("C1")), QStringLiteral("i"), false);
        document->commit(QStringLiteral("Output"));
    } else if (kind == QLatin1String("rename with an output variable")) {
        circuit->addOutputVariable(QStringLiteral("ir1"), byCaption(QStringLiteral("R1")), QStringLiteral("i"), false);
        document->commit(QStringLiteral("Output"));
    }
    const QByteArray before = form();
    const QString deckBefore = deck();
    const int steps = document->undoStack()->count();
    ICircuitElement *c1 = byCaption(QStringLiteral("C1"));
    edit(kind);
    if (QTest::currentTestFailed())
        return;
    // As the canvas does before it says an edit is done.
    scene->settleWires();
    document->commit(kind);
    QCOMPARE(document->undoStack()->count(), steps + 1);
    const QByteArray after = form();
    const QString deckAfter = deck();
    QVERIFY(after != before);
    document->undo();
    COMPARE_FORM(form(), before);
    QCOMPARE(deck(), deckBefore);
    document->redo();
    COMPARE_FORM(form(), after);
    QCOMPARE(deck(), deckAfter);
    document->undo();
    COMPARE_FORM(form(), before);
    // Elements the edit left in place are the same objects (what is
    // selected or shown stays); only those it added, removed or renamed are
    // made anew.
    if (!kind.contains(QLatin1String("rename")) && !kind.startsWith(QLatin1String("delete")))
        QCOMPARE(byCaption(QStringLiteral("C1")), c1);
    // Saved and read again, the form undone is the same circuit.
    QDomDocument doc = HostProjectFile::toDocument(circuit, &loadSave);
    circuit->clear();
    HostProjectFile::apply(doc, circuit, &loadSave);
    QCOMPARE(deck(), deckBefore);
}

// A run of edits taken back one by one and made again: each form on the way
// comes back, whatever the steps after it made anew.
void tst_UndoForms::severalStepsBackAndForth()
{
    const QStringList kinds{QStringLiteral("value"), QStringLiteral("wire drawn"), QStringLiteral("rename"),
                            QStringLiteral("delete in the middle"), QStringLiteral("move"), QStringLiteral("paste"),
                            QStringLiteral("delete with wires"), QStringLiteral("label")};
    QList<QByteArray> forms{form()};
    QStringList decks{deck()};
    for (const QString &kind : kinds) {
        edit(kind);
        // As the canvas does before it says an edit is done.
        scene->settleWires();
        document->commit(kind);
        forms.append(form());
        decks.append(deck());
        QVERIFY2(forms.last() != forms.at(forms.size() - 2), qPrintable(kind));
    }
    QCOMPARE(document->undoStack()->count(), kinds.size());
    for (int i = int(forms.size()) - 2; i >= 0; --i) {
        document->undo();
        COMPARE_FORM(form(), forms.at(i));
        QCOMPARE(deck(), decks.at(i));
    }
    for (int i = 1; i < forms.size(); ++i) {
        document->redo();
        COMPARE_FORM(form(), forms.at(i));
        QCOMPARE(deck(), decks.at(i));
    }
}

// A value set and set back, a position set where it is: no step.
void tst_UndoForms::nothingChangedNoStep()
{
    ICircuitElement *r2 = byCaption(QStringLiteral("R2"));
    IEditableProperties *props = propertiesOf(r2);
    const int index = propertyIndex(r2, QStringLiteral("rparams"), QStringLiteral("R"));
    const QVariant value = props->propertyValue(index);
    props->setPropertyValue(index, QStringLiteral("4.7k"));
    props->setPropertyValue(index, value);
    HostElementPlacement::setPosition(r2, HostElementPlacement::position(r2));
    document->commit(QStringLiteral("Nothing"));
    QCOMPARE(document->undoStack()->count(), 0);
    props->setPropertyValue(index, QStringLiteral("4.7k"));
    document->commit(QStringLiteral("Set R"));
    QCOMPARE(document->undoStack()->count(), 1);
}

void tst_UndoForms::editAfterOpening_data()
{
    editUndoRedo_data();
}

// The forms the history keeps of a project just opened are those of the
// circuit read, whatever the file held: each edit undone gives back the
// form as opened, and redone the form after it.
void tst_UndoForms::editAfterOpening()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("opened.vmproj"));
    HostProject *project = hostModel()->project();
    QVERIFY(project->saveProject(file));
    circuit->clear();
    QVERIFY(project->openProject(file));
    QCOMPARE(document->undoStack()->count(), 0);
    if (kind == QLatin1String("delete with an output variable")) {
        circuit->addOutputVariable(QStringLiteral("iout"), byCaption(QStringLiteral("C1")), QStringLiteral("i"), false);
        document->commit(QStringLiteral("Output"));
    } else if (kind == QLatin1String("rename with an output variable")) {
        circuit->addOutputVariable(QStringLiteral("ir1"), byCaption(QStringLiteral("R1")), QStringLiteral("i"), false);
        document->commit(QStringLiteral("Output"));
    }
    const QByteArray opened = form();
    const QString deckOpened = deck();
    edit(kind);
    if (QTest::currentTestFailed())
        return;
    scene->settleWires();
    document->commit(kind);
    const QByteArray after = form();
    QVERIFY(after != opened);
    document->undo();
    COMPARE_FORM(form(), opened);
    QCOMPARE(deck(), deckOpened);
    document->redo();
    COMPARE_FORM(form(), after);
    document->undo();
    COMPARE_FORM(form(), opened);
}

QTEST_MAIN(tst_UndoForms)
#include "tst_undoforms.moc"
