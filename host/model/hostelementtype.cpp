/*
 * A primitive catalog type. It holds a name, kind, description, line template, terminals,
 * parameter defaults per group and output variables, and answers the description, parameter,
 * node-info and symbol interfaces from them. The property list its elements copy has one "Nodes"
 * property per terminal, then the parameters in parameterGroups order. That list and the symbol
 * pixmap are built on first request and cached. addTerminal resets both caches and addParameter
 * resets the property cache, so only elements made afterwards see the change. Elements hold the
 * type only by pointer.
 */
#include "hostelementtype.h"

#include <QPainter>

namespace {

// The full body area used for the symbol's bounds. The drawn rectangle is inset from it by 10 on
// each side and 5 on top and bottom.
const QSizeF bodySize(60, 40);

} // namespace

class HostElementTypePrivate
{
public:
    QString name;
    int kind = 0;
    QString description;
    QString lineTemplate;
    QString designator;
    QString shown;
    // This separates "never set" from "set to empty": elementInfo carries "Shown" once it has been
    // set, even when empty.
    bool hasShown = false;
    QList<HostTerminalInfo> terminals;
    // A group with no parameters has no entry.
    QHash<QString, Dorn::DataStore> parameters; // group -> name -> default
    Dorn::DataStore outputVariables;
    Dorn::DataStore acOutputVariables;
    QVariantMap solverExpressions; // output variable -> ngspice expression
    QVariantMap units;             // output variable -> unit
    // A null pixmap means "not drawn yet". addTerminal sets it back to null.
    mutable QPixmap symbol; // drawn on first request
    // The properties of the type's elements, made on first request.
    mutable QList<HostPropertyInfo> propertyInfos;
    mutable QList<QVariant> initialValues;
    // Cleared by addTerminal and addParameter, so the next request rebuilds both lists.
    mutable bool propertiesMade = false;

    void makeProperties() const;

    const HostTerminalInfo *terminal(const QString &terminalName) const
    {
        for (const HostTerminalInfo &t : terminals) {
            if (t.name == terminalName)
                return &t;
        }
        return nullptr;
    }

    QPixmap drawSymbol() const;
};

void HostElementTypePrivate::makeProperties() const
{
    if (propertiesMade)
        return;
    // Both lists are rebuilt from scratch, so they always stay parallel.
    propertyInfos.clear();
    initialValues.clear();
    for (const HostTerminalInfo &t : terminals) {
        propertyInfos.append({t.name, QStringLiteral("Nodes")});
        // An empty node name is an unconnected terminal.
        initialValues.append(QVariant(QString()));
    }
    for (const QString &group : HostElementType::parameterGroups()) {
        // A group with no parameters gives an empty store and adds nothing.
        const Dorn::DataStore params = parameters.value(group);
        for (const QString &name : params.keys()) {
            propertyInfos.append({name, group});
            initialValues.append(params.value(name));
        }
    }
    propertiesMade = true;
}

// A labelled body with a short lead and a coloured dot per terminal.
QPixmap HostElementTypePrivate::drawSymbol() const
{
    // The bounds start from the body centred on the origin and take in an 8 by 8 box around each
    // terminal.
    QRectF bounds(QPointF(-bodySize.width() / 2, -bodySize.height() / 2), bodySize);
    for (const HostTerminalInfo &t : terminals)
        bounds = bounds.united(QRectF(t.position - QPointF(4, 4), QSizeF(8, 8)));
    bounds.adjust(-2, -2, 2, 2);
    // Centred on the symbol's origin, so a canvas can place the picture by
    // its centre and the terminal dots meet the terminal positions.
    const qreal halfWidth = qMax(-bounds.left(), bounds.right());
    const qreal halfHeight = qMax(-bounds.top(), bounds.bottom());
    bounds = QRectF(-halfWidth, -halfHeight, 2 * halfWidth, 2 * halfHeight);

    QPixmap pixmap(bounds.size().toSize());
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // This moves the origin to the picture's centre, so terminal positions can be drawn directly.
    painter.translate(-bounds.topLeft());
    const QRectF body(QPointF(-bodySize.width() / 2 + 10, -bodySize.height() / 2 + 5),
                      bodySize - QSizeF(20, 10));
    for (const HostTerminalInfo &t : terminals) {
        painter.setPen(QPen(Qt::black, 1.5));
        // The terminal position is clamped into the body, so the lead runs to the nearest point of
        // the body. A terminal inside the body gets a lead of zero length.
        const QPointF inner(qBound(body.left(), t.position.x(), body.right()),
                            qBound(body.top(), t.position.y(), body.bottom()));
        painter.drawLine(t.position, inner);
        painter.setPen(Qt::NoPen);
        painter.setBrush(t.color);
        painter.drawEllipse(t.position, 3, 3);
    }
    // The body is drawn after the leads and dots, so anything inside it is covered.
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::white);
    painter.drawRect(body);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    // Blanks in place of underscores let long type names wrap inside the body.
    painter.drawText(body, Qt::AlignCenter | Qt::TextWordWrap, QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')));
    painter.end();
    return pixmap;
}

const QStringList &HostElementType::parameterGroups()
{
    // This order sets the order of parameter properties after the node properties. addParameter
    // accepts only these groups.
    static const QStringList groups{QStringLiteral("iparams"), QStringLiteral("rparams"),
                                    QStringLiteral("sparams"), QStringLiteral("igparams"),
                                    QStringLiteral("stparams")};
    return groups;
}

HostElementType::HostElementType(const QString &name, int kind, const QString &description,
                                 const QString &lineTemplate)
    : d(new HostElementTypePrivate)
{
    d->name = name;
    d->kind = kind;
    d->description = description;
    d->lineTemplate = lineTemplate;
}

