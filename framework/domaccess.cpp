#include "domaccess.h"

#include <QFile>

namespace Dorn {

DomAccess::DomAccess(const QDomDocument &document)
    : m_document(document)
{
}

DomAccess::DomAccess(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QDomDocument parsed;
    // A document that fails half-way must not leave a partial tree behind.
    if (parsed.setContent(&file))
        m_document = parsed;
}

QDomDocument DomAccess::document() const
{
    return m_document;
}

bool DomAccess::isValid() const
{
    return !m_document.documentElement().isNull();
}

DomElement DomAccess::query(const QString &dottedPath) const
{
    const QDomElement root = m_document.documentElement();
    if (root.isNull() || dottedPath.isEmpty())
        return DomElement();
    const QStringList steps = dottedPath.split(QLatin1Char('.'));
    if (steps.contains(QString()))
        return DomElement();

    QList<QDomElement> current{root};
    qsizetype first = steps.first() == root.tagName() ? 1 : 0;
    // Every current match sits at the same depth, so their subtrees are
    // disjoint and collecting children match by match keeps document order.
    for (qsizetype i = first; i < steps.size() && !current.isEmpty(); ++i) {
        const QString &tag = steps.at(i);
        QList<QDomElement> next;
        for (const QDomElement &parent : std::as_const(current)) {
            for (QDomElement child = parent.firstChildElement(tag); !child.isNull();
                 child = child.nextSiblingElement(tag))
                next.append(child);
        }
        current.swap(next);
    }
    return DomElement(current);
}

} // namespace Dorn
