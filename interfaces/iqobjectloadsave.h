#pragma once

#include "icontainer.h"

#include <QDomDocument>
#include <QDomElement>

class IQObjectLoadSave : virtual public IContainer
{
public:
    virtual bool saveObject(QObject *object, QDomDocument doc, QDomElement element) = 0;
    // Restores, on an object of the same kind, what saveObject wrote.
    virtual bool loadObject(QObject *object, QDomDocument doc, QDomElement element) = 0;
};

Q_DECLARE_INTERFACE(IQObjectLoadSave, "com.tarnwick.IQObjectLoadSave/1.0")