HostElementType::~HostElementType()
{
    delete d;
}

void HostElementType::setDesignator(const QString &designator)
{
    d->designator = designator;
}

QString HostElementType::designator() const
{
    return d->designator;
}

void HostElementType::setShownValue(const QString &shown)
{
    d->shown = shown;
    d->hasShown = true;
}

QString HostElementType::shownValue() const
{
    return d->shown;
}

void HostElementType::addTerminal(const HostTerminalInfo &terminal)
{
    d->terminals.append(terminal);
    d->symbol = QPixmap();
    d->propertiesMade = false;
}

// An unknown group or an empty name returns false and changes nothing. A name that is already
// there has its default replaced.
bool HostElementType::addParameter(const QString &group, const QString &name, const QString &defaultValue)
{
    if (!parameterGroups().contains(group) || name.isEmpty())
        return false;
    d->parameters[group][name] = defaultValue;
    d->propertiesMade = false;
    return true;
}

void HostElementType::addOutputVariable(const QString &name, bool ac, const QString &solver, const QString &unit)
{
    (ac ? d->acOutputVariables : d->outputVariables)[name] = QString();
    // An empty expression or unit leaves any earlier entry for that name in place.
    if (!solver.isEmpty())
        d->solverExpressions.insert(name, solver);
    if (!unit.isEmpty())
        d->units.insert(name, unit);
}

QList<HostTerminalInfo> HostElementType::terminals() const
{
    return d->terminals;
}

// Builds the list if needed and returns a copy, so later changes to the type do not reach existing
// elements.
QList<HostPropertyInfo> HostElementType::propertyInfos() const
{
    d->makeProperties();
    return d->propertyInfos;
}

QList<QVariant> HostElementType::initialValues() const
{
    d->makeProperties();
    return d->initialValues;
}

Dorn::DataStore HostElementType::parameters(const QString &group) const
{
    return d->parameters.value(group);
}

QString HostElementType::description() const
{
    return d->description;
}

QString HostElementType::lineTemplate() const
{
    return d->lineTemplate;
}

bool HostElementType::queryInterface(const QString &name, void **out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (name == QLatin1String("HostElementType"))
        *out = this;
    else if (name == QLatin1String("IElementDesc"))
        *out = static_cast<IElementDesc *>(this);
    else if (name == QLatin1String("IElementBasicParametersDesc"))
        *out = static_cast<IElementBasicParametersDesc *>(this);
    else if (name == QLatin1String("IElementDescNodeInfo"))
        *out = static_cast<IElementDescNodeInfo *>(this);
    else if (name == QLatin1String("ICircuitElementSymbol"))
        *out = static_cast<ICircuitElementSymbol *>(this);
    return *out != nullptr;
}

bool HostElementType::destroySelf()
{
    return false; // the catalog owns its types
}

QString HostElementType::elementName() const
{
    return d->name;
}

QString HostElementType::elementTypeName() const
{
    return d->name;
}

int HostElementType::elementKind() const
{
    return d->kind;
}

Dorn::DataStore HostElementType::elementInfo() const
{
    Dorn::DataStore info;
    info[QStringLiteral("Description")] = d->description;
    info[QStringLiteral("LineTemplate")] = d->lineTemplate;
    info[QStringLiteral("OutputVariableSolver")] = d->solverExpressions;
    info[QStringLiteral("OutputVariableUnit")] = d->units;
    // Designator is left out when it is empty; Shown is included once it has been set.
    if (!d->designator.isEmpty())
        info[QStringLiteral("Designator")] = d->designator;
    if (d->hasShown)
        info[QStringLiteral("Shown")] = d->shown;
    return info;
}

Dorn::DataStore HostElementType::stParams() const
{
    // A group with no parameters gives an empty store.
    return parameters(QStringLiteral("stparams"));
}

Dorn::DataStore HostElementType::iParams() const
{
    return parameters(QStringLiteral("iparams"));
}

Dorn::DataStore HostElementType::rParams() const
{
    return parameters(QStringLiteral("rparams"));
}

Dorn::DataStore HostElementType::igParams() const
{
    return parameters(QStringLiteral("igparams"));
}

Dorn::DataStore HostElementType::sParams() const
{
    return parameters(QStringLiteral("sparams"));
}

Dorn::DataStore HostElementType::outputVariables() const
{
    return d->outputVariables;
}

Dorn::DataStore HostElementType::acOutputVariables() const
{
    return d->acOutputVariables;
}

QStringList HostElementType::nodeNames() const
{
    QStringList names;
    for (const HostTerminalInfo &t : d->terminals)
        names.append(t.name);
    return names;
}

QString HostElementType::nodeType(const QString &nodeName) const
{
    const HostTerminalInfo *t = d->terminal(nodeName);
    // An unknown terminal name gives an empty type, and nodeColor gives an invalid colour.
    return t ? t->type : QString();
}

QColor HostElementType::nodeColor(const QString &nodeName) const
{
    const HostTerminalInfo *t = d->terminal(nodeName);
    return t ? t->color : QColor();
}

QPixmap HostElementType::symbolPixmap() const
{
    // Drawn once and cached until addTerminal clears it.
    if (d->symbol.isNull())
        d->symbol = d->drawSymbol();
    return d->symbol;
}

QSizeF HostElementType::symbolSize() const
{
    // This draws the pixmap if it has not been drawn, since the size comes from it.
    return symbolPixmap().size();
}

void *HostElementType::symbolObject() const
{
    return nullptr;
}
