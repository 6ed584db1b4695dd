/*
 * Computes DC operating points with ngspice in batch mode and compares them. of() extends a
 * snapshot's deck with a shunt per node and a control block that writes an ASCII raw file, then
 * maps node voltages onto leaf terminals and source currents onto leaves. ofDeck() has the host's
 * writer produce the deck and reads the result through the host's raw-file reader. Both write
 * op.cir and op.raw in the work directory, so calls sharing a directory must not overlap.
 */
#include "operatingpoint.h"

#include "hostanalysis.h"
#include "hostrawfile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <cmath>

namespace {

// name (lower case) -> value, from "Variables:" and "Values:" of an ASCII raw
// file with one point.
QHash<QString, double> readRaw(const QString &fileName, QString *error)
{
    QHash<QString, double> values;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("ngspice wrote no raw file");
        return values;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QStringList names;
    int i = 0;
    // Skips the header up to "Variables:"; the loop below then takes the second word of each line
    // as a vector name until "Values:".
    while (i < lines.size() && !lines.at(i).startsWith(QLatin1String("Variables:")))
        ++i;
    for (++i; i < lines.size() && !lines.at(i).startsWith(QLatin1String("Values:")); ++i) {
        const QStringList words = lines.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (words.size() >= 2)
            names << words.at(1).toLower();
    }
    QList<double> numbers;
    // Numbers after "Values:" are collected regardless of line, so for one point with vectors v(1)
    // and v(2) the list holds the index, then two values, and the check below expects three.
    for (++i; i < lines.size(); ++i) {
        const QStringList words = lines.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            bool ok = false;
            const double v = word.toDouble(&ok);
            if (ok)
                numbers << v;
        }
    }
    // The first number of the values is the point's index.
    if (numbers.size() != names.size() + 1) {
        *error = QStringLiteral("the raw file holds %1 values for %2 vectors").arg(numbers.size() - 1).arg(names.size());
        return values;
    }
    for (int n = 0; n < names.size(); ++n)
        values.insert(names.at(n), numbers.at(n + 1));
    return values;
}

QString nodeVector(const QString &node)
{
    return QStringLiteral("v(%1)").arg(node);
}

// Runs op.cir in dir; false, with ngspice's reason, when the run did not
// finish cleanly.
bool runNgspice(const QDir &dir, QString *failure)
{
    QProcess ngspice;
    ngspice.setWorkingDirectory(dir.path());
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("op.cir")});
    // A run that exceeds 30 s or crashes is killed and waited on, so no process outlives the call.
    if (!ngspice.waitForFinished(30000) || ngspice.exitStatus() != QProcess::NormalExit) {
        ngspice.kill();
        ngspice.waitForFinished();
        *failure = QStringLiteral("ngspice did not finish");
        return false;
    }
    // Besides a normal exit, the combined output must contain none of these phrases, case ignored.
    const QString said = QString::fromUtf8(ngspice.readAllStandardOutput() + ngspice.readAllStandardError());
    static const QRegularExpression trouble(
        QStringLiteral("singular matrix|gmin stepping failed|source stepping failed|no convergence|error|"
                       "timestep too small"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch bad = trouble.match(said);
    if (bad.hasMatch()) {
        // The failure is the whole output line holding the first match; when that line has no
        // newline after it, indexOf gives -1, the length goes negative and mid takes the rest of
        // the output.
        const qsizetype from = said.lastIndexOf(QLatin1Char('\n'), bad.capturedStart()) + 1;
        *failure = said.mid(from, said.indexOf(QLatin1Char('\n'), bad.capturedStart()) - from).trimmed();
        return false;
    }
    return true;
}

// Writes deck as op.cir in dir, the old raw file gone.
bool writeDeck(const QDir &dir, const QString &deck, QString *failure)
{
    dir.mkpath(QStringLiteral("."));
    QFile::remove(dir.filePath(QStringLiteral("op.raw")));
    QFile file(dir.filePath(QStringLiteral("op.cir")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text) || file.write(deck.toUtf8()) < 0) {
        *failure = QStringLiteral("cannot write the deck");
        return false;
    }
    return true;
}

} // namespace

