// subckt-host --replace-entry and --simulate run as a user runs them, on a
// copy of the program beside a library of its own: an entry nested in
// another is renamed, and the project saved after the update, the project
// as it was before, and the numbers ngspice gives for them are checked
// against the values worked out by hand for the example project.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "demoexpected.h"

class tst_ReplaceEntryCommand : public QObject
{
    Q_OBJECT

private slots:
    void renamedNestedEntry_data();
    void renamedNestedEntry();
};

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.start(program, QStringList{QStringLiteral("--plugins"), QFileInfo(QStringLiteral(SUBCKT_HOST)).absolutePath()
                                                                         + QStringLiteral("/plugins")}
                      + arguments);
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// "name  value  unit" rows of --simulate's table.
QMap<QString, double> table(const QString &text)
{
    QMap<QString, double> values;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const double value = fields.value(1).toDouble(&ok);
        if (fields.size() >= 2 && ok)
            values.insert(fields.at(0), value);
    }
    return values;
}

} // namespace

void tst_ReplaceEntryCommand::renamedNestedEntry_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("output"); // what X2 and X3 call Vout now
    QTest::newRow("terminal in renamed vin") << R"(ElementNodeName="in" ElementNodeOriginalName="resistor$2_p")"
                                             << R"(ElementNodeName="vin" ElementNodeOriginalName="resistor$2_p")"
                                             << "(rc_lowpass.subckt, inside X4): terminal in renamed to vin" << "Vout";
    QTest::newRow("parameter R renamed Rser") << R"(Name="R" OriginalName="resistor$2_R")"
                                              << R"(Name="Rser" OriginalName="resistor$2_R")"
                                              << "(rc_lowpass.subckt, inside X4): parameter R renamed to Rser" << "Vout";
    QTest::newRow("output variable Vout renamed Vo")
        << R"(Name="Vout" OriginalName="capacitor$0_v")" << R"(Name="Vo" OriginalName="capacitor$0_v")"
        << "(rc_lowpass.subckt, inside X4): output variable Vout renamed to Vo" << "Vo";
}

void tst_ReplaceEntryCommand::renamedNestedEntry()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, told);
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QFileInfo(QStringLiteral(SUBCKT_HOST)).fileName());
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_HOST), program));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("SubCircuits"))));
    for (const char *name : {"rc_lowpass.subckt", "nested_rc_filter.subckt", "voltage_divider.subckt"}) {
        QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/") + QLatin1String(name),
                            dir.filePath(QStringLiteral("SubCircuits/")) + QLatin1String(name)));
    }
    const QString before = dir.filePath(QStringLiteral("before.vmproj"));
    QVERIFY(QFile::copy(QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj"), before));
    QFile source(QStringLiteral(SUBCKT_EXAMPLES_DIR "/rc_lowpass.subckt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(source.readAll());
    QCOMPARE(text.count(from), 1);
    text.replace(from, to);
    const QString renamed = dir.filePath(QStringLiteral("NEW.subckt"));
    QFile target(renamed);
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write(text.toUtf8());
    target.close();

    const QString after = dir.filePath(QStringLiteral("A.vmproj"));
    const Run replaced = run(program, {QStringLiteral("--replace-entry"), QStringLiteral("rc_lowpass.subckt"),
                                       QStringLiteral("--with"), renamed, QStringLiteral("--in-project"), before,
                                       QStringLiteral("--save-as"), after});
    QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.out + replaced.err));
    QCOMPARE(replaced.out.count(told), 2);
    QVERIFY2(replaced.out.contains(QStringLiteral("keeps the former names")), qPrintable(replaced.out));

    // X4 exposes its nested Vout under its own name; X2 and X3 are the
    // entry itself.
    QMap<QString, double> wanted = DemoExpected::values();
    for (const QString &instance : {QStringLiteral("X2."), QStringLiteral("X3.")})
        wanted.insert(instance + output, wanted.take(instance + QStringLiteral("Vout")));

    // Saved after the update, and as it was before it: one circuit, in
    // either form of deck (the hierarchical one reads the holder's file,
    // which still names what the entry renamed).
    for (const QString &project : {after, before}) {
        for (const QString &form : {QStringLiteral("flat"), QStringLiteral("hierarchical")}) {
            const Run simulated = run(program, {QStringLiteral("--simulate"), project, QStringLiteral("--tran"),
                                                QStringLiteral("1u"), QStringLiteral("100u"), QStringLiteral("--deck-form"), form});
            QVERIFY2(simulated.exitCode == 0, qPrintable(form + QLatin1Char('\n') + simulated.out + simulated.err));
            // Only the check's warnings about the open outputs: nothing the
            // project names is missing, nothing is left out.
            for (const QString &line : simulated.err.split(QLatin1Char('\n'))) {
                if (line.startsWith(QLatin1String("subckt-host:")))
                    QVERIFY2(line.contains(QLatin1String(": warning: ")), qPrintable(simulated.err));
            }
            QCOMPARE(DemoExpected::differences(table(simulated.out), wanted), QString());
        }
    }
}

QTEST_GUILESS_MAIN(tst_ReplaceEntryCommand)
#include "tst_replaceentrycommand.moc"
