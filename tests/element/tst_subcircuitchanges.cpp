// Two versions of one library entry compared as a placed element sees them:
// which terminals and parameters carry on, under which name, and what the
// user is told, both ways.
#include "csubcircuitchanges.h"

#include <QDomDocument>
#include <QtTest>

// Data-driven test. compare_data supplies one row per case. compare builds both entries from a
// row, checks each carried-on name in both directions, checks the list of messages, and then
// repeats these checks through reversed().
class tst_SubCircuitChanges : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
};

namespace {

// "name@ID:ORIGINAL" for a terminal, "name@ID:OWN[/GROUP]" for a parameter.
QDomDocument entry(const QStringList &terminals, const QStringList &parameters)
{
    // Both versions hold the same two resistors, with IDs 0 and 1. A row therefore changes only
    // which of their terminals and parameters are exposed, and under which names and groups.
    QString text = QStringLiteral("<!DOCTYPE SubCircuit>\n<SubCircuit><CircuitInfo><Elements>"
                                  "<Element ID=\"0\" ElementType=\"resistor\" ModelName=\"\"/>"
                                  "<Element ID=\"1\" ElementType=\"resistor\" ModelName=\"\"/>"
                                  "</Elements><Nodes/></CircuitInfo><SubCircuitInfo><Nodes>");
    for (const QString &t : terminals) {
        // Take "a@0:R0_p". The part after '@' is "0:R0_p", and its part before ':' is "0", the
        // element ID. The exposed name is the part before '@' ("a"), and the original terminal
        // name is the part after ':' ("R0_p").
        const QString id = t.section(QLatin1Char('@'), 1).section(QLatin1Char(':'), 0, 0);
        text += QStringLiteral("<Node X=\"0\" Y=\"0\" ElementID=\"%1\" ElementNodeOriginalName=\"%2\" "
                               "ElementNodeName=\"%3\" ElementNodeType=\"e\"/>")
                    .arg(id, t.section(QLatin1Char(':'), 1), t.section(QLatin1Char('@'), 0, 0));
    }
    text += QStringLiteral("</Nodes><OutputVariables/><Parameters>");
    for (const QString &p : parameters) {
        const QString id = p.section(QLatin1Char('@'), 1).section(QLatin1Char(':'), 0, 0);
        // Take "Rload@1:R/4": the ID is "1", the element parameter is "R" and the group is "4".
        // With no '/' the group section is empty, so Group="" is written.
        const QString own = p.section(QLatin1Char(':'), 1).section(QLatin1Char('/'), 0, 0);
        const QString group = p.section(QLatin1Char('/'), 1);
        // A multi-argument arg fills every %1, so "Ra@0:R" gets OriginalName "R0_R". The value is
        // 1k in every row, so only binding, name and group can differ between versions.
        text += QStringLiteral("<Parameter ElementID=\"%1\" ParameterType=\"rparams\" Name=\"%2\" OriginalName=\"R%1_%3\" "
                               "ElementParameter=\"%3\" Group=\"%4\" ParameterValue=\"1k\"/>")
                    .arg(id, p.section(QLatin1Char('@'), 0, 0), own, group);
    }
    text += QStringLiteral("</Parameters></SubCircuitInfo></SubCircuit>\n");
    QDomDocument doc;
    doc.setContent(text);
    return doc;
}

} // namespace

