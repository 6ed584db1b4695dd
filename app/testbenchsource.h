#pragma once

#include <QString>
#include <QStringList>

// The voltage source that drives one input of a test bench, written as the
// command line and the dialog take it: "dc:1", "ac:1", "step:0,1,1u" (from,
// to, delay; a fourth value is the rise time, else ngspice takes one time
// step), "sin:0,1,1k" (offset, amplitude, frequency; a fourth value is the
// delay). Numbers are typed as elsewhere ("4k7", "100n").
struct TestBenchSource
{
    enum Kind { Dc, Ac, Step, Sine };

    Kind kind = Dc;
    QStringList values = {QStringLiteral("1")};

    // False, with error set, when the text is none of the forms above.
    static bool parse(const QString &text, TestBenchSource *source, QString *error);
    // "dc", "ac", "step", "sin".
    static QString kindName(Kind kind);
    // What the values of a kind are, for messages and the dialog.
    static QString valueNames(Kind kind);

    // As parse() reads it back.
    QString text() const;
    // The voltage source's parameters: its DC value, its AC magnitude and
    // its waveform (empty for none), numbers written plainly for ngspice.
    QString dcValue() const;
    QString acMagnitude() const;
    QString waveform() const;
};
