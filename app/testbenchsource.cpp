/*
 * Reads and writes the "kind:values" text of a test-bench voltage source, and splits it into the
 * DC, AC and transient parameters ngspice takes. A table of forms gives each kind its lowercase
 * name, the least and most number of comma-separated values, and the usage shown in messages.
 * parse() picks the form by the text before the first colon. It then checks the value count, that
 * each value is a number, and the step and sine timing limits, and writes into the source only
 * after all of these pass. text() writes the same form back, and the three parameter getters read
 * the stored values by kind.
 */
#include "testbenchsource.h"

#include <hostspicevalue.h>

namespace {

// One accepted form: least and most bound how many values follow the colon; values is the usage
// string put into error messages.
struct Form
{
    TestBenchSource::Kind kind;
    const char *name;
    int least;
    int most;
    const char *values;
};

const Form forms[] = {
    {TestBenchSource::Dc, "dc", 1, 1, "VALUE"},
    {TestBenchSource::Ac, "ac", 1, 1, "MAGNITUDE"},
    {TestBenchSource::Step, "step", 3, 4, "FROM,TO,DELAY[,RISE]"},
    {TestBenchSource::Sine, "sin", 3, 4, "OFFSET,AMPLITUDE,FREQUENCY[,DELAY]"},
};

// Every Kind has a row in forms, so the fallback to the dc row is reached only for a value outside
// the enum.
const Form &formOf(TestBenchSource::Kind kind)
{
    for (const Form &form : forms) {
        if (form.kind == kind)
            return form;
    }
    return forms[0];
}

// Gives 0 when the text does not parse; parse() calls it only on values that already passed
// HostSpiceValue::parse.
double number(const QString &text)
{
    double value = 0;
    HostSpiceValue::parse(text, &value);
    return value;
}

} // namespace

QString TestBenchSource::kindName(Kind kind)
{
    return QLatin1String(formOf(kind).name);
}

QString TestBenchSource::valueNames(Kind kind)
{
    return QLatin1String(formOf(kind).values);
}

bool TestBenchSource::parse(const QString &text, TestBenchSource *source, QString *error)
{
    // With no colon, indexOf gives -1 and left(-1) keeps the whole text, so a bare "dc" still
    // names a form; the colon < 0 test below refuses it. " DC : 1 " gives the name "dc".
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const QString name = text.left(colon).trimmed().toLower();
    const Form *form = nullptr;
    // No break: the names are distinct, so at most one form matches.
    for (const Form &candidate : forms) {
        if (name == QLatin1String(candidate.name))
            form = &candidate;
    }
    if (colon < 0 || !form) {
        *error = QStringLiteral("source \"%1\" is none of dc:VALUE, ac:MAGNITUDE, step:FROM,TO,DELAY or "
                                "sin:OFFSET,AMPLITUDE,FREQUENCY").arg(text);
        return false;
    }
    // split keeps empty parts, so a trailing comma counts as one more value.
    QStringList values = text.mid(colon + 1).split(QLatin1Char(','));
    for (QString &value : values)
        value = value.trimmed();
    const QString usage = QStringLiteral("%1:%2").arg(QLatin1String(form->name), QLatin1String(form->values));
    // "step:0,1" has 2 values, fewer than step's least of 3, and is refused with
    // "step:FROM,TO,DELAY[,RISE]".
    if (values.size() < form->least || values.size() > form->most) {
        *error = QStringLiteral("source \"%1\" takes %2").arg(text, usage);
        return false;
    }
    for (const QString &value : std::as_const(values)) {
        if (!HostSpiceValue::parse(value, nullptr)) {
            *error = QStringLiteral("source \"%1\": \"%2\" is no number (%3)").arg(text, value, usage);
            return false;
        }
    }
    // A time or frequency the source cannot have would give ngspice another
    // waveform than the one asked for.
    if (form->kind == Step && (number(values.at(2)) < 0 || (values.size() > 3 && number(values.at(3)) <= 0))) {
        *error = QStringLiteral("source \"%1\": the delay is at least 0 and the rise time above 0").arg(text);
        return false;
    }
    // Values 2 and 3 are the sine's frequency and its optional delay.
    if (form->kind == Sine && (number(values.at(2)) <= 0 || (values.size() > 3 && number(values.at(3)) < 0))) {
        *error = QStringLiteral("source \"%1\": the frequency is above 0 and the delay at least 0").arg(text);
        return false;
    }
    // Reached only on success, so a refused text leaves the caller's source as it was.
    source->kind = form->kind;
    source->values = values;
    return true;
}

QString TestBenchSource::text() const
{
    // Uses the lowercase name and the trimmed values, so " DC : 1 " reads back as "dc:1".
    return kindName(kind) + QLatin1Char(':') + values.join(QLatin1Char(','));
}

QString TestBenchSource::dcValue() const
{
    // An AC source sits at 0 V DC. For the other kinds, the first value (the dc value, the step's
    // FROM, the sine's OFFSET) is the DC level.
    return kind == Ac ? QStringLiteral("0") : values.value(0);
}

QString TestBenchSource::acMagnitude() const
{
    // Only an AC source gets a nonzero AC magnitude.
    return kind == Ac ? values.value(0) : QStringLiteral("0");
}

QString TestBenchSource::waveform() const
{
    // dc and ac sources have no transient waveform.
    if (kind != Step && kind != Sine)
        return {};
    QStringList numbers;
    for (const QString &value : values)
        numbers << HostSpiceValue::toSpice(value);
    // A step rises once: without a rise time ngspice takes one time step,
    // and its width and period default to the run's end.
    if (kind == Step && numbers.size() > 3)
        numbers << numbers.at(3); // falls as fast, should the run outlast it
    // "step:0,1,1u,10n" gives PULSE with five numbers: from, to, delay, the rise, and the rise
    // again as the fall. "sin:0,1,1k" gives SIN with offset, amplitude and frequency. Each number
    // goes through HostSpiceValue::toSpice.
    return (kind == Step ? QStringLiteral("PULSE(") : QStringLiteral("SIN(")) + numbers.join(QLatin1Char(' '))
        + QLatin1Char(')');
}
