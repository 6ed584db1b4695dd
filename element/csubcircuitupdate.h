#pragma once

#include "subcircuit_export.h"

#include "csubcircuitchanges.h"

#include <QDomDocument>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QVariantList>

class CSubCircuit;
class IElementDesc;
class CSubCircuitUpdatePrivate;

// Placed elements of one library entry rebuilt from its new file, in place:
// each keeps its object (so its caption, position, rotation and flip), the
// outer connection of every terminal that carries on, and the value of every
// parameter that carries on. The elements' former contents are kept, so the
// update can be taken back and made again as one step.
class SUBCIRCUIT_EXPORT CSubCircuitUpdate final : public QObject
{
    Q_OBJECT
    // For hosts that know the update only as a QObject.
    Q_PROPERTY(QString typeName READ typeName CONSTANT)
    Q_PROPERTY(QStringList summary READ summaryLines CONSTANT)
    // One map per removed terminal that was connected: "element" (QObject*),
    // "position" (QPointF, on the element's symbol), "terminal" and "node".
    Q_PROPERTY(QVariantList removedConnections READ removedConnections CONSTANT)
    Q_PROPERTY(bool applied READ isApplied)
    // Captions of the elements that are gone since the update (deleted, or
    // made anew from a project form): undo and redo cannot reach them.
    Q_PROPERTY(QStringList lostElements READ lostElements)

public:
    // Where a terminal gone from the entry was, and what it was joined to.
    struct RemovedConnection
    {
        QPointF position; // on the element's symbol
        QString terminal;
        QString node;
    };

    // One rebuilt element, as the user is told of it.
    struct ElementReport
    {
        QString caption;
        QString place; // "circuit", "set-aside circuit" or "inside <caption>"
        QStringList changes;
        // Each removed terminal that was connected.
        QList<RemovedConnection> removedConnections;
    };

    // Rebuilds elements, made from desc when it still read before, from
    // desc as it reads now.
    CSubCircuitUpdate(IElementDesc *desc, const QDomDocument &before, const QList<CSubCircuit *> &elements,
                      QObject *parent = nullptr);
    ~CSubCircuitUpdate() override;

    // The elements of type desc that sit in a circuit, directly or inside
    // other sub-circuit elements, among the children of owner.
    static QList<CSubCircuit *> placedElements(IElementDesc *desc, QObject *owner);

    QString typeName() const;
    CSubCircuitChanges changes() const;
    QList<ElementReport> reports() const;
    bool isEmpty() const;
    // Each element on a line of its own: "amp_subckt$0 (amp.subckt,
    // circuit): terminal out renamed to vout; parameter R2 removed".
    QStringList summaryLines() const;
    QVariantList removedConnections() const;
    bool isApplied() const;
    QStringList lostElements() const;

public slots:
    // Brings the elements back as they were before the update, then again.
    void undo();
    void redo();

private:
    CSubCircuitUpdatePrivate *const d;
};
