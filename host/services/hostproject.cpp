/*
 * Keeps the file name and modified flag of the project that owns one circuit, and moves that
 * circuit between projects. loadProject pushes the current name and flag onto a stack and asks the
 * circuit to set its contents aside before the reader applies the new file. closeProject pops the
 * stack and asks the circuit to bring the earlier contents back, so each successful load pairs
 * with one close. newProject and openProject replace the contents without pushing anything. The
 * circuit's element and node-name notifications only mark the project modified.
 */
#include "hostproject.h"

#include "hostcircuit.h"
#include "hostprojectfile.h"
#include "hostprojectreader.h"

#include <QFileInfo>

namespace {

// The file name and modified flag of a project set aside by loadProject, restored by closeProject.
struct SetAside
{
    QString fileName;
    bool modified = false;
};

} // namespace

class HostProjectPrivate
{
public:
    HostCircuit *circuit = nullptr;
    IQObjectLoadSave *loadSave = nullptr;
    QString fileName;
    bool modified = false;
    // One entry per loadProject not yet closed; pushes and pops must stay in step with the
    // circuit's setAside and bringBack calls, or a close would restore the wrong name.
    QList<SetAside> setAside;
    std::function<bool()> loadGuard;
    QStringList loadReport;
};

HostProject::HostProject(HostCircuit *circuit, IQObjectLoadSave *loadSave, QObject *parent)
    : QObject(parent)
    , d(new HostProjectPrivate)
{
    d->circuit = circuit;
    d->loadSave = loadSave;
}

HostProject::~HostProject()
{
    delete d;
}

bool HostProject::newProject()
{
    d->circuit->clear();
    d->fileName.clear();
    d->modified = false;
    emit projectChanged();
    return true;
}

bool HostProject::loadProject(const QString &fileName)
{
    // Read before setting anything aside: a bad file leaves the project as it was.
    const HostProjectReader project(fileName);
    if (!project.isValid())
        return false;
    // The guard is asked only after the file reads well, so a refusal and a bad file both leave
    // the current project in place; with no guard set the load goes ahead.
    if (d->loadGuard && !d->loadGuard())
        return false;
    // Pushed together with the circuit's setAside, so a later closeProject finds one entry for
    // each set-aside project.
    d->setAside.append({d->fileName, d->modified});
    d->circuit->setAside();
    d->loadReport = project.apply(d->circuit, d->loadSave);
    // Stored absolute so that saveProject can compare the absolute form of a caller's name against
    // it.
    d->fileName = QFileInfo(fileName).absoluteFilePath();
    d->modified = false;
    emit projectChanged();
    return true;
}

QStringList HostProject::loadReport() const
{
    return d->loadReport;
}

bool HostProject::saveProject(const QString &fileName)
{
    if (!HostProjectFile::write(d->circuit, d->loadSave, fileName))
        return false;
    // Saving a copy elsewhere (the sub-circuit writer does) leaves the
    // project's own file and state alone.
    if (QFileInfo(fileName).absoluteFilePath() == d->fileName)
        d->modified = false;
    return true;
}

bool HostProject::closeProject()
{
    // Nothing opened over the user's project: closing must not discard it
    // (a caller may close after a load that failed).
    if (d->setAside.isEmpty())
        return false;
    const SetAside previous = d->setAside.takeLast();
    d->circuit->bringBack();
    d->fileName = previous.fileName;
    d->modified = previous.modified;
    emit projectChanged();
    return true;
}

QString HostProject::ownerName() const
{
    // A project never saved shows as Untitled; otherwise the name without its directory and last
    // suffix, so /a/amp.v1.sch gives amp.v1.
    return d->fileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(d->fileName).completeBaseName();
}

QString HostProject::fileName() const
{
    return d->fileName;
}

ICircuit *HostProject::ownedCircuit() const
{
    return d->circuit;
}

bool HostProject::isModified() const
{
    return d->modified;
}

void HostProject::setModified(bool modified)
{
    d->modified = modified;
}

void HostProject::elementAdded(ICircuitElement *)
{
    d->modified = true;
}

void HostProject::nodeNamesChanged()
{
    d->modified = true;
}

void HostProject::elementAboutToBeRemoved(ICircuitElement *element)
{
    d->modified = true;
    emit elementLeaving(element);
}

int HostProject::openedProjectDepth() const
{
    return d->setAside.size();
}

bool HostProject::openProject(const QString &fileName)
{
    const HostProjectReader project(fileName);
    if (!project.isValid())
        return false;
    // Clears rather than sets aside: what was in the circuit is gone, and the stack of set-aside
    // projects is left as it is.
    d->circuit->clear();
    d->loadReport = project.apply(d->circuit, d->loadSave);
    d->fileName = QFileInfo(fileName).absoluteFilePath();
    d->modified = false;
    emit projectChanged();
    return true;
}

bool HostProject::saveProjectAs(const QString &fileName)
{
    if (!HostProjectFile::write(d->circuit, d->loadSave, fileName))
        return false;
    d->fileName = QFileInfo(fileName).absoluteFilePath();
    d->modified = false;
    return true;
}

void HostProject::setLoadGuard(std::function<bool()> guard)
{
    d->loadGuard = std::move(guard);
}
