#include "hostelementlabels.h"

#include <icircuitelement.h>
#include <ieditableproperties.h>
#include <ielementdesc.h>

#include <QStringList>

namespace {

const QString nodesGroup = QStringLiteral("Nodes");

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    QObject *object = element->containerObject();
    void *out = object ? object->qt_metacast("com.tarnwick.IEditableProperties/1.0") : nullptr;
    return static_cast<IEditableProperties *>(out);
}

bool isZero(const QString &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number == 0;
}

// A long waveform would run across its neighbours: the property editor
// shows it whole.
QString elided(const QString &text)
{
    constexpr qsizetype longest = 28;
    return text.size() <= longest ? text : text.left(longest - 1) + QChar(0x2026);
}

// The value of the parameter of that name (the last one so named, as a
// later group's stands over an earlier one's), empty when there is none.
QString parameterValue(IEditableProperties *properties, const QString &name)
{
    for (int i = properties->propertyCount() - 1; i >= 0; --i) {
        if (properties->propertyName(i) == name && properties->propertyGroup(i) != nodesGroup)
            return properties->propertyValueString(i);
    }
    return {};
}

} // namespace

// Every item is given its words as it is shown: the fields of "Shown" are
// found by hand and only their parameters read.
QString HostElementLabels::valueText(ICircuitElement *element)
{
    IEditableProperties *properties = element ? propertiesOf(element) : nullptr;
    if (!properties)
        return {};
    IElementDesc *desc = element->elementDesc();
    const QVariant shown = desc ? desc->elementInfo().value(QStringLiteral("Shown")) : QVariant();
    if (!shown.isValid()) {
        QStringList listed;
        for (int i = 0; i < properties->propertyCount(); ++i) {
            if (properties->propertyGroup(i) != nodesGroup)
                listed.append(elided(properties->propertyName(i) + QLatin1Char('=') + properties->propertyValueString(i)));
        }
        return listed.join(QLatin1Char('\n'));
    }

    const QStringList parts = shown.toString().split(QLatin1Char('|'));
    QStringList kept;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        QString text;
        bool meaningful = false;
        const QString &part = parts.at(p);
        qsizetype from = 0;
        // A field is "{name}"; a "{" without a "}" after it is plain text.
        for (;;) {
            const qsizetype open = part.indexOf(QLatin1Char('{'), from);
            const qsizetype close = open < 0 ? -1 : part.indexOf(QLatin1Char('}'), open + 1);
            if (close < 0)
                break;
            const QString value = parameterValue(properties, part.mid(open + 1, close - open - 1)).trimmed();
            meaningful = meaningful || (!value.isEmpty() && !isZero(value));
            text += QStringView(part).mid(from, open - from);
            text += value;
            from = close + 1;
        }
        text += QStringView(part).mid(from);
        text = text.simplified();
        if (!text.isEmpty() && (p == 0 || meaningful))
            kept.append(text);
    }
    return elided(kept.join(QLatin1Char(' ')));
}
