#pragma once

#include "subckthost_export.h"

#include <QList>
#include <QString>
#include <QStringList>

struct HostSimulationVector;
class HostVectorExpressionPrivate;

// An output variable's ngspice expression that the results work out from
// the vectors ngspice writes, giving the very numbers a "let" of it gives:
// a difference of two of ngspice's own vectors ("v(a)-v(b)", "0-v(b)"), and
// on an AC plot the magnitude, the phase in degrees or the dB of one or of
// such a difference ("mag(v(a)-v(b))", "ph(i(v1))*180/pi", "db(v(out))").
// A let costs ngspice more the more vectors the plot holds (a thousand on a
// plot of 3,000 take seconds); any other expression keeps its let.
class SUBCKTHOST_EXPORT HostVectorExpression final
{
public:
    explicit HostVectorExpression(const QString &expression);
    ~HostVectorExpression();
    HostVectorExpression(const HostVectorExpression &) = delete;
    HostVectorExpression &operator=(const HostVectorExpression &) = delete;

    // Whether it is one of the forms above: on a complex plot any of them,
    // on a real one (operating point, DC sweep, transient) the differences
    // only, whose let is plain subtraction there.
    bool isWorkable(bool complexPlot) const;
    // The vectors it is made of, as ngspice names them ("v(a)", "i(v1)"),
    // first the one the other is taken from; ground ("0") is none.
    QStringList operands() const;
    // The names the raw file may give one of ngspice's own vectors, lower
    // case: a node's or source's as written, a device's ("@r1[i]") wrapped
    // by what it measures too. Empty for anything else.
    static QStringList rawNames(const QString &vector);

    // The expression's values from its operands' (in operands() order, each
    // as long as the plot): real, or complex with an imaginary part of 0 for
    // a magnitude, phase or dB, as ngspice writes a let of those on an AC
    // plot. False, with error set, where ngspice's let fails too (the dB of
    // a zero magnitude) or the operands do not fit.
    bool evaluate(const QList<const HostSimulationVector *> &operands, HostSimulationVector *result, QString *error) const;

private:
    HostVectorExpressionPrivate *const d;
};
