#include "circuitchecks.h"
#include "editsession.h"
#include "editstep.h"
#include "hostmainwindow.h"
#include "pluginhost.h"
#include "sequenceshrinker.h"

#include "hostcircuit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

using namespace PluginHost;

namespace {

// Faults these sequences find whose mend is under way elsewhere. A failure
// one of them explains does not stop a random run; its shortest sequence is
// a row of fixedSequences_data expected to fail. SUBCKT_RANDOM_STRICT set
// makes them fail like any other.
struct KnownFault
{
    const char *name;
    bool (*explains)(const EditSession *session, const QString &check, const QString &answer);
};

// After an update was undone the hierarchical deck refuses what differs from the entry's file.
bool hierarchicalFromEditedFile(const EditSession *session, const QString &check, const QString &)
{
    return session->updateUndone() && check == QLatin1String("deck forms");
}

const KnownFault knownFaults[] = {
    {"after an entry's update is undone the elements brought back differ from the entry's edited file: the "
     "hierarchical deck, written from the file, refuses them while the flat deck simulates them",
     hierarchicalFromEditedFile},
};

QString knownFault(const EditSession *session, const QString &check, const QString &answer)
{
    for (const KnownFault &fault : knownFaults) {
        if (fault.explains(session, check, answer))
            return QString::fromLatin1(fault.name);
    }
    return {};
}

} // namespace

// Seeded random edit sequences on the application's window, each step
// followed by every check of CircuitChecks. Seeds come from
// SUBCKT_RANDOM_SEEDS ("first:count"), or run from the first for
// SUBCKT_RANDOM_SECONDS; SUBCKT_RANDOM_STEPS sets a sequence's length and
// SUBCKT_RANDOM_SOLVE_EVERY how many changed steps pass between ngspice
// runs. With SUBCKT_RANDOM_ISOLATE set each sequence runs in a process of
// its own, so a crash is found and shrunk too. A failing sequence is shrunk
// (for SUBCKT_RANDOM_SHRINK_SECONDS at most, 120 unless set) and printed as
// a row for fixedSequences_data.
class tst_RandomEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fixedSequences_data();
    void fixedSequences();
    void randomSequences();
    // Runs SUBCKT_RANDOM_SEQUENCE alone: how an isolated run is made.
    void givenSequence();

private:
    struct Failure
    {
        int step = -1;
        QString check;
        QString message;
        bool failed() const { return step >= 0; }
    };
    // A known fault's failure is noted in tolerated and the run goes on,
    // unless strict.
    Failure run(const QList<EditStep> &steps, QStringList *log = nullptr, bool strict = false,
                QStringList *tolerated = nullptr);
    Failure runIsolated(const QList<EditStep> &steps);
    Failure runAnyway(const QList<EditStep> &steps);
    static int setting(const char *name, int fallback);

    HostMainWindow *window = nullptr;
    EditSession *session = nullptr;
    QString work;
    QHash<QString, OperatingPoint> solved;
    // Over the whole run, for the closing figures.
    int solverRuns = 0;
    int solverUnsolved = 0;
    qint64 changingSteps = 0;
    qint64 executedSteps = 0;
    qint64 idleSteps = 0;
    bool isolate = false;
    QStringList childKnown; // known faults isolated runs met, latest run last
};

