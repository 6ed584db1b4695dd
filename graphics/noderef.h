#pragma once

#include "subcircuit_export.h"

#include <QByteArray>
#include <QtGlobal>

class ICircuitElementNode;
class ICircuitNode;

// One exposed node while a symbol is designed: a terminal of an internal
// element or a circuit node of the internal circuit.
struct SUBCIRCUIT_EXPORT NodeRef
{
    enum Kind { ElementNodeKind = 2, CircuitNodeKind = 3 };

    qint32 kind = 0;
    ICircuitElementNode *elementNode = nullptr;
    ICircuitNode *node = nullptr;

    bool operator==(const NodeRef &other) const;
    bool operator!=(const NodeRef &other) const { return !(*this == other); }

    // Mime type of a node dragged from the circuit preview to the symbol.
    static const char *mimeType();
    // The drag payload: kind as 32-bit integer, then the node and the terminal
    // pointers as 64-bit values (QDataStream order). Pointers are only
    // meaningful inside the process that started the drag.
    QByteArray toPayload() const;
    // False, leaving ref untouched, unless payload is exactly one encoded NodeRef.
    static bool fromPayload(const QByteArray &payload, NodeRef *ref);
};
