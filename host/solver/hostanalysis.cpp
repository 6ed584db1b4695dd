/*
 * Describes one simulator analysis as text fields kept as given, built by a factory per kind or
 * from command-line words. check parses those fields as SPICE values and answers an empty string
 * when they are usable, or a message naming the first problem. command turns the fields into the
 * analysis line and does no checking of its own. scaleName, scaleUnit and title describe the
 * result's sweep axis and heading.
 */
#include "hostanalysis.h"

#include "hostspicevalue.h"

namespace {

// Callers test isNumber first, since a text that fails to parse gives no meaningful number here.
double number(const QString &text)
{
    double value = 0;
    HostSpiceValue::parse(text, &value);
    return value;
}

bool isNumber(const QString &text)
{
    // parse is given a null output and used only for whether the text parses.
    return HostSpiceValue::parse(text, nullptr);
}

} // namespace

HostAnalysis HostAnalysis::operatingPoint()
{
    return {};
}

HostAnalysis HostAnalysis::transient(const QString &step, const QString &stop)
{
    HostAnalysis a;
    a.kind = Transient;
    a.step = step;
    a.stop = stop;
    return a;
}

HostAnalysis HostAnalysis::dcSweep(const QString &source, const QString &start, const QString &stop, const QString &step)
{
    HostAnalysis a;
    a.kind = DcSweep;
    a.source = source;
    a.start = start;
    a.stop = stop;
    a.step = step;
    return a;
}

HostAnalysis HostAnalysis::ac(const QString &variation, const QString &points, const QString &start, const QString &stop)
{
    HostAnalysis a;
    a.kind = Ac;
    // Lower-cased here so check, command and title compare against lower-case words only; "DEC"
    // becomes "dec".
    a.variation = variation.toLower();
    a.points = points;
    a.start = start;
    a.stop = stop;
    return a;
}

QString HostAnalysis::usage(Kind kind)
{
    switch (kind) {
    case OperatingPoint: return QStringLiteral("--op");
    case DcSweep: return QStringLiteral("--dc SOURCE START STOP STEP");
    case Transient: return QStringLiteral("--tran STEP STOP");
    case Ac: return QStringLiteral("--ac dec|oct|lin POINTS FSTART FSTOP");
    }
    return {};
}

bool HostAnalysis::fromArguments(const QString &kind, const QStringList &words, HostAnalysis *analysis, QString *error)
{
    // Each accepted option with the number of values that must follow it; a kind not in the table
    // is reported as unknown.
    struct Form { const char *name; Kind kind; int count; };
    static const Form forms[] = {{"op", OperatingPoint, 0}, {"dc", DcSweep, 4}, {"tran", Transient, 2}, {"ac", Ac, 4}};
    for (const Form &form : forms) {
        if (kind != QLatin1String(form.name))
            continue;
        // "tran" with one word gives "--tran takes 2 values, 1 given (usage: --tran STEP STOP)".
        if (words.size() != form.count) {
            if (error)
                *error = QStringLiteral("%1 takes %2 values, %3 given (usage: %4)")
                             .arg(QLatin1String("--") + kind).arg(form.count).arg(words.size()).arg(usage(form.kind));
            return false;
        }
        // Words are passed on unchecked; check validates them later.
        switch (form.kind) {
        case OperatingPoint: *analysis = operatingPoint(); break;
        case DcSweep: *analysis = dcSweep(words[0], words[1], words[2], words[3]); break;
        case Transient: *analysis = transient(words[0], words[1]); break;
        case Ac: *analysis = ac(words[0], words[1], words[2], words[3]); break;
        }
        return true;
    }
    if (error)
        *error = QStringLiteral("no analysis %1").arg(kind);
    return false;
}

