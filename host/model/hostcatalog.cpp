/*
 * Reads primitive element types from an XML catalog into an owned list kept in file order, plus a
 * by-name index that type() uses. load() clears what was held, parses the file and turns each
 * ElementType entry into a HostElementType with its terminals, parameters and output variables.
 * Types are deleted on the next load() and in the destructor, so pointers from types() or type()
 * last only until then.
 */
#include "hostcatalog.h"

#include "hostelementtype.h"

#include <domaccess.h>

#include <QDomDocument>
#include <QFile>
#include <QHash>

class HostCatalogPrivate
{
public:
    QList<HostElementType *> types;
    // The same pointers as types; it owns nothing.
    QHash<QString, HostElementType *> byName;

    void clear()
    {
        qDeleteAll(types);
        types.clear();
        byName.clear();
    }
    HostElementType *readType(const QDomElement &e) const;
};

HostElementType *HostCatalogPrivate::readType(const QDomElement &e) const
{
    const QString name = e.attribute(QStringLiteral("Name"));
    // A nameless type, or one whose name an earlier entry took, is skipped: the first of a name
    // wins.
    if (name.isEmpty() || byName.contains(name))
        return nullptr;
    // A missing or non-numeric Kind reads as 0.
    auto *type = new HostElementType(name, e.attribute(QStringLiteral("Kind")).toInt(),
                                     e.attribute(QStringLiteral("Description")),
                                     e.attribute(QStringLiteral("Line")));
    type->setDesignator(e.attribute(QStringLiteral("Designator")));
    // Only a present attribute is set, so an absent Shown leaves the type's own default rather
    // than an empty value.
    if (e.hasAttribute(QStringLiteral("Shown")))
        type->setShownValue(e.attribute(QStringLiteral("Shown")));
    for (QDomElement t = e.firstChildElement(QStringLiteral("Terminal")); !t.isNull();
         t = t.nextSiblingElement(QStringLiteral("Terminal"))) {
        HostTerminalInfo info;
        info.name = t.attribute(QStringLiteral("Name"));
        info.type = t.attribute(QStringLiteral("Type"));
        // A colour string that does not parse gives an invalid QColor.
        info.color = QColor(t.attribute(QStringLiteral("Color")));
        // Missing or unreadable coordinates read as 0.
        info.position = QPointF(t.attribute(QStringLiteral("X")).toDouble(),
                                t.attribute(QStringLiteral("Y")).toDouble());
        // A terminal without a name is dropped.
        if (!info.name.isEmpty())
            type->addTerminal(info);
    }
    for (QDomElement p = e.firstChildElement(QStringLiteral("Parameter")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Parameter"))) {
        type->addParameter(p.attribute(QStringLiteral("Group")), p.attribute(QStringLiteral("Name")),
                           p.attribute(QStringLiteral("Default")));
    }
    for (QDomElement o = e.firstChildElement(QStringLiteral("OutputVariable")); !o.isNull();
         o = o.nextSiblingElement(QStringLiteral("OutputVariable"))) {
        const QString varName = o.attribute(QStringLiteral("Name"));
        if (!varName.isEmpty())
            type->addOutputVariable(varName, o.attribute(QStringLiteral("AC")) == QLatin1String("true"),
                                    o.attribute(QStringLiteral("Solver")), o.attribute(QStringLiteral("Unit")));
    }
    return type;
}

QString HostCatalog::builtInPath()
{
    return QStringLiteral(":/host/catalog.xml");
}

HostCatalog::HostCatalog()
    : d(new HostCatalogPrivate)
{
}

HostCatalog::~HostCatalog()
{
    d->clear();
    delete d;
}

bool HostCatalog::load(const QString &path)
{
    // Cleared first, so a file that fails to open or parse leaves no types.
    d->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDomDocument doc;
    if (!Dorn::DomAccess::parse(file.readAll(), &doc))
        return false;
    const QDomElement root = doc.documentElement();
    for (QDomElement e = root.firstChildElement(QStringLiteral("ElementType")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("ElementType"))) {
        if (HostElementType *type = d->readType(e)) {
            d->types.append(type);
            // Filled as each type is read, so readType can refuse later repeats of a name.
            d->byName.insert(type->elementTypeName(), type);
        }
    }
    return true;
}

QList<HostElementType *> HostCatalog::types() const
{
    return d->types;
}

HostElementType *HostCatalog::type(const QString &name) const
{
    // An unknown name gives null.
    return d->byName.value(name);
}
