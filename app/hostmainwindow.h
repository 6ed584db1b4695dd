#pragma once

#include <QMainWindow>

class HostCircuit;
class HostMainWindowPrivate;

// The application's window: the circuit editor's canvas in the centre, the
// element explorer and the property editor of the selected element or node
// docked beside it, the solver input of the edited circuit below.
class HostMainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit HostMainWindow(QWidget *parent = nullptr);
    ~HostMainWindow() override;

private:
    void addSimulateMenu(HostCircuit *circuit);
    // Commands of plugins whose component answers to "controller" (the
    // sub-circuit component does), reached by their slot names.
    void addSubCircuitMenu();

    HostMainWindowPrivate *const d;
};
