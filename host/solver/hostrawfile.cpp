#include "hostrawfile.h"

#include <QIODevice>
#include <QTextStream>

#include <algorithm>

namespace {

// Points times vectors above this is no file we wrote.
constexpr qint64 maxValues = 200'000'000;
// Points of each vector reserved before any was read; more grow the lists.
constexpr qint64 reservedPoints = 65'536;

bool parseValue(const QString &text, bool complex, double *re, double *im)
{
    bool ok = false;
    if (!complex) {
        *re = text.toDouble(&ok);
        return ok;
    }
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    bool ok2 = false;
    *re = text.left(comma).toDouble(&ok);
    *im = text.mid(comma + 1).toDouble(&ok2);
    return ok && ok2;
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
    QTextStream in(device);
    bool complex = false;
    qint64 variableCount = -1, pointCount = -1;
    QList<HostSimulationVector> found;
    QString line;
    bool inVariables = false, atValues = false;
    while (in.readLineInto(&line)) {
        if (inVariables) {
            const QStringList words = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
            if (words.size() >= 2 && !line.startsWith(QLatin1String("Values:"))) {
                HostSimulationVector v;
                v.name = words.at(1).trimmed();
                found.append(v);
                if (found.size() > variableCount)
                    return fail(QStringLiteral("the results name more vectors than they announce"));
                continue;
            }
            inVariables = false;
        }
        if (line.startsWith(QLatin1String("Flags:"))) {
            complex = line.contains(QLatin1String("complex"));
        } else if (line.startsWith(QLatin1String("No. Variables:"))) {
            variableCount = line.mid(14).trimmed().toLongLong();
        } else if (line.startsWith(QLatin1String("No. Points:"))) {
            pointCount = line.mid(11).trimmed().toLongLong();
        } else if (line.startsWith(QLatin1String("Variables:"))) {
            inVariables = true;
        } else if (line.startsWith(QLatin1String("Values:"))) {
            atValues = true;
            break;
        }
    }
    if (!atValues || variableCount <= 0 || pointCount < 0 || found.size() != variableCount
        || variableCount * pointCount > maxValues)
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
    // Values come as whitespace-separated words: a point index, then one
    // value per vector.
    for (qint64 point = 0; point < pointCount; ++point) {
        QString word;
        in >> word;
        bool ok = false;
        if (word.toLongLong(&ok) != point || !ok)
            return fail(QStringLiteral("the results stop at point %1 of %2").arg(point).arg(pointCount));
        for (HostSimulationVector &v : found) {
            in >> word;
            double re = 0, im = 0;
            if (!parseValue(word, complex, &re, &im))
                return fail(QStringLiteral("the results stop at point %1 of %2").arg(point).arg(pointCount));
            v.real.append(re);
            if (complex)
                v.imag.append(im);
        }
    }
    *vectors = found;
    return true;
}
