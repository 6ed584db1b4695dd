#pragma once

#include <QDialog>

class IElementDescDict;
class TestBench;
class TestBenchDialogPrivate;

// "Simulate Alone…": one row per terminal of a library entry, marked as an
// input (with its source: DC, AC, step or sine and their values), ground,
// an output (with an optional load) or open; the entry's output variables
// and the outputs' voltages are probed; the analysis suits the entry until
// changed. Simulate is refused, with the reason shown, while the bench
// cannot be built.
class TestBenchDialog final : public QDialog
{
    Q_OBJECT

public:
    TestBenchDialog(IElementDescDict *dict, const QString &typeName, QWidget *parent = nullptr);
    ~TestBenchDialog() override;

    // The bench as the rows say; its error() tells why an entry cannot be
    // benched at all.
    const TestBench &bench() const;
    // Why Simulate is refused now; empty when it is not.
    QString problem() const;

    void accept() override;

private:
    TestBenchDialogPrivate *const d;
};