OperatingPoint OperatingPoint::of(const CircuitSnapshot &snapshot, const QString &workDirectory)
{
    OperatingPoint op;
    QDir dir(workDirectory);
    dir.mkpath(QStringLiteral("."));
    QString deck = snapshot.deck;
    // lastIndexOf picks the final ".end", since ".ends" also contains ".end"; inserting before it
    // keeps the shunts and control block inside the circuit.
    const qsizetype end = deck.lastIndexOf(QLatin1String(".end"));
    if (end < 0) {
        op.failure = QStringLiteral("the deck has no .end");
        return op;
    }
    // Shunts of our own: ngspice 39's rshunt option aborts on some decks.
    QString shunts;
    for (int i = 0; i < snapshot.deckNodeNames.size(); ++i)
        shunts += QStringLiteral("Rzzshunt%1 %2 0 1e9\n").arg(i).arg(snapshot.deckNodeNames.at(i));
    deck.insert(end, shunts + QStringLiteral(".control\nop\nset filetype=ascii\nwrite op.raw all\n.endc\n"));
    QFile::remove(dir.filePath(QStringLiteral("op.raw")));
    QFile file(dir.filePath(QStringLiteral("op.cir")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        op.failure = QStringLiteral("cannot write the deck");
        return op;
    }
    file.write(deck.toUtf8());
    file.close();

    if (!runNgspice(dir, &op.failure))
        return op;
    QString error;
    const QHash<QString, double> raw = readRaw(dir.filePath(QStringLiteral("op.raw")), &error);
    if (!error.isEmpty()) {
        op.failure = error;
        return op;
    }
    for (const CircuitSnapshot::Leaf &leaf : snapshot.leaves) {
        for (int t = 0; t < leaf.terminals.size(); ++t) {
            // Node "0" is set to 0 without a lookup; a node with no vector becomes NaN, which
            // difference() accepts only when the other side is NaN too.
            const QString node = leaf.deckNodes.value(t);
            const QString key = leaf.path + QLatin1Char(':') + leaf.terminals.at(t);
            if (node == QLatin1String("0"))
                op.values.insert(key, 0.0);
            else if (raw.contains(nodeVector(node)))
                op.values.insert(key, raw.value(nodeVector(node)));
            else
                op.values.insert(key, qQNaN());
        }
        // A leaf's current is looked up as "i(name)" and then as "name#branch", in lower case like
        // the raw names; a leaf with neither gets no "#i" entry.
        const QString current = QStringLiteral("i(%1)").arg(leaf.deckName.toLower());
        const QString branch = leaf.deckName.toLower() + QStringLiteral("#branch");
        if (raw.contains(current))
            op.values.insert(leaf.path + QStringLiteral("#i"), raw.value(current));
        else if (raw.contains(branch))
            op.values.insert(leaf.path + QStringLiteral("#i"), raw.value(branch));
    }
    op.solved = true;
    return op;
}

OperatingPoint OperatingPoint::ofDeck(HostCircuit *circuit, HostDeckWriter::Form form, const QString &workDirectory)
{
    OperatingPoint op;
    HostDeckWriter writer(circuit);
    writer.setForm(form);
    writer.setTerminalVoltages(true);
    QString deck;
    {
        QTextStream stream(&deck);
        writer.write(stream, HostAnalysis::operatingPoint(), QStringLiteral("op.raw"));
    }
    if (!writer.problems().isEmpty()) {
        op.failure = QStringLiteral("the deck is not fit to run: ") + writer.problems().join(QStringLiteral("; "));
        return op;
    }
    const QDir dir(workDirectory);
    // ngspice starts only once the deck is written, so a failed write never runs a stale op.cir.
    if (!writeDeck(dir, deck, &op.failure) || !runNgspice(dir, &op.failure))
        return op;
    QFile raw(dir.filePath(QStringLiteral("op.raw")));
    QList<HostSimulationVector> found;
    const QList<HostDeckVector> asked = writer.vectors();
    // When the file cannot be opened, failure is still empty, so the message is the prefix alone;
    // otherwise the reader's reason follows it.
    if (!raw.open(QIODevice::ReadOnly) || !HostRawFile::read(&raw, &found, &op.failure)) {
        op.failure = QStringLiteral("no raw file: ") + op.failure;
        return op;
    }
    // The asked vectors, found by the names ngspice gives them.
    QList<HostSimulationVector> picked;
    if (!HostRawFile::pick(found, asked, &picked, &op.failure))
        return op;
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const HostSimulationVector &v = picked.at(i);
        // A vector with other than one point becomes NaN, which passes the magnitude check below
        // because fabs(NaN) > 1e9 is false.
        const double value = v.size() == 1 ? v.value(0) : qQNaN();
        // gmin's answer for a current forced into a floating net, not the
        // circuit's: no operating point.
        if (std::fabs(value) > 1e9) {
            op.failure = QStringLiteral("no operating point: %1 = %2").arg(asked.at(i).name).arg(value);
            op.values.clear();
            return op;
        }
        op.values.insert(asked.at(i).name, value);
    }
    op.solved = true;
    return op;
}

QString OperatingPoint::difference(const OperatingPoint &a, const OperatingPoint &b, double relative, double floor)
{
    if (!a.solved || !b.solved) {
        // Two failures count as agreement whatever their reasons.
        if (a.solved == b.solved)
            return {};
        return QStringLiteral("one solves, the other fails: \"%1\"").arg(a.solved ? b.failure : a.failure);
    }
    // QMap keys come sorted, so equal key lists mean the same set of terminals and currents.
    if (a.values.keys() != b.values.keys())
        return QStringLiteral("different values: %1 | %2").arg(QStringList(a.values.keys()).join(QLatin1Char(' ')),
                                                                 QStringList(b.values.keys()).join(QLatin1Char(' ')));
    for (auto it = a.values.cbegin(); it != a.values.cend(); ++it) {
        const double x = it.value();
        const double y = b.values.value(it.key());
        if (std::isnan(x) != std::isnan(y))
            return QStringLiteral("%1: %2 against %3").arg(it.key()).arg(x).arg(y);
        if (std::isnan(x))
            continue;
        const double scale = std::max(std::fabs(x), std::fabs(y));
        // Example: x = 1.0 and y = 1.0000005 give a gap of 5e-7 against an allowance of about
        // 1.001e-6, so they agree; near zero the floor decides, so 1e-10 against 0 also agrees.
        if (std::fabs(x - y) > relative * scale + floor)
            return QStringLiteral("%1: %2 against %3").arg(it.key()).arg(x, 0, 'g', 12).arg(y, 0, 'g', 12);
    }
    return {};
}
