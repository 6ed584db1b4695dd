/*
 * A pure interface returning descriptive data about a product: names, logo, version, links,
 * credited people and legal text. It is registered under an interface id so a QObject that
 * implements it can be cast to it.
 */
#pragma once

#include "icontainer.h"
#include "aboutperson.h"

#include <QImage>

class IAboutData : virtual public IContainer
{
public:
    virtual QString productName() const = 0;
    virtual QString organization() const = 0;
    virtual QImage logo() const = 0;
    virtual QString version() const = 0;
    virtual QString shortDescription() const = 0;
    virtual QString homepage() const = 0;
    virtual QString contactUrl() const = 0;
    virtual QList<AboutPerson> teamMembers() const = 0;
    virtual QList<AboutPerson> contributors() const = 0;
    virtual QString license() const = 0;
    virtual QString legalNotice() const = 0;
};

Q_DECLARE_INTERFACE(IAboutData, "com.tarnwick.IAboutData/1.0")
