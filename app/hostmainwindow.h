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

    HostMainWindowPrivate *const d;
};
