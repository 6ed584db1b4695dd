#pragma once

#include <QObject>

class CSubCircuit;
class CSubCircuitInnerNamesPrivate;
class INameService;

// The names sub-circuit elements registered for nets of their own inside.
// Such a net must never share its name with a net outside: when the host
// claims one of these names for a net of its own (a project restores its
// names after its elements took theirs, a node is renamed or typed), the
// holder gives it up and its net takes a new one.
class CSubCircuitInnerNames final : public QObject
{
    Q_OBJECT

public:
    static CSubCircuitInnerNames *instance();
    ~CSubCircuitInnerNames() override;

    // holder registered name with names for a net inside it.
    void hold(const QString &name, CSubCircuit *holder, INameService *names);
    void release(const QString &name, CSubCircuit *holder);

private slots:
    // The host's name service asks for name for a net of its own.
    void onNameClaimed(const QString &name);

private:
    CSubCircuitInnerNames();

    CSubCircuitInnerNamesPrivate *const d;
};
