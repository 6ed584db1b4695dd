#pragma once

#include <QColor>
#include <QFileSystemWatcher>
#include <QMap>
#include <QPointer>
#include <QString>

class CSubCircuitDesc;
class CSubCircuitUpdate;
class CSubCircuitUpdateNotifier;
class ICircuit;
class ICircuitEditor;
class IElementDescDict;

class CSubCircuitComponentPrivate
{
public:
    ICircuit *circuit = nullptr;                 // the host's, from the solver
    IElementDescDict *elementDescDict = nullptr; // the host's
    QPointer<QObject> elementDescDictObject;     // tells whether elementDescDict still exists
    ICircuitEditor *circuitEditor = nullptr;     // the host's
    QString currentSubCircuitName;
    QColor itemColor = Qt::cyan;
    QFileSystemWatcher watcher;
    QMap<QString, CSubCircuitDesc *> descMap; // owns the descriptions
    // Descriptions of files gone from the library: no longer listed, but
    // placed elements may still use them, so they live as long as we do.
    QList<CSubCircuitDesc *> retired;
    // Every element made here, nested ones included, while it lives: a
    // description must not be freed while one of them uses it.
    QList<QPointer<QObject>> madeElements;

    // Where elements of typeName live, one line each; empty when none does.
    QStringList usesOf(const QString &typeName);
    // Registers the file at path, or reloads it when registered; true when
    // it is new, and so still to be watched.
    bool addDescription(const QString &path);
    QPointer<CSubCircuitUpdate> untakenUpdate; // the latest update nobody took
    CSubCircuitUpdateNotifier *updateNotifier = nullptr; // a child of the component
};
