#pragma once

// The example project's output variables worked out by hand
// (examples/subcircuit_demo.expected), and how far a run is from them.
// Needs SUBCKT_EXAMPLES_DIR.

#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cmath>

namespace DemoExpected {

inline QMap<QString, double> values()
{
    QMap<QString, double> values;
    QFile file(QStringLiteral(SUBCKT_EXAMPLES_DIR "/subcircuit_demo.expected"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine());
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (!line.startsWith(QLatin1Char('#')) && fields.size() >= 2)
            values.insert(fields.at(0), fields.at(1).toDouble());
    }
    return values;
}

// Each expected value within 0.1 %, under the names the run gave; empty
// when all are.
inline QString differences(const QMap<QString, double> &got, const QMap<QString, double> &expected)
{
    QStringList off;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!got.contains(it.key()))
            off.append(it.key() + QStringLiteral(" missing"));
        else if (std::abs(got.value(it.key()) - it.value()) > 1e-3 * std::abs(it.value()))
            off.append(QStringLiteral("%1 = %2, not %3").arg(it.key()).arg(got.value(it.key())).arg(it.value()));
    }
    return off.join(QStringLiteral("; "));
}

} // namespace DemoExpected