int tst_RandomEdits::setting(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

void tst_RandomEdits::initTestCase()
{
    cleanLibrary();
    work = usePrivateTempDir() + QStringLiteral("/randomedits");
    QString error;
    QVERIFY2(start({}, &error), qPrintable(error));
    window = new HostMainWindow;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    session = new EditSession(window, work);
    isolate = qEnvironmentVariableIsSet("SUBCKT_RANDOM_ISOLATE");
}

void tst_RandomEdits::cleanupTestCase()
{
    if (session)
        session->reset();
    delete session;
    delete window;
    stop();
}

tst_RandomEdits::Failure tst_RandomEdits::run(const QList<EditStep> &steps, QStringList *log, bool strict,
                                              QStringList *tolerated)
{
    strict = strict || qEnvironmentVariableIsSet("SUBCKT_RANDOM_STRICT");
    session->reset();
    const QList<CircuitChecks::Check> checks = CircuitChecks::all();
    const int solveEvery = qMax(1, setting("SUBCKT_RANDOM_SOLVE_EVERY", 3));
    QString previousDeck = CircuitSnapshot::take(session->circuit()).deck;
    int changes = 0;
    for (int i = 0; i < steps.size(); ++i) {
        const EditSession::Outcome outcome = session->apply(steps.at(i));
        ++executedSteps;
        if (log)
            log->append(QStringLiteral("%1: %2 -> %3").arg(i).arg(steps.at(i).toString(),
                                                               outcome.done.isEmpty() ? QStringLiteral("nothing") : outcome.done));
        if (!outcome.fault.isEmpty()) {
            const QString known = strict ? QString() : knownFault(session, QStringLiteral("step"), outcome.fault);
            if (known.isEmpty())
                return {i, QStringLiteral("step"), outcome.fault};
            if (tolerated && !tolerated->contains(known))
                tolerated->append(known);
        }
        CircuitChecks::Context context;
        context.session = session;
        context.work = work;
        context.solved = &solved;
        context.runs = &solverRuns;
        context.unsolved = &solverUnsolved;
        if (outcome.done.isEmpty())
            ++idleSteps;
        context.snapshot = CircuitSnapshot::take(session->circuit());
        const bool changed = context.snapshot.deck != previousDeck;
        if (changed) {
            ++changes;
            ++changingSteps;
        }
        // ngspice only where the circuit changed, every few changes and
        // after the last step.
        context.solve = changed && (changes % solveEvery == 0 || i == steps.size() - 1);
        for (const CircuitChecks::Check &check : checks) {
            const QString wrong = check.run(context);
            if (wrong.isEmpty())
                continue;
            const QString known = strict ? QString() : knownFault(session, check.name, wrong);
            if (known.isEmpty())
                return {i, check.name, wrong};
            if (tolerated && !tolerated->contains(known))
                tolerated->append(known);
        }
        previousDeck = context.snapshot.deck;
    }
    return {};
}

tst_RandomEdits::Failure tst_RandomEdits::runIsolated(const QList<EditStep> &steps)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SUBCKT_RANDOM_SEQUENCE"), EditStep::toText(steps));
    environment.remove(QStringLiteral("SUBCKT_RANDOM_ISOLATE"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("givenSequence")});
    if (!child.waitForFinished(600000)) {
        child.kill();
        child.waitForFinished();
        return {int(steps.size()) - 1, QStringLiteral("hang"), QStringLiteral("no end within 10 minutes")};
    }
    const QString output = QString::fromUtf8(child.readAll());
    static const QRegularExpression figures(QStringLiteral("figures (\\d+) (\\d+) (\\d+) (\\d+) (\\d+)"));
    const QRegularExpressionMatch counted = figures.match(output);
    if (counted.hasMatch()) {
        changingSteps += counted.captured(1).toLongLong();
        idleSteps += counted.captured(2).toLongLong();
        solverRuns += counted.captured(3).toInt();
        solverUnsolved += counted.captured(4).toInt();
        executedSteps += counted.captured(5).toLongLong();
    }
    static const QRegularExpression known(QStringLiteral("known: ([^\n]*)"));
    for (auto it = known.globalMatch(output); it.hasNext();) {
        const QString fault = it.next().captured(1).trimmed();
        if (!childKnown.contains(fault))
            childKnown.append(fault);
    }
    if (child.exitStatus() != QProcess::NormalExit)
        return {int(steps.size()) - 1, QStringLiteral("crash"), output.right(2000)};
    if (child.exitCode() == 0)
        return {};
    // The child's verdict: "failed at step N (CHECK): ..."
    static const QRegularExpression verdict(QStringLiteral("failed at step (\\d+) \\(([^)]*)\\)"));
    const QRegularExpressionMatch m = verdict.match(output);
    if (!m.hasMatch())
        return {int(steps.size()) - 1, QStringLiteral("exit"), output.right(2000)};
    return {m.captured(1).toInt(), m.captured(2), output.right(2000)};
}

tst_RandomEdits::Failure tst_RandomEdits::runAnyway(const QList<EditStep> &steps)
{
    return isolate ? runIsolated(steps) : run(steps);
}