void tst_SubCircuitChanges::compare_data()
{
    QTest::addColumn<QStringList>("terminalsBefore");
    QTest::addColumn<QStringList>("parametersBefore");
    QTest::addColumn<QStringList>("terminalsAfter");
    QTest::addColumn<QStringList>("parametersAfter");
    // "t:old>new" or "p:old>new": what carries on what ("new" empty: gone).
    QTest::addColumn<QStringList>("carriedOn");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QStringList>("toldReversed");

    // Baseline: a is on element 0's R0_p and b on element 1's R1_n. Ra and Rb are each on the R of
    // their own element, with no group.
    const QStringList terminals = {"a@0:R0_p", "b@1:R1_n"};
    const QStringList parameters = {"Ra@0:R", "Rb@1:R"};

    QTest::newRow("nothing changed") << terminals << parameters << terminals << parameters
                                     << QStringList{"t:a>a", "t:b>b", "p:Ra>Ra", "p:Rb>Rb"} << QStringList() << QStringList();
    // A name kept is the same terminal or parameter wherever it is bound
    // inside, the first of the entry as any other.
    QTest::newRow("first terminal bound elsewhere") << terminals << parameters
                                                    << QStringList{"a@1:R1_p", "b@1:R1_n"} << parameters
                                                    << QStringList{"t:a>a", "t:b>b"} << QStringList() << QStringList();
    QTest::newRow("second terminal bound elsewhere") << terminals << parameters
                                                     << QStringList{"a@0:R0_p", "b@0:R0_n"} << parameters
                                                     << QStringList{"t:a>a", "t:b>b"} << QStringList() << QStringList();
    QTest::newRow("first parameter bound elsewhere") << terminals << parameters << terminals
                                                     << QStringList{"Ra@1:TC1", "Rb@1:R"}
                                                     << QStringList{"p:Ra>Ra", "p:Rb>Rb"} << QStringList() << QStringList();
    // bb takes exactly b's former binding (element 1, R1_n) while b disappears. That is what makes
    // this a rename rather than a removal plus an addition.
    QTest::newRow("terminal renamed") << terminals << parameters << QStringList{"a@0:R0_p", "bb@1:R1_n"} << parameters
                                      << QStringList{"t:a>a", "t:b>bb"} << QStringList{"terminal b renamed to bb"}
                                      << QStringList{"terminal bb renamed to b"};
    // What a kept name was bound to is no rename of it.
    QTest::newRow("new terminal on a kept one's former binding")
        << terminals << parameters << QStringList{"a@1:R1_p", "b@1:R1_n", "c@0:R0_p"} << parameters
        << QStringList{"t:a>a", "t:b>b"} << QStringList{"terminal c added"} << QStringList{"terminal c removed"};
    QTest::newRow("new parameter on a kept one's former binding")
        << terminals << parameters << terminals << QStringList{"Ra@0:TC1", "Rb@1:R", "Rc@0:R"}
        << QStringList{"p:Ra>Ra", "p:Rb>Rb"} << QStringList{"parameter Rc added"} << QStringList{"parameter Rc removed"};
    // Rload sits on Rb's former binding but in group 4 instead of none, so two messages result.
    // Reversed, the regroup is reported under the restored name Rb.
    QTest::newRow("parameter renamed and regrouped")
        << terminals << parameters << terminals << QStringList{"Ra@0:R", "Rload@1:R/4"}
        << QStringList{"p:Ra>Ra", "p:Rb>Rload"} << QStringList{"parameter Rb renamed to Rload", "parameter Rload regrouped"}
        << QStringList{"parameter Rload renamed to Rb", "parameter Rb regrouped"};
    // "t:a>" has an empty new name, so newTerminalName must answer an empty string for a terminal
    // that is gone.
    QTest::newRow("terminal removed") << terminals << parameters << QStringList{"b@1:R1_n"} << parameters
                                      << QStringList{"t:a>", "t:b>b"} << QStringList{"terminal a removed"}
                                      << QStringList{"terminal a added"};
}

void tst_SubCircuitChanges::compare()
{
    QFETCH(QStringList, terminalsBefore);
    QFETCH(QStringList, parametersBefore);
    QFETCH(QStringList, terminalsAfter);
    QFETCH(QStringList, parametersAfter);
    QFETCH(QStringList, carriedOn);
    QFETCH(QStringList, told);
    QFETCH(QStringList, toldReversed);

    const CSubCircuitChanges changes(entry(terminalsBefore, parametersBefore), entry(terminalsAfter, parametersAfter));
    // "t:b>bb" gives from "b" once the two-character prefix is dropped, and to "bb". "t:a>" gives
    // an empty to.
    for (const QString &pair : std::as_const(carriedOn)) {
        const QString from = pair.mid(2).section(QLatin1Char('>'), 0, 0);
        const QString to = pair.section(QLatin1Char('>'), 1);
        const bool terminal = pair.startsWith(QLatin1String("t:"));
        QCOMPARE(terminal ? changes.newTerminalName(from) : changes.newParameterName(from), to);
        // A removed name has no successor to look back from, so the reverse lookup is checked only
        // for names that carry on.
        if (!to.isEmpty())
            QCOMPARE(terminal ? changes.oldTerminalName(to) : changes.oldParameterName(to), from);
    }
    QCOMPARE(changes.describe(), told);
    // interfaceUnchanged must be true exactly when describe() returns nothing, so the two answers
    // can never disagree.
    QCOMPARE(changes.interfaceUnchanged(), told.isEmpty());
    // Undoing the update tells the same changes backwards, in the names of
    // the version it goes back to.
    const CSubCircuitChanges back = changes.reversed();
    QCOMPARE(back.describe(), toldReversed);
    for (const QString &pair : std::as_const(carriedOn)) {
        const QString from = pair.mid(2).section(QLatin1Char('>'), 0, 0);
        const QString to = pair.section(QLatin1Char('>'), 1);
        // In the reversed comparison the roles swap: the newer name maps back to the older one,
        // for example bb to b.
        if (!to.isEmpty())
            QCOMPARE(pair.startsWith(QLatin1String("t:")) ? back.newTerminalName(to) : back.newParameterName(to), from);
    }
}

QTEST_GUILESS_MAIN(tst_SubCircuitChanges)
#include "tst_subcircuitchanges.moc"
