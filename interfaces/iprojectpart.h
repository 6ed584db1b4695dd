#pragma once

#include "icontainer.h"

class IProjectPart : virtual public IContainer
{
public:
    virtual bool newProject() = 0;
    // Sets the current project aside and opens fileName in its place: the
    // solver's circuit() then holds the opened circuit.
    virtual bool loadProject(const QString &fileName) = 0;
    virtual bool saveProject(const QString &fileName) = 0;
    // Closes the opened project and brings back the one set aside.
    virtual bool closeProject() = 0;
};

Q_DECLARE_INTERFACE(IProjectPart, "com.tarnwick.IProjectPart/1.0")
