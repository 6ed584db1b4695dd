/*
 * Runs the built host program with its instantiate option and checks what it prints. The run
 * helper launches it and returns standard output with the exit code. parse splits that text into
 * one Instance per unindented caption line and sorts the deeper lines by the two-space section
 * header above them. The slots then compare the instances with each other and match each output
 * variable line against the innermost captions of its own instance.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// One printed element of `subckt-host --instantiate`.
struct Instance
{
    QString caption;
    QStringList internalCaptions; // every level
    QStringList innermostCaptions; // elements with no internal circuit
    QStringList outputLines;
};

class tst_InstantiateCommand : public QObject
{
    Q_OBJECT

private slots:
    void nestedInstancesAreDistinct();
    void unknownTypeFails();

private:
    static QList<Instance> parse(const QString &text);
    static QByteArray run(const QStringList &arguments, int *exitCode);
};

QByteArray tst_InstantiateCommand::run(const QStringList &arguments, int *exitCode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(SUBCKT_HOST), arguments);
    // A timeout returns empty output and leaves *exitCode untouched, so callers preset it to a
    // value their check rejects.
    if (!process.waitForFinished(120000))
        return QByteArray();
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

QList<Instance> tst_InstantiateCommand::parse(const QString &text)
{
    QList<Instance> instances;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        if (!line.startsWith(QLatin1Char(' '))) {
            instances.append(Instance{line, {}, {}, {}});
            continue;
        }
        const QString trimmed = line.trimmed();
        // Exactly two leading spaces mark a section header, and three or more mark an entry within
        // the current section.
        if (line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("   "))) {
            section = trimmed;
            continue;
        }
        // Indented lines that come before any caption line belong to no instance and are dropped.
        if (instances.isEmpty())
            continue;
        if (section == QLatin1String("internal elements:") && !trimmed.startsWith(QLatin1String("nodes:"))) {
            const QString caption = trimmed.section(QLatin1Char(':'), 0, 0);
            instances.last().internalCaptions << caption;
            const int indent = line.indexOf(trimmed);
            const QString next = i + 1 < lines.size() ? lines.at(i + 1) : QString();
            // An element is innermost unless the next line is indented deeper and is not its nodes
            // line. An element at indent 4 followed by one at indent 6 has children, while a
            // following empty line gives indexOf 0 and so counts as none.
            const bool hasChildren = next.indexOf(next.trimmed()) > indent
                && !next.trimmed().startsWith(QLatin1String("nodes:"));
            if (!hasChildren)
                instances.last().innermostCaptions << caption;
        } else if (section == QLatin1String("output variables:")) {
            instances.last().outputLines << trimmed;
        }
    }
    return instances;
}

void tst_InstantiateCommand::nestedInstancesAreDistinct()
{
    int exitCode = -1;
    const QString text = QString::fromUtf8(run({QStringLiteral("--instantiate"), QStringLiteral("nested_rc_filter.subckt"),
                                                QStringLiteral("--count"), QStringLiteral("2")},
                                               &exitCode));
    QCOMPARE(exitCode, 0);
    const QList<Instance> instances = parse(text);
    QCOMPARE(instances.size(), 2);
    const Instance &a = instances.at(0);
    const Instance &b = instances.at(1);
    QVERIFY(a.caption != b.caption);
    QCOMPARE(a.internalCaptions.size(), 6); // two sections of two elements each
    for (const QString &caption : a.internalCaptions)
        QVERIFY2(!b.internalCaptions.contains(caption), qPrintable(text));

    // Each line names an innermost element of its own instance.
    for (const Instance &instance : instances) {
        QCOMPARE(instance.outputLines.size(), 2);
        for (const QString &line : instance.outputLines) {
            // For a line such as "a=b_of_R1", group 1 captures "R1", which must be an innermost
            // caption of the same instance.
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\w+=\\w+_of_(\\S+)$")).match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            QVERIFY2(instance.innermostCaptions.contains(m.captured(1)), qPrintable(text));
        }
    }
}

void tst_InstantiateCommand::unknownTypeFails()
{
    // Preset to 0 so that a timeout, which leaves it unchanged, fails the comparison with 1.
    int exitCode = 0;
    run({QStringLiteral("--instantiate"), QStringLiteral("no_such_entry.subckt")}, &exitCode);
    QCOMPARE(exitCode, 1);
}

QTEST_MAIN(tst_InstantiateCommand)
#include "tst_instantiatecommand.moc"
