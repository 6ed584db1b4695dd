// The component's IAboutData: fixed texts that the host shows about it.
#include "csubcircuitcomponent.h"

QString CSubCircuitComponent::productName() const
{
    return QStringLiteral("Element Explorer");
}

QString CSubCircuitComponent::organization() const
{
    return QStringLiteral("Tarnwick Labs");
}

QImage CSubCircuitComponent::logo() const
{
    // No logo: an empty QImage, whose isNull() is true.
    return QImage();
}

QString CSubCircuitComponent::version() const
{
    return QStringLiteral("2.0");
}

QString CSubCircuitComponent::shortDescription() const
{
    return QStringLiteral("Helps in creating, saving and instantiating sub-circuits");
}

QString CSubCircuitComponent::homepage() const
{
    return QStringLiteral("https://tarnwick.example.org/subckt");
}

QString CSubCircuitComponent::contactUrl() const
{
    // The same text as homepage(), so the two always agree.
    return homepage();
}

QList<AboutPerson> CSubCircuitComponent::teamMembers() const
{
    // Filled on the first call with three entries and kept for the rest of the run; later calls
    // find it non-empty and return it by value without adding again.
    static QList<AboutPerson> members;
    if (members.isEmpty()) {
        members.append({QStringLiteral("Ada Brennan"), QStringLiteral("ada.brennan@tarnwick.example.org"),
                        QStringLiteral("https://tarnwick.example.org/people/ada"),
                        QStringLiteral("Component and library")});
        members.append({QStringLiteral("Tomas Vrba"), QStringLiteral("tomas.vrba@tarnwick.example.org"),
                        QStringLiteral("https://tarnwick.example.org/people/tomas"),
                        QStringLiteral("Sub-circuit elements")});
        members.append({QStringLiteral("Ines Okafor"), QStringLiteral("ines.okafor@tarnwick.example.org"),
                        QStringLiteral("https://tarnwick.example.org/people/ines"),
                        QStringLiteral("Symbol editor and save wizard")});
    }
    return members;
}

QList<AboutPerson> CSubCircuitComponent::contributors() const
{
    // Always an empty list: the component names no contributors.
    static const QList<AboutPerson> people;
    return people;
}

QString CSubCircuitComponent::license() const
{
    return QStringLiteral("GPL-3.0-or-later");
}

QString CSubCircuitComponent::legalNotice() const
{
    // An empty string: there is no legal notice text.
    return QString();
}
