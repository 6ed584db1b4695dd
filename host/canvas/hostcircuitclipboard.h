#pragma once

#include "subckthost_export.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>

class HostCircuit;
class ICircuitElement;
class ICircuitElementNode;

// Elements with the wires among them, as cut, copy, paste and duplicate
// carry them: a project document of just those elements. Their nets are cut
// to them: a terminal on a net of an element left behind is open, and only
// wires that reach copied terminals alone go along. A net with a label keeps
// its name, so a paste joins the net of that name, as the label says; every
// other net is pasted under a new name, apart from the circuit's.
class SUBCKTHOST_EXPORT HostCircuitClipboard final
{
public:
    static QString mimeType();
    // places: where the terminals of the elements' nets are on the canvas.
    // Empty when no element is given.
    static QByteArray copy(HostCircuit *circuit, const QList<ICircuitElement *> &elements,
                           const QHash<ICircuitElementNode *, QPointF> &places);
    // Adds a copy to the circuit, moved by offset; the elements added,
    // none when the data holds no elements.
    static QList<ICircuitElement *> paste(HostCircuit *circuit, const QByteArray &data, const QPointF &offset);
};
