#include "hostelementlabels.h"

#include <icircuitelement.h>
#include <ieditableproperties.h>
#include <ielementdesc.h>

#include <QHash>
#include <QRegularExpression>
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

} // namespace

QString HostElementLabels::valueText(ICircuitElement *element)
{
    IEditableProperties *properties = element ? propertiesOf(element) : nullptr;
    if (!properties)
        return {};
    QHash<QString, QString> values;
    QStringList listed;
    for (int i = 0; i < properties->propertyCount(); ++i) {
        if (properties->propertyGroup(i) == nodesGroup)
            continue;
        const QString name = properties->propertyName(i);
        const QString value = properties->propertyValueString(i);
        values.insert(name, value);
        listed.append(name + QLatin1Char('=') + value);
    }
    IElementDesc *desc = element->elementDesc();
    const QVariant shown = desc ? desc->elementInfo().value(QStringLiteral("Shown")) : QVariant();
    if (!shown.isValid()) {
        for (QString &line : listed)
            line = elided(line);
        return listed.join(QLatin1Char('\n'));
    }

    static const QRegularExpression field(QStringLiteral("\\{([^}]*)\\}"));
    const QStringList parts = shown.toString().split(QLatin1Char('|'));
    QStringList kept;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        QString text;
        bool meaningful = false;
        qsizetype from = 0;
        const QString &part = parts.at(p);
        for (auto it = field.globalMatch(part); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString value = values.value(m.captured(1)).trimmed();
            meaningful = meaningful || (!value.isEmpty() && !isZero(value));
            text += part.mid(from, m.capturedStart() - from) + value;
            from = m.capturedEnd();
        }
        text += part.mid(from);
        text = text.simplified();
        if (!text.isEmpty() && (p == 0 || meaningful))
            kept.append(text);
    }
    return elided(kept.join(QLatin1Char(' ')));
}
