/*
 * Turns a run's vectors into numbers for tables and into CSV text. value() gives a real value, or
 * a complex value's magnitude, and phaseDegrees() gives its angle; both give 0 out of range.
 * writeCsv() writes a header row, then one row per point. The file overload writes through
 * QSaveFile, so the target changes only when the whole text was written.
 */
#include "hostsimulationresult.h"

#include <QSaveFile>
#include <QTextStream>

#include <cmath>

namespace {

QString csvField(const QString &text)
{
    // Only fields holding a comma, quote or newline are quoted, with quotes doubled: a"b,c becomes
    // "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString header(const QString &name, const QString &unit)
{
    return csvField(unit.isEmpty() ? name : QStringLiteral("%1 [%2]").arg(name, unit));
}

QString number(double value)
{
    return QString::number(value, 'g', 12);
}

} // namespace

double HostSimulationVector::value(qsizetype index) const
{
    if (index < 0 || index >= real.size())
        return 0;
    // imag.value() gives 0 past its end, so a short imaginary list reads as zero.
    return isComplex() ? std::hypot(real.at(index), imag.value(index)) : real.at(index);
}

double HostSimulationVector::phaseDegrees(qsizetype index) const
{
    if (index < 0 || index >= real.size())
        return 0;
    // For a real vector this is atan2(0, re): 0 for a positive value and 180 for a negative one.
    return std::atan2(imag.value(index), real.at(index)) * 180.0 / M_PI;
}

bool HostSimulationResult::writeCsv(QTextStream &stream) const
{
    QStringList headers;
    // An operating point leaves the scale unnamed, so its rows have no sweep column.
    const bool swept = !scale.name.isEmpty();
    if (swept)
        headers << header(scale.name, scale.unit);
    for (const HostSimulationVector &v : vectors) {
        if (v.isComplex()) {
            headers << header(v.name + QStringLiteral(" magnitude"), v.unit)
                    << header(v.name + QStringLiteral(" phase"), QStringLiteral("deg"));
        } else {
            headers << header(v.name, v.unit);
        }
    }
    stream << headers.join(QLatin1Char(',')) << '\n';
    // The longest list sets the row count; shorter vectors fill with 0 through value()'s range
    // check.
    qsizetype rows = swept ? scale.size() : 0;
    for (const HostSimulationVector &v : vectors)
        rows = qMax(rows, v.size());
    for (qsizetype row = 0; row < rows; ++row) {
        QStringList fields;
        if (swept)
            fields << number(scale.value(row));
        for (const HostSimulationVector &v : vectors) {
            fields << number(v.value(row));
            if (v.isComplex())
                fields << number(v.phaseDegrees(row));
        }
        stream << fields.join(QLatin1Char(',')) << '\n';
    }
    stream.flush();
    return stream.status() == QTextStream::Ok;
}

bool HostSimulationResult::writeCsv(const QString &fileName, QString *error) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QTextStream stream(&file);
    // An uncommitted QSaveFile discards its temporary file, so a failed write leaves the target
    // untouched.
    if (!writeCsv(stream) || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
