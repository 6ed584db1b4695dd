#pragma once

#include <QList>
#include <QString>

// One edit of a random sequence: what is done, and numbers that choose whom
// it is done to and how. Each number is taken modulo what the circuit holds
// when the step runs, so a sequence still runs with any of its steps left
// out (which is how a failing sequence is shrunk).
struct EditStep
{
    enum Kind {
        PlacePrimitive,
        PlaceEntry,
        Wire,
        WireByName,
        Disconnect,
        DeleteElement,
        DeleteNode,
        RenameCaption,
        SetValue,
        MakeEntry,
        UpdateEntry,
        Undo,
        Redo,
        SaveReopen,
        Clear,
        KindCount
    };

    Kind kind = Undo;
    quint32 a = 0;
    quint32 b = 0;
    quint32 c = 0;

    // "wire 3 17 2"
    QString toString() const;
    static bool fromString(const QString &text, EditStep *step);
    static QString kindName(Kind kind);

    // Steps joined by "; ", as a table row keeps them.
    static QString toText(const QList<EditStep> &steps);
    static bool fromText(const QString &text, QList<EditStep> *steps);
    // The same steps for the same seed on every machine (the generator and
    // the drawing are our own, not the standard library's distributions).
    static QList<EditStep> random(quint32 seed, int length);
};
