#pragma once

#include <QObject>

class QWidget;
class HostProject;
class HostSimulationController;
class IElementDescDict;
class TestBenchLauncherPrivate;

// The window's "Simulate Alone…": the test bench dialog for a library
// entry, then the bench opened as a project over the user's (set aside, as
// an entry's internal circuit is, and back on Close) and run at once by the
// window's simulation, which shows the results. The bench has no file yet:
// Save asks where to keep it.
class TestBenchLauncher final : public QObject
{
    Q_OBJECT

public:
    TestBenchLauncher(IElementDescDict *dict, HostProject *project, HostSimulationController *simulation,
                      QWidget *window, QObject *parent = nullptr);
    ~TestBenchLauncher() override;

    // False when the entry cannot be benched (said in a message box), the
    // dialog was cancelled, or the user kept the project in view.
    bool simulateAlone(const QString &typeName);

private:
    TestBenchLauncherPrivate *const d;
};