QString HostAnalysis::check() const
{
    switch (kind) {
    case OperatingPoint:
        return {};
    case Transient:
        // Parsing is tested before any number is compared, since a failed parse gives no value to
        // compare.
        if (!isNumber(step) || !isNumber(stop))
            return QStringLiteral("the transient step and end time must be numbers (\"1u\", \"100u\")");
        if (number(step) <= 0 || number(stop) <= 0)
            return QStringLiteral("the transient step and end time must be greater than 0");
        if (number(step) > number(stop))
            return QStringLiteral("the transient step must not be longer than the end time");
        // The step count is stop over step: a 1u step to 100m is 1e5 steps and passes; a 1n step
        // to 100m is 1e8 and fails.
        if (number(stop) / number(step) > 1e7)
            return QStringLiteral("the transient run would take more than 10 million steps");
        return {};
    case DcSweep:
        if (source.trimmed().isEmpty())
            return QStringLiteral("the DC sweep needs a source to sweep");
        if (!isNumber(start) || !isNumber(stop) || !isNumber(step))
            return QStringLiteral("the DC sweep's start, stop and step must be numbers");
        if (number(step) == 0)
            return QStringLiteral("the DC sweep's step must not be 0");
        // The sign of (stop minus start) over step says whether stepping moves towards stop: start
        // 5, stop 0, step 1 gives -5 and fails; step -1 gives 5 and passes.
        if ((number(stop) - number(start)) / number(step) < 0)
            return QStringLiteral("the DC sweep's step goes away from its stop value");
        if ((number(stop) - number(start)) / number(step) > 1e7)
            return QStringLiteral("the DC sweep would take more than 10 million steps");
        return {};
    case Ac: {
        if (variation != QLatin1String("dec") && variation != QLatin1String("oct") && variation != QLatin1String("lin"))
            return QStringLiteral("the AC variation must be dec, oct or lin");
        bool ok = false;
        // points must be a plain integer: "10k" fails toInt, unlike the frequencies, which are
        // parsed as SPICE values.
        const int n = points.toInt(&ok);
        if (!ok || n < 1 || n > 100000)
            return QStringLiteral("the AC points must be a whole number from 1 to 100000");
        if (!isNumber(start) || !isNumber(stop))
            return QStringLiteral("the AC start and stop frequencies must be numbers");
        // A stop equal to the start passes, giving a run at one frequency.
        if (number(start) <= 0 || number(stop) < number(start))
            return QStringLiteral("the AC frequencies must be greater than 0, the stop not below the start");
        return {};
    }
    }
    // Reached only for a kind value outside the four cases.
    return QStringLiteral("unknown analysis");
}

QString HostAnalysis::command(const QString &sourceName) const
{
    // Each value text is rewritten by toSpice before it goes into the line; points is reformatted
    // through toInt, so "010" becomes "10".
    const auto n = [](const QString &text) { return HostSpiceValue::toSpice(text); };
    switch (kind) {
    case OperatingPoint: return QStringLiteral("op");
    // The line names the caller's sourceName rather than the source field.
    case DcSweep: return QStringLiteral("dc %1 %2 %3 %4").arg(sourceName, n(start), n(stop), n(step));
    case Transient: return QStringLiteral("tran %1 %2").arg(n(step), n(stop));
    case Ac: return QStringLiteral("ac %1 %2 %3 %4").arg(variation, QString::number(points.toInt()), n(start), n(stop));
    }
    return {};
}

QString HostAnalysis::scaleName() const
{
    switch (kind) {
    case OperatingPoint: return {};
    case DcSweep: return source;
    case Transient: return QStringLiteral("time");
    case Ac: return QStringLiteral("frequency");
    }
    return {};
}

// A DC sweep's axis takes the unit of the swept source, which only the caller supplies.
QString HostAnalysis::scaleUnit(const QString &sourceUnit) const
{
    switch (kind) {
    case OperatingPoint: return {};
    case DcSweep: return sourceUnit;
    case Transient: return QStringLiteral("s");
    case Ac: return QStringLiteral("Hz");
    }
    return {};
}

QString HostAnalysis::title() const
{
    switch (kind) {
    case OperatingPoint: return QStringLiteral("Operating point");
    case DcSweep: return QStringLiteral("DC sweep of %1 from %2 to %3, step %4").arg(source, start, stop, step);
    case Transient: return QStringLiteral("Transient to %1, step %2").arg(stop, step);
    // lin reads as points in all, dec and oct as points per decade or octave: ac("dec", "10", "1",
    // "1k") gives "AC from 1 Hz to 1k Hz, 10 points per decade".
    case Ac: return QStringLiteral("AC from %1 Hz to %2 Hz, %3 points %4").arg(start, stop, points,
                                                                              variation == QLatin1String("lin") ? QStringLiteral("in all") : QStringLiteral("per ") + (variation == QLatin1String("dec") ? QStringLiteral("decade") : QStringLiteral("octave")));
    }
    return {};
}
