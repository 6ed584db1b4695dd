/*
 * Packs a NodeRef into a fixed-size drag payload and back, and compares two references on all
 * three fields. toPayload writes kind, node, then elementNode through QDataStream; fromPayload
 * overwrites the target only after the whole payload has read back.
 */
#include "noderef.h"

#include <QDataStream>
#include <QIODevice>

namespace {
// A 4-byte pointer field cannot hold an address on a 64-bit machine, so
// every pointer travels as 64 bits whatever the platform.
constexpr int PayloadSize = 4 + 8 + 8;
}

bool NodeRef::operator==(const NodeRef &other) const
{
    return kind == other.kind && elementNode == other.elementNode && node == other.node;
}

const char *NodeRef::mimeType()
{
    return "velmargui/sub-circuit-node";
}

QByteArray NodeRef::toPayload() const
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << kind << quint64(quintptr(node)) << quint64(quintptr(elementNode));
    return payload;
}

bool NodeRef::fromPayload(const QByteArray &payload, NodeRef *ref)
{
    // Example: 4 bytes of kind and two 8-byte pointers make 20, so a payload of 19 or 24 bytes is
    // refused before anything is read.
    if (!ref || payload.size() != PayloadSize)
        return false;
    QDataStream stream(payload);
    qint32 kind = 0;
    quint64 node = 0;
    quint64 elementNode = 0;
    stream >> kind >> node >> elementNode;
    if (stream.status() != QDataStream::Ok)
        return false;
    ref->kind = kind;
    ref->node = reinterpret_cast<ICircuitNode *>(quintptr(node));
    ref->elementNode = reinterpret_cast<ICircuitElementNode *>(quintptr(elementNode));
    return true;
}
