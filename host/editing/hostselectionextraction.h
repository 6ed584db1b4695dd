#pragma once

#include "subckthost_export.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>

class HostCircuit;
class ICircuitElement;
class IQObjectLoadSave;
class HostSelectionExtractionPrivate;

// A part of the circuit made into a sub-circuit: the part as a project of its
// own, the nets that cross its edge (each becomes a terminal of the new
// entry), and the part replaced by one element of the entry, wired to the
// same nets where the part sat.
class SUBCKTHOST_EXPORT HostSelectionExtraction final
{
public:
    // One net that crosses the part's edge.
    struct Terminal
    {
        QString name;     // for the entry's terminal: the net's own name, unless generated
        QString net;      // the net's name in the circuit (and inside the part's project)
        int element = -1; // index, in the part's project, of the element whose terminal it binds
        QString terminal; // that element's terminal on the net
        QString side;     // "left", "right", "top" or "bottom": where the net leaves the part
    };

    // selection: elements of circuit; others are ignored.
    HostSelectionExtraction(HostCircuit *circuit, IQObjectLoadSave *loadSave, const QList<ICircuitElement *> &selection);
    ~HostSelectionExtraction();
    HostSelectionExtraction(const HostSelectionExtraction &) = delete;
    HostSelectionExtraction &operator=(const HostSelectionExtraction &) = delete;

    // The part's elements, in the circuit's order.
    QList<ICircuitElement *> elements() const;
    // In the order their first terminal appears in the part; empty when no
    // net crosses the edge (such a part joins nothing outside it).
    QList<Terminal> terminals() const;
    // The part as a host project: its elements with their places, values
    // and connections, nets of other elements left out.
    QByteArray project() const;
    // The middle of the part, on the grid: where its replacement goes.
    QPointF centre() const;

    // Takes the part out of the circuit (nets left with no terminal go too)
    // and places one element of typeName at centre(), each terminal of it
    // that connections names joined to that net. Null, with nothing
    // changed, when the type cannot be made or lacks one of those terminals.
    ICircuitElement *replace(const QString &typeName, const QMap<QString, QString> &connections);

private:
    HostSelectionExtractionPrivate *const d;
};
