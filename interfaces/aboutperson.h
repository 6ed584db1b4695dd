/*
 * A plain value record for one credited person, with equality that requires all four strings to
 * match.
 */
#pragma once

#include <QList>
#include <QString>

struct AboutPerson
{
    QString name;
    QString emailAddress;
    QString webAddress;
    QString task;

    bool operator==(const AboutPerson &other) const
    {
        return name == other.name && emailAddress == other.emailAddress
            && webAddress == other.webAddress && task == other.task;
    }
    bool operator!=(const AboutPerson &other) const { return !(*this == other); }
};
