#pragma once

#include "subckthost_export.h"

class QTextStream;
class HostCircuit;
class HostDeckWriterPrivate;

// Writes the solver's input: a SPICE-like deck with one line per element made
// from its type's line template ("LineTemplate" of the type's elementInfo),
// elements that are circuits themselves (sub-circuits) written through their
// internal elements, then one line per output variable. Nodes joined to a
// ground terminal (type "g") are the reference node 0.
class SUBCKTHOST_EXPORT HostDeckWriter final
{
public:
    explicit HostDeckWriter(HostCircuit *circuit);
    ~HostDeckWriter();
    HostDeckWriter(const HostDeckWriter &) = delete;
    HostDeckWriter &operator=(const HostDeckWriter &) = delete;

    bool write(QTextStream &stream);

private:
    HostDeckWriterPrivate *const d;
};
