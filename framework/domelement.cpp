/*
 * Wraps the list of elements a query matched; the accessors only read it, and count() narrows its
 * size to int.
 */
#include "domelement.h"

namespace Dorn {

DomElement::DomElement(const QList<QDomElement> &matches)
    : m_matches(matches)
{
}

QDomElement DomElement::element() const
{
    return m_matches.isEmpty() ? QDomElement() : m_matches.first();
}

QList<QDomElement> DomElement::elements() const
{
    return m_matches;
}

int DomElement::count() const
{
    return int(m_matches.size());
}

} // namespace Dorn
