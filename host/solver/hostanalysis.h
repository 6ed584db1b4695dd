#pragma once

#include "subckthost_export.h"

#include <QString>
#include <QStringList>

// One analysis the solver runs: operating point, DC sweep of a source,
// transient or small-signal AC. Numbers are kept as the user gave them and
// checked by check(); the deck gets them as plain numbers.
struct SUBCKTHOST_EXPORT HostAnalysis
{
    enum Kind { OperatingPoint, DcSweep, Transient, Ac };

    Kind kind = OperatingPoint;
    QString source;    // DC sweep: caption of the swept source
    QString start;     // DC: first value; AC: first frequency
    QString stop;      // DC: last value; transient: end time; AC: last frequency
    QString step;      // DC: increment; transient: step
    QString variation = QStringLiteral("dec"); // AC: dec, oct or lin
    QString points = QStringLiteral("10");     // AC: points per decade or octave, or in all

    static HostAnalysis operatingPoint();
    static HostAnalysis transient(const QString &step, const QString &stop);
    static HostAnalysis dcSweep(const QString &source, const QString &start, const QString &stop, const QString &step);
    static HostAnalysis ac(const QString &variation, const QString &points, const QString &start, const QString &stop);
    // From the words that follow --op, --tran, --ac or --dc on the command
    // line; kind is the option's name. Not checked yet.
    static bool fromArguments(const QString &kind, const QStringList &words, HostAnalysis *analysis, QString *error);
    // How the command line spells each kind's words, for messages.
    static QString usage(Kind kind);

    // Empty when the numbers are sound, else what is wrong.
    QString check() const;
    // The ngspice command; sourceName is the swept source's name in the deck.
    QString command(const QString &sourceName = {}) const;
    // The name and unit of the sweep the results run along ("time", "s").
    QString scaleName() const;
    QString scaleUnit(const QString &sourceUnit = QStringLiteral("V")) const;
    QString title() const;
};