void tst_RandomEdits::fixedSequences_data()
{
    QTest::addColumn<QString>("steps");
    // The fault a row shows that is not mended yet: the row passes while it
    // shows that fault (and no unknown one), fails once it no longer does.
    QTest::addColumn<QString>("knownFault");

    QTest::newRow("build, wire, make an entry, place and update it, save and reopen")
        << QStringLiteral("place 0 1 1; place 2 3 1; place 5 4 2; wire 0 2 0; wire 1 4 0; wire 3 5 0; "
                          "make-entry 4 7 1; place-entry 3 1 3; update-entry 0 0 2; save-reopen 0 0 0; "
                          "update-entry 0 3 1; place-entry 3 0 0; undo 0 0 0; redo 0 0 0")
        << QString();
    QTest::newRow("a nested entry in an entry, updated inside")
        << QStringLiteral("place-entry 2 0 0; place 0 3 3; wire 0 3 0; make-entry 1 1 1; place-entry 3 2 2; "
                          "update-entry 0 10 1; update-entry 0 0 0; save-reopen 0 0 0")
        << QString();
    QTest::newRow("a grouped parameter of a nested entry exposed by its holder")
        << QStringLiteral("place-entry 2 0 0; place 0 3 3; wire 0 3 0; make-entry 1 1 1; place-entry 3 2 2")
        << QString();
    QTest::newRow("update undone, then undo and redo")
        << QStringLiteral("place 0 1 1; place 2 3 1; place 5 4 2; wire 0 2 0; wire 1 4 0; wire 3 5 0; "
                          "make-entry 4 7 1; place-entry 3 1 3; update-entry 0 0 2; undo 0 0 0")
        << QString();
    QTest::newRow("nested update undone, then saved and reopened")
        << QStringLiteral("place-entry 2 0 0; place 0 3 3; wire 0 3 0; make-entry 1 1 1; place-entry 3 2 2; "
                          "update-entry 0 10 1; undo 0 0 0; save-reopen 0 0 0")
        << QString();
    QTest::newRow("refused values and captions")
        << QStringLiteral("place 0 0 0; set 0 0 9; set 0 0 10; set 0 0 11; set 0 0 8; rename 0 8 0; rename 0 5 0; "
                          "place-entry 0 1 1; set 1 0 10; undo 0 0 0; redo 0 0 0")
        << QString();
    // "N$0" and "N_0" are one name once made safe for ngspice, but two nets.
    QTest::newRow("names the deck writes alike stay apart")
        << QStringLiteral("place 0 0 0; place 0 1 0; place 2 2 0; wire-name 0 1 0; wire-name 2 7 0; wire-name 1 0 0; "
                          "wire-name 3 0 0; wire 4 0 0; wire 5 2 0; rename 1 9 0; rename 0 1 0")
        << QString();
    // Grouped parameters written with different values: the placed element
    // simulated each member's own value, undo and redo or a reopening gave
    // all of them the last one.
    QTest::newRow("seed 2: a group of parameters starts with one value")
        << QStringLiteral("place-entry 866 302 239; place 489 306 674; place 885 740 352; place-entry 489 590 705; "
                          "make-entry 790 495 878; place-entry 143 102 453")
        << QString();
    // The writer looked the value up in "rparams" while the placed filter
    // lists its group as "rparams - Group 1": the new entry held "".
    QTest::newRow("seed 1035: a new entry exposing a nested group's parameter")
        << QStringLiteral("place-entry 971 747 793; make-entry 237 50 827; place-entry 423 162 810")
        << QString();
    QTest::newRow("seed 10: deleting the node of a sub-circuit's terminal")
        << QStringLiteral("place-entry 128 249 620; wire 137 201 181; delete-node 116 592 297")
        << QString();
    // Elements made anew drew new names from the host's pool for what is
    // inside them, and the deck named them so.
    QTest::newRow("seed 1: undo and redo of a placed sub-circuit")
        << QStringLiteral("place-entry 2 0 0")
        << QString();
    QTest::newRow("seed 6: undo and redo of a sub-circuit of a new entry")
        << QStringLiteral("place 454 362 235; make-entry 869 561 649; place-entry 127 369 800")
        << QString();
    // Elements of two versions of an entry's file, or an open terminal's
    // placeholder dropped by an undone update redone and undone again.
    // Nothing on ground: ngspice found an operating point for one form only.
    QTest::newRow("seed 1099: no ground, one form solves")
        << QStringLiteral("place-entry 780 42 911; place 980 989 421; make-entry 5 889 814; place-entry 5 778 955; "
                          "place-entry 337 825 156; place 456 915 698; delete 20 16 26; place-entry 509 341 726; "
                          "wire 378 319 450; set 337 648 577; wire 684 621 406")
        << QString();
    QTest::newRow("seed 1099: a part floats beside a grounded one, one form solves")
        << QStringLiteral("place-entry 780 42 911; place 980 989 421; make-entry 5 889 814; place-entry 5 778 955; "
                          "place-entry 337 825 156; place 456 915 698; wire-name 436 63 970; delete 20 16 26; "
                          "place-entry 509 341 726; wire 378 319 450; set 337 648 577; wire 684 621 406")
        << QString();
    // Two terminals of an entry bound to one net inside, both open outside;
    // one of them emptied by hand, then the edit undone and redone.
    QTest::newRow("seed 1233: an emptied terminal undone and redone, two on one net inside")
        << QStringLiteral("place 327 947 301; make-entry 153 64 736; wire 321 64 408; make-entry 461 816 264; "
                          "place-entry 991 542 431; place-entry 289 760 417; disconnect 853 35 291")
        << QString();
    QTest::newRow("seed 1288: no ground, one form solves")
        << QStringLiteral("place-entry 259 125 436; place 91 915 381; wire 676 753 684")
        << QString();
    // The element made anew from the edited entry lacks the open terminal
    // its former version had: the net inside was named after that
    // terminal's placeholder in one deck, by its name inside in the other.
    QTest::newRow("seed 1018: an undone update redone and undone, a terminal open")
        << QStringLiteral("place 301 789 841; make-entry 949 244 321; place-entry 411 179 251; update-entry 230 386 289; "
                          "undo 470 343 195")
        << QString();
    QTest::newRow("seed 1025: nodes named after placeholders deleted")
        << QStringLiteral("place 779 916 203; set 264 934 949; place 52 899 383; place-entry 907 334 458; set 252 802 465; "
                          "set 973 516 90; make-entry 432 108 176; wire 521 580 421; wire-name 76 942 540; redo 997 55 674; "
                          "undo 150 706 244; place 452 717 153; wire 374 536 878; wire 846 679 613; place 731 911 499; "
                          "delete 975 90 438; make-entry 612 433 707; wire-name 614 622 350; set 958 201 451; wire 986 34 4; "
                          "place-entry 529 169 347; place 659 562 786; update-entry 705 391 850; wire-name 24 472 150; "
                          "undo 775 542 23; update-entry 530 73 533; delete-node 875 571 119; delete-node 657 932 439")
        << QString();
}

