#include "hostrawfile.h"

#include "hostdeckwriter.h"
#include "hostvectorexpression.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QIODevice>

#include <algorithm>

namespace {

// Points times vectors above this is no file we wrote.
constexpr qint64 maxValues = 200'000'000;
// Points of each vector reserved before any was read; more grow the lists.
constexpr qint64 reservedPoints = 65'536;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The bytes of a file, read where they lie: a mapped file is not copied,
// anything else is read once.
class Bytes
{
public:
    explicit Bytes(QIODevice *device)
    {
        auto *file = qobject_cast<QFile *>(device);
        if (file && file->pos() == 0 && file->size() > 0)
            m_mapped = file->map(0, file->size());
        if (m_mapped) {
            m_file = file;
            m_view = QByteArrayView(reinterpret_cast<const char *>(m_mapped), file->size());
        } else {
            m_copy = device->readAll();
            m_view = m_copy;
        }
    }
    ~Bytes()
    {
        if (m_mapped)
            m_file->unmap(m_mapped);
    }
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;

    QByteArrayView view() const { return m_view; }

private:
    QFile *m_file = nullptr;
    uchar *m_mapped = nullptr;
    QByteArray m_copy;
    QByteArrayView m_view;
};

// Walks the bytes: lines for the header, blank-separated words for the values.
class Cursor
{
public:
    explicit Cursor(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    // The next line without its "\n" or "\r\n"; false at the end.
    bool line(QByteArrayView *line)
    {
        if (m_at >= m_bytes.size())
            return false;
        qsizetype end = m_bytes.indexOf('\n', m_at);
        const qsizetype next = end < 0 ? m_bytes.size() : end + 1;
        if (end < 0)
            end = m_bytes.size();
        if (end > m_at && m_bytes.at(end - 1) == '\r')
            --end;
        *line = m_bytes.sliced(m_at, end - m_at);
        m_at = next;
        return true;
    }

    // The next word; empty at the end.
    QByteArrayView word()
    {
        while (m_at < m_bytes.size() && isBlank(m_bytes.at(m_at)))
            ++m_at;
        const qsizetype start = m_at;
        while (m_at < m_bytes.size() && !isBlank(m_bytes.at(m_at)))
            ++m_at;
        return m_bytes.sliced(start, m_at - start);
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

bool parseValue(QByteArrayView text, bool complex, double *re, double *im)
{
    bool ok = false;
    if (!complex) {
        *re = text.toDouble(&ok);
        return ok;
    }
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return false;
    bool ok2 = false;
    *re = text.first(comma).toDouble(&ok);
    *im = text.sliced(comma + 1).toDouble(&ok2);
    return ok && ok2;
}

qint64 countAfter(QByteArrayView line, qsizetype at)
{
    return line.sliced(at).trimmed().toLongLong();
}

} // namespace

bool HostRawFile::read(QIODevice *device, QList<HostSimulationVector> *vectors, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!device || !device->isReadable())
        return fail(QStringLiteral("the results cannot be read"));
    // Read in place: a run that asks for every vector writes a large file,
    // and a text stream over it copied it twice before parsing.
    const Bytes bytes(device);
    Cursor in(bytes.view());
    bool complex = false;
    qint64 variableCount = -1, pointCount = -1;
    QList<HostSimulationVector> found;
    QByteArrayView line;
    bool inVariables = false, atValues = false;
    while (in.line(&line)) {
        if (inVariables) {
            // "\tINDEX\tNAME\tTYPE": the name is the second word.
            QByteArrayView name;
            int words = 0;
            for (qsizetype at = 0; at < line.size() && words < 2;) {
                const qsizetype tab = line.indexOf('\t', at);
                const qsizetype end = tab < 0 ? line.size() : tab;
                if (end > at && ++words == 2)
                    name = line.sliced(at, end - at);
                at = end + 1;
            }
            if (words >= 2 && !line.startsWith("Values:")) {
                HostSimulationVector v;
                v.name = QString::fromUtf8(name).trimmed();
                found.append(v);
                if (found.size() > variableCount)
                    return fail(QStringLiteral("the results name more vectors than they announce"));
                continue;
            }
            inVariables = false;
        }
        if (line.startsWith("Flags:")) {
            complex = line.indexOf("complex") >= 0;
        } else if (line.startsWith("No. Variables:")) {
            variableCount = countAfter(line, 14);
        } else if (line.startsWith("No. Points:")) {
            pointCount = countAfter(line, 11);
        } else if (line.startsWith("Variables:")) {
            inVariables = true;
        } else if (line.startsWith("Values:")) {
            atValues = true;
            break;
        }
    }
    if (!atValues || variableCount <= 0 || pointCount < 0 || found.size() != variableCount
        || pointCount > maxValues / variableCount)
        return fail(QStringLiteral("the results are no complete raw file"));

    // The lists grow with the points read; room for the number announced is
    // taken up to a bound only, or a short damaged file that claims millions
    // of points would take gigabytes before it ends.
    const qint64 room = std::min<qint64>(pointCount, reservedPoints);
    for (HostSimulationVector &v : found) {
        v.real.reserve(room);
        if (complex)
            v.imag.reserve(room);
    }
    // Values come as blank-separated words: a point index, then one value
    // per vector.
    for (qint64 point = 0; point < pointCount; ++point) {
        bool ok = false;
        if (in.word().toLongLong(&ok) != point || !ok)
            return fail(QStringLiteral("the results stop at point %1 of %2").arg(point).arg(pointCount));
        for (HostSimulationVector &v : found) {
            double re = 0, im = 0;
            if (!parseValue(in.word(), complex, &re, &im))
                return fail(QStringLiteral("the results stop at point %1 of %2").arg(point).arg(pointCount));
            v.real.append(re);
            if (complex)
                v.imag.append(im);
        }
    }
    *vectors = found;
    return true;
}

bool HostRawFile::pick(const QList<HostSimulationVector> &found, const QList<HostDeckVector> &asked,
                       QList<HostSimulationVector> *picked, QString *error)
{
    // ngspice reads names in any case and writes them in lower case; a name
    // it wrote twice is refused rather than guessed.
    QHash<QString, qsizetype> byName;
    QSet<QString> twice;
    byName.reserve(found.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString name = found.at(i).name.toLower();
        if (byName.contains(name))
            twice.insert(name);
        else
            byName.insert(name, i);
    }
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The one vector of the file that is one of names; -1, saying why in
    // missing, when none is or more than one could be.
    QString missing;
    const auto find = [&](const QString &label, const QStringList &names) -> qsizetype {
        qsizetype at = -1;
        for (const QString &name : names) {
            const auto it = byName.constFind(name.toLower());
            if (it == byName.constEnd())
                continue;
            if (at >= 0 || twice.contains(name.toLower())) {
                missing = QStringLiteral("ngspice wrote more than one vector that could be %1 (%2): "
                                         "its numbers could be another's")
                              .arg(label, name);
                return -1;
            }
            at = it.value();
        }
        if (at < 0)
            missing = QStringLiteral("ngspice wrote no vector for %1 (%2)").arg(label, names.join(QLatin1String(", ")));
        return at;
    };
    QList<HostSimulationVector> result;
    result.reserve(asked.size());
    for (const HostDeckVector &v : asked) {
        HostSimulationVector vector;
        if (v.worked) {
            // Worked out here as ngspice's let would, from what it is made of.
            const HostVectorExpression expression(v.expression);
            QList<const HostSimulationVector *> operands;
            for (const QString &operand : expression.operands()) {
                const qsizetype at = find(v.name, HostVectorExpression::rawNames(operand));
                if (at < 0)
                    return fail(missing);
                operands << &found.at(at);
            }
            QString why;
            if (operands.isEmpty() || !expression.evaluate(operands, &vector, &why))
                return fail(QStringLiteral("%1 (%2) cannot be worked out from ngspice's vectors: %3")
                                .arg(v.name, v.expression, operands.isEmpty() ? QStringLiteral("it names none") : why));
        } else {
            const qsizetype at = find(v.name, v.rawNames);
            if (at < 0)
                return fail(missing);
            vector = found.at(at);
        }
        vector.name = v.name;
        vector.unit = v.unit;
        result.append(vector);
    }
    *picked = result;
    return true;
}
