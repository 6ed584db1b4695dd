#pragma once

#include "dorn2_export.h"

#include <QDomElement>
#include <QList>

namespace Dorn {

// The result of a DomAccess query: every element that matched, in document order.
class DORN2_EXPORT DomElement
{
public:
    DomElement() = default;
    explicit DomElement(const QList<QDomElement> &matches);

    // The first match; a null element when nothing matched.
    QDomElement element() const;
    QList<QDomElement> elements() const;
    int count() const;

private:
    QList<QDomElement> m_matches;
};

} // namespace Dorn
