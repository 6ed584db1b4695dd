#pragma once

#include <QMainWindow>

class HostMainWindowPrivate;

// The application's window: the element explorer docked beside the solver
// input of the edited circuit.
class HostMainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    explicit HostMainWindow(QWidget *parent = nullptr);
    ~HostMainWindow() override;

private:
    HostMainWindowPrivate *const d;
};
