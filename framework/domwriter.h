#pragma once

#include "dorn2_export.h"

#include <QByteArray>
#include <QDomDocument>

class QIODevice;

namespace Dorn {

// Writes a DOM document as QDomDocument::save would, except that each
// element's attributes come in name order. QDom keeps attributes in a hash
// whose order changes with every process, so the same document would give
// different bytes on every save; files kept under version control would
// show noise.
// False when the device cannot be written.
DORN2_EXPORT bool writeDocument(const QDomDocument &document, QIODevice *device, int indent = 1);
DORN2_EXPORT QByteArray documentBytes(const QDomDocument &document, int indent = 1);

} // namespace Dorn
