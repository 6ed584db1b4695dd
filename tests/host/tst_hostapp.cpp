/*
 * Tests run the subckt-host executable as a child process and check its exit code, stdout, stderr
 * and, for CSV runs, the written file. Each test builds its input in its own QTemporaryDir: a fake
 * plugin library, project variants made by editing the example project's text, or a generated
 * project. That directory and everything in it is removed when the test returns. The simulate rows
 * name placeholders (CSV, NOGROUND, OPENOUT) that simulate() swaps for temporary paths before it
 * starts the process.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// subckt-host --list-types, with a plugin folder that may hold a library the
// framework refuses.
class tst_HostApp : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls each _data slot first and then runs the matching test once per row;
    // innerNetsMeetNoRestoredName has no data slot and runs once.
    void listTypes_data();
    void listTypes();
    void simulate_data();
    void simulate();
    void innerNetsMeetNoRestoredName();
};

void tst_HostApp::listTypes_data()
{
    // With false the plugin folder stays empty; with true it gets libjunk.so holding plain text,
    // which cannot load as a shared library.
    QTest::addColumn<bool>("withJunkLibrary");
    QTest::newRow("empty plugin folder") << false;
    QTest::newRow("a refused library is reported and skipped") << true;
}

void tst_HostApp::listTypes()
{
    QFETCH(bool, withJunkLibrary);
    QTemporaryDir plugins;
    const QString junk = plugins.filePath(QStringLiteral("libjunk.so"));
    if (withJunkLibrary) {
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file keeps its library name, so the host tries it, refuses it, and must still finish
        // the listing.
        file.write("not a library");
    }

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the host start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(SUBCKT_HOST_APP), {QStringLiteral("--plugins"), plugins.path(), QStringLiteral("--list-types")});
    // waitForFinished returns false on a 60 s timeout or a failed start, which ends the row here.
    QVERIFY(app.waitForFinished(60000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    // A refused library must not change the exit code, so both rows expect 0.
    QCOMPARE(app.exitCode(), 0);

    const QStringList lines = QString::fromUtf8(app.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Both rows need the same 11 lines, so a refused library adds nothing to stdout; the three
    // sampled lines fix the exact format of a type line.
    QCOMPARE(lines.size(), 11);
    QVERIFY(lines.contains(QStringLiteral("resistor 0 p:e n:e")));
    QVERIFY(lines.contains(QStringLiteral("and_gate 3 a:d b:d y:d vdd:p")));
    QVERIFY(lines.contains(QStringLiteral("assign_power 6 vdd:p gnd:g")));
    const QString errors = QString::fromUtf8(app.readAllStandardError());
    // In the junk row stderr must hold both the prefix and the library's path; in the empty row
    // the conjunction must be false.
    QCOMPARE(errors.contains(QStringLiteral("subckt-host: ")) && errors.contains(junk), withJunkLibrary);
}

// --simulate on the example project, as the README's run command does.
void tst_HostApp::simulate_data()
{
    // An empty output skips the stdout check; an empty errors value always passes, since every
    // string contains the empty string.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // a line of stdout, or of the CSV file
    QTest::addColumn<QString>("errors");  // a part of stderr

    const QString project = QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj");
    const QString expected = QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.expected");
    QTest::newRow("main job: every output variable as expected")
        << QStringList{"--simulate", project, "--tran", "1u", "100u", "--expect", expected} << 0
        << "all 6 output variables match their expected values within 0.1 %" << "";
    // The same expected file against a run that ends at 50u instead of 100u: 4 of 6 variables
    // differ, and the exit code becomes 1.
    QTest::newRow("expected values of another run do not match")
        << QStringList{"--simulate", project, "--tran", "1u", "50u", "--expect", expected} << 1
        << "4 of 6 output variables do not match within 0.1 %" << "";
    // The sweep of V1 runs from 0 to 1 in steps of 0.5; the line shows the name, the value at the
    // sweep's end and the unit.
    QTest::newRow("DC sweep: name, value at its end, unit")
        << QStringList{"--simulate", project, "--dc", "V1", "0", "1", "0.5"} << 0 << "X1.Vout  0.3197279       V" << "";
    // The lone "CSV" argument becomes the temporary results.csv, and the expected line is the
    // file's header.
    QTest::newRow("CSV of an AC run")
        << QStringList{"--simulate", project, "--ac", "dec", "1", "10", "100k", "--csv", "CSV"} << 0
        << "frequency [Hz],X1.Vout [V],X1.Iin [A],X2.Vout magnitude [V],X2.Vout phase [deg],X2.Vmag [V],"
           "X3.Vout magnitude [V],X3.Vout phase [deg],X3.Vmag [V],X4.Vmid magnitude [V],X4.Vmid phase [deg],"
           "X4.Vout magnitude [V],X4.Vout phase [deg]"
        << "";
    // Argument errors after --simulate give exit code 1, while --deck-form without --simulate,
    // below, gives 2.
    QTest::newRow("analysis short of a value")
        << QStringList{"--simulate", project, "--tran", "1u"} << 1 << "" << "--tran takes 2 values, 1 given";
    QTest::newRow("sweep of no source")
        << QStringList{"--simulate", project, "--dc", "X1", "0", "1", "0.5"} << 1 << "" << "no voltage or current source X1";
    QTest::newRow("no project") << QStringList{"--simulate", "/nonexistent.vmproj"} << 1 << ""
                                << "subckt-host: /nonexistent.vmproj: no project file that can be read";

    QTest::newRow("hierarchical deck: every output variable as expected")
        << QStringList{"--simulate", project, "--tran", "1u", "100u", "--expect", expected, "--deck-form", "hierarchical"} << 0
        << "all 6 output variables match their expected values within 0.1 %" << "";
    QTest::newRow("deck form unknown") << QStringList{"--simulate", project, "--deck-form", "tree"} << 1 << ""
                                       << "--deck-form takes flat or hierarchical";
    QTest::newRow("--deck-form without --simulate") << QStringList{"--deck-form", "flat"} << 2 << ""
                                                    << "--deck-form needs --simulate";
    // The check before simulating, alone and before a run.
    QTest::newRow("check: outputs that lead nowhere else are warnings")
        << QStringList{"--check", project} << 0 << project + ": 0 errors, 4 warnings" << "";
    // A separate row checks one more line of the same --check run, because each row compares only
    // one stdout line.
    QTest::newRow("check: a warning names the net") << QStringList{"--check", project} << 0
        << project + ": warning: X1: terminal out (net div) is connected to no other terminal" << "";
    QTest::newRow("check: no ground") << QStringList{"--check", "NOGROUND"} << 1
                                      << "NOGROUND: error: the circuit has no ground: place a ground element on the net that is 0 V"
                                      << "";
    QTest::newRow("check: an open terminal is a warning") << QStringList{"--check", "OPENOUT"} << 0
                                                          << "OPENOUT: warning: X4: terminal out is connected to no other terminal" << "";
    // The same finding that --check prints goes to stderr here with the prefix, and the run still
    // exits 0.
    QTest::newRow("simulate: the check's findings on stderr, the run goes on")
        << QStringList{"--simulate", "OPENOUT"} << 0 << "X4.Vmid  0               V"
        << "subckt-host: OPENOUT: warning: X4: terminal out is connected to no other terminal";
    QTest::newRow("check: no project") << QStringList{"--check", "/nonexistent.vmproj"} << 1 << ""
                                       << "subckt-host: /nonexistent.vmproj: no project file that can be read";
}

void tst_HostApp::simulate()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);

    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("results.csv"));
    // The anchored pattern replaces only an argument that is exactly "CSV", so "--csv" and other
    // arguments stay as they are.
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^CSV$")), csv);
    // The example project without its ground element, and with X4's output open.
    QFile demo(QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.vmproj"));
    QVERIFY(demo.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(demo.readAll());
    // NOGROUND drops the first GND element; the lazy .*? with DotMatchesEverythingOption crosses
    // lines but stops at the first </Element>. OPENOUT clears the out terminal's "nf" value and
    // deletes the nf node.
    const QList<QPair<QString, QString>> variants = {
        {QStringLiteral("NOGROUND"), QString(text).remove(QRegularExpression(QStringLiteral("<Element Caption=\"GND\".*?</Element>"),
                                                                             QRegularExpression::DotMatchesEverythingOption))},
        {QStringLiteral("OPENOUT"), QString(text)
                                        .replace(QStringLiteral("Name=\"out\" Value=\"nf\""), QStringLiteral("Name=\"out\" Value=\"\""))
                                        .remove(QRegularExpression(QStringLiteral("<Node Name=\"nf\".*?</Node>"),
                                                                   QRegularExpression::DotMatchesEverythingOption))}};
    for (const auto &variant : variants) {
        // Fails the row if a pattern no longer matches the example, which would otherwise leave
        // the variant identical to the original.
        QVERIFY(variant.second != text);
        const QString path = folder.filePath(variant.first + QStringLiteral(".vmproj"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(variant.second.toUtf8()) > 0);
        file.close();
        // Every row writes both variants. Arguments are replaced only on an exact match, but
        // output and errors by substring, so "NOGROUND: error: ..." becomes
        // "<folder>/NOGROUND.vmproj: error: ...".
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^%1$").arg(variant.first)), path);
        output.replace(variant.first, path);
        errors.replace(variant.first, path);
    }
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(SUBCKT_HOST_APP), arguments);
    QVERIFY(app.waitForFinished(120000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    const QString out = QString::fromUtf8(app.readAllStandardOutput());
    const QString err = QString::fromUtf8(app.readAllStandardError());
    // On a wrong exit code the failure message shows stdout and stderr together.
    QVERIFY2(app.exitCode() == exitCode, qPrintable(out + err));
    // Empty parts are kept, and an expected line must equal a whole line, including its run of
    // spaces.
    QStringList lines = out.split(QLatin1Char('\n'));
    if (arguments.contains(QStringLiteral("--csv"))) {
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One header line plus five data lines; for CSV rows these file lines replace stdout as
        // the lines being checked.
        QCOMPARE(lines.size(), 1 + 5); // 10 Hz to 100 kHz, a point a decade
    }
    if (!output.isEmpty())
        QVERIFY2(lines.contains(output), qPrintable(out));
    QVERIFY2(err.contains(errors), qPrintable(err));
}

namespace {

// Builds one Element block with an EditableProperty per list, read as group, name, value. Each
// list needs at least three entries; any further entries are ignored.
QByteArray element(const QString &caption, const QString &type, const QList<QStringList> &properties)
{
    QString text = QStringLiteral("  <Element Caption=\"%1\" Type=\"%2\" Model=\"\">\n").arg(caption, type);
    for (const QStringList &p : properties)
        text += QStringLiteral("   <EditableProperty Group=\"%1\" Name=\"%2\" Value=\"%3\"/>\n").arg(p.at(0), p.at(1), p.at(2));
    return (text + QStringLiteral("  </Element>\n")).toUtf8();
}

} // namespace

// A project opened in a new process: its sub-circuit takes names for the
// nets inside before the project's own nodes are restored, and the first
// names the host hands out are N$0, N$1, ... Resistors of 1 ohm to ground
// on nodes of those names must not reach into the nested filter, whose
// middle and output sit at the 1 V of the source (an operating point).
void tst_HostApp::innerNetsMeetNoRestoredName()
{
    QByteArray project = "<!DOCTYPE VelmarProject>\n<VelmarProject Version=\"1\">\n <Elements>\n";
    project += element(QStringLiteral("V1"), QStringLiteral("voltage_source"),
                       {{"Nodes", "p", "in"}, {"Nodes", "n", "gnd"}, {"rparams", "DC", "1"}});
    project += element(QStringLiteral("GND"), QStringLiteral("ground"), {{"Nodes", "gnd", "gnd"}});
    project += element(QStringLiteral("X1"), QStringLiteral("nested_rc_filter.subckt"),
                       {{"Nodes", "in", "in"}, {"Nodes", "out", "out"}, {"Nodes", "gnd", "gnd"}});
    // Eight 1 ohm resistors pull N$0 to N$7 down to ground. If a net inside X1 shared one of those
    // names, it would be loaded and fall below 1 V.
    for (int i = 0; i < 8; ++i) {
        project += element(QStringLiteral("R%1").arg(i), QStringLiteral("resistor"),
                           {{"Nodes", "p", QStringLiteral("N$%1").arg(i)}, {"Nodes", "n", "gnd"}, {"rparams", "R", "1"}});
    }
    project += " </Elements>\n</VelmarProject>\n";
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("pulled.vmproj")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(project);
    file.close();

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    // No analysis argument is given, so the run prints an operating point, as the comment above
    // the test says.
    app.start(QStringLiteral(SUBCKT_HOST_APP), {QStringLiteral("--simulate"), file.fileName()});
    QVERIFY(app.waitForFinished(120000));
    const QString out = QString::fromUtf8(app.readAllStandardOutput());
    QVERIFY2(app.exitCode() == 0, qPrintable(out + QString::fromUtf8(app.readAllStandardError())));
    int found = 0;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only lines whose first field is X1.Vmid or X1.Vout count; the second field holds the
        // value.
        if (fields.size() < 2 || (fields.at(0) != QLatin1String("X1.Vmid") && fields.at(0) != QLatin1String("X1.Vout")))
            continue;
        ++found;
        QVERIFY2(std::fabs(fields.at(1).toDouble() - 1) < 1e-6, qPrintable(line));
    }
    // Exactly two means each of the two nets appears once.
    QCOMPARE(found, 2);
}

// QTEST_MAIN supplies main(); the moc include after it is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(tst_HostApp)
#include "tst_hostapp.moc"
