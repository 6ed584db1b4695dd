#pragma once

#include "subckthost_export.h"

#include <icircuitowner.h>
#include <iprojectpart.h>

#include <functional>

class HostCircuit;
class IQObjectLoadSave;
class HostProjectPrivate;

// The project the host edits: owns the circuit's contents in the sense of
// files. loadProject sets the current project aside and opens the file in
// the same circuit object; closeProject brings the set-aside project back, so
// opening a library entry never loses the user's circuit.
class SUBCKTHOST_EXPORT HostProject final : public QObject, public virtual IProjectPart, public ICircuitOwner
{
    Q_OBJECT
    Q_INTERFACES(IProjectPart)

public:
    HostProject(HostCircuit *circuit, IQObjectLoadSave *loadSave, QObject *parent = nullptr);
    ~HostProject() override;

    QObject *containerObject() override { return this; }

    // IProjectPart
    bool newProject() override;
    bool loadProject(const QString &fileName) override;
    bool saveProject(const QString &fileName) override;
    bool closeProject() override;

    // ICircuitOwner
    QString ownerName() const override;
    QString fileName() const override;
    ICircuit *ownedCircuit() const override;
    bool isModified() const override;
    void setModified(bool modified) override;
    void elementAdded(ICircuitElement *element) override;
    void nodeNamesChanged() override;
    void elementAboutToBeRemoved(ICircuitElement *element) override;

    // Projects set aside by loadProject and not yet closed. closeProject
    // with none set aside does nothing and answers false.
    int openedProjectDepth() const;
    // Opens the file in place of the current project, setting nothing aside
    // (the user's File > Open). A file that cannot be read changes nothing.
    bool openProject(const QString &fileName);
    // Saves under that name, which becomes the project's file.
    bool saveProjectAs(const QString &fileName);
    // Asked before loadProject sets the current project aside; answering
    // false refuses the load (the user kept their unsaved work in view).
    void setLoadGuard(std::function<bool()> guard);
    // What the project last loaded or opened names that its elements' types no longer
    // have (HostProjectFile::apply), one line per element.
    QStringList loadReport() const;

signals:
    // Sent while the element is still in the circuit.
    void elementLeaving(ICircuitElement *element);
    void projectChanged();

private:
    HostProjectPrivate *const d;
};
