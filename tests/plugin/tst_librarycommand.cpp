// subckt-host --library and --list-types over the example library that the
// build copies into the application's SubCircuits folder.
#include <QProcess>
#include <QtTest>

// Each row runs the host tool with one option and checks the lines it prints for the two example
// entries.
class tst_LibraryCommand : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
};

void tst_LibraryCommand::listing_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("expectedLines");
    // With --library, an entry line starts at column zero with the file name, and its details
    // follow on lines indented by two spaces.
    QTest::newRow("--library") << "--library"
        << QStringList{QStringLiteral("rc_lowpass.subckt"),
                       QStringLiteral("  nodes: in:e out:e gnd:e"),
                       QStringLiteral("  rparams: R=1k C=100n"),
                       QStringLiteral("  igparams: Vinit=0"),
                       QStringLiteral("  output variables: Vout"),
                       QStringLiteral("  ac output variables: Vmag"),
                       QStringLiteral("voltage_divider.subckt"),
                       QStringLiteral("  nodes: in:e out:e gnd:e"),
                       QStringLiteral("  rparams: Rtop=10k Rbottom=4k7"),
                       QStringLiteral("  output variables: Vout Iin")};
    // With --list-types, each entry is a single unindented line that starts with the file name, so
    // no indented lines are expected.
    QTest::newRow("--list-types") << "--list-types"
        << QStringList{QStringLiteral("rc_lowpass.subckt 5 in:e out:e gnd:e"),
                       QStringLiteral("voltage_divider.subckt 5 in:e out:e gnd:e")};
}

void tst_LibraryCommand::listing()
{
    QFETCH(QString, option);
    QFETCH(QStringList, expectedLines);
    QProcess host;
    // The tool's path comes from the SUBCKT_HOST macro, and the option is its only argument.
    host.start(QStringLiteral(SUBCKT_HOST), {option});
    QVERIFY(host.waitForFinished(-1));
    QCOMPARE(host.exitCode(), 0);
    // If the output ends in a newline, the split leaves a trailing empty string; it does not start
    // with a space, so it counts as an entry line, its first section is empty and not an example,
    // and it drops out.
    const QStringList lines = QString::fromUtf8(host.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Other entries may share the library: keep the lines of the two examples.
    const QStringList examples = {QStringLiteral("rc_lowpass.subckt"), QStringLiteral("voltage_divider.subckt")};
    QStringList shown;
    bool inExample = false;
    for (const QString &line : lines) {
        const bool entryLine = !line.startsWith(QLatin1Char(' '));
        if (entryLine)
            inExample = examples.contains(line.section(QLatin1Char(' '), 0, 0));
        // With --library an example's indented details are kept, and with --list-types only its
        // entry line is kept.
        if (inExample && (option == QLatin1String("--library") || entryLine))
            shown.append(line);
    }
    // The comparison includes order, so the examples must be printed in the order listed.
    QCOMPARE(shown, expectedLines);
}

QTEST_GUILESS_MAIN(tst_LibraryCommand)
#include "tst_librarycommand.moc"
