#pragma once

#include "dorn2_export.h"
#include "domelement.h"

#include <QDomDocument>
#include <QString>

namespace Dorn {

// Finds elements by dotted tag paths ("SubCircuitInfo.Nodes.Node"). A path
// starts at the root's children; it may also start with the root's own name.
class DORN2_EXPORT DomAccess
{
public:
    explicit DomAccess(const QDomDocument &document);
    // Reads and parses the file; an unreadable or malformed file gives an
    // empty document, on which every query matches nothing.
    explicit DomAccess(const QString &filePath);

    QDomDocument document() const;
    bool isValid() const;
    DomElement query(const QString &dottedPath) const;

private:
    QDomDocument m_document;
};

} // namespace Dorn