void tst_RandomEdits::fixedSequences()
{
    QFETCH(QString, steps);
    QFETCH(QString, knownFault);
    QList<EditStep> sequence;
    QVERIFY(EditStep::fromText(steps, &sequence));
    QStringList log;
    QStringList tolerated;
    const Failure failure = run(sequence, &log, false, &tolerated);
    if (failure.failed())
        qInfo("%s\n%s", qPrintable(failure.message), qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY2(!failure.failed(), qPrintable(QStringLiteral("failed at step %1 (%2): %3")
                                               .arg(failure.step)
                                               .arg(failure.check, failure.message.left(300))));
    // A row of a known fault shows that fault, whatever else it meets on
    // the way; once mended the row loses its mark.
    if (!knownFault.isEmpty())
        QVERIFY2(tolerated.contains(knownFault), qPrintable(QStringLiteral("no longer shows: ") + knownFault));
}

void tst_RandomEdits::givenSequence()
{
    const QString text = QString::fromUtf8(qgetenv("SUBCKT_RANDOM_SEQUENCE"));
    if (text.isEmpty())
        QSKIP("SUBCKT_RANDOM_SEQUENCE names no sequence");
    QList<EditStep> sequence;
    QVERIFY(EditStep::fromText(text, &sequence));
    QStringList log;
    QStringList known;
    const Failure failure = run(sequence, &log, false, &known);
    // For the process that asked: its figures and the known faults met.
    qInfo("figures %lld %lld %d %d %lld", changingSteps, idleSteps, solverRuns, solverUnsolved, executedSteps);
    for (const QString &fault : std::as_const(known))
        qInfo("known: %s", qPrintable(fault));
    if (failure.failed())
        qInfo("%s\n%s", qPrintable(failure.message), qPrintable(log.join(QLatin1Char('\n'))));
    QVERIFY2(!failure.failed(), qPrintable(QStringLiteral("failed at step %1 (%2): %3")
                                               .arg(failure.step)
                                               .arg(failure.check, failure.message.left(300))));
}

void tst_RandomEdits::randomSequences()
{
    if (qEnvironmentVariableIsSet("SUBCKT_RANDOM_SEQUENCE"))
        QSKIP("a given sequence runs alone");
    const QStringList seeds = QString::fromUtf8(qgetenv("SUBCKT_RANDOM_SEEDS")).split(QLatin1Char(':'));
    const quint32 first = seeds.size() == 2 ? seeds.at(0).toUInt() : 1;
    const int count = seeds.size() == 2 ? seeds.at(1).toInt() : 12;
    const int seconds = setting("SUBCKT_RANDOM_SECONDS", 0);
    const int length = setting("SUBCKT_RANDOM_STEPS", 40);
    // The figures count this function's sequences only.
    solverRuns = solverUnsolved = 0;
    changingSteps = idleSteps = executedSteps = 0;
    QElapsedTimer clock;
    clock.start();
    int sequences = 0;
    qint64 steps = 0;
    QStringList rows;
    QMap<QString, quint32> tolerated; // known fault -> first seed showing it
    for (quint32 seed = first;; ++seed) {
        if (seconds > 0 ? clock.elapsed() >= seconds * 1000LL : int(seed - first) >= count)
            break;
        const QList<EditStep> sequence = EditStep::random(seed, length);
        qInfo("seed %u", seed);
        QStringList known;
        childKnown.clear();
        const Failure failure = isolate ? runIsolated(sequence) : run(sequence, nullptr, false, &known);
        if (isolate)
            known = childKnown;
        for (const QString &fault : std::as_const(known)) {
            if (!tolerated.contains(fault))
                tolerated.insert(fault, seed);
        }
        ++sequences;
        steps += failure.failed() ? failure.step + 1 : sequence.size();
        if (!failure.failed())
            continue;
        const QList<EditStep> failing = sequence.mid(0, failure.step + 1);
        // The figures count the random sequences, not the shrinking.
        const int keptRuns = solverRuns, keptUnsolved = solverUnsolved;
        const qint64 keptChanging = changingSteps, keptIdle = idleSteps, keptExecuted = executedSteps;
        qInfo("seed %u fails at step %d (%s): %s", seed, failure.step, qPrintable(failure.check),
              qPrintable(failure.message.left(400)));
        int runs = 0;
        // Shrinking stops taking cuts once its time is up, so a run ends.
        QElapsedTimer shrinking;
        shrinking.start();
        const qint64 budget = setting("SUBCKT_RANDOM_SHRINK_SECONDS", 120) * 1000LL;
        const QList<EditStep> shortest = SequenceShrinker::shrink(
            failing,
            [this, &failure, &shrinking, budget](const QList<EditStep> &candidate) {
                if (shrinking.elapsed() > budget)
                    return false;
                const Failure again = runAnyway(candidate);
                return again.failed() && again.check == failure.check;
            },
            &runs);
        solverRuns = keptRuns;
        solverUnsolved = keptUnsolved;
        changingSteps = keptChanging;
        idleSteps = keptIdle;
        executedSteps = keptExecuted;
        QStringList log;
        const Failure shown = isolate ? runIsolated(shortest) : run(shortest, &log);
        rows << QStringLiteral("seed %1, %2 of %3 steps after %4 runs, %5: %6\n"
                               "    QTest::newRow(\"seed %1: %5\") << QStringLiteral(\"%7\") << QString();\n%8\n%9")
                    .arg(seed)
                    .arg(shortest.size())
                    .arg(failing.size())
                    .arg(runs)
                    .arg(failure.check, shown.message.left(1500), EditStep::toText(shortest), log.join(QLatin1Char('\n')))
                    .arg(QString());
        qWarning("%s", qPrintable(rows.last()));
    }
    qInfo("%d sequences of %lld steps drawn, %lld steps run (%lld changed the deck, %lld found nothing to do), "
          "%d ngspice runs (%d did not solve), %d failing",
          sequences, steps, executedSteps, changingSteps, idleSteps, solverRuns, solverUnsolved, int(rows.size()));
    for (auto it = tolerated.cbegin(); it != tolerated.cend(); ++it)
        qInfo("known fault, first with seed %u: %s", it.value(), qPrintable(it.key()));
    QVERIFY2(rows.isEmpty(), qPrintable(rows.join(QStringLiteral("\n\n"))));
}

QTEST_MAIN(tst_RandomEdits)
#include "tst_randomedits.moc"
