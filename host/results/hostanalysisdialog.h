#pragma once

#include "subckthost_export.h"

#include <hostanalysis.h>

#include <QDialog>

class HostAnalysisDialogPrivate;

// Picks the analysis to run: operating point, DC sweep of one of the
// circuit's sources, transient or AC, with their numbers. OK is refused,
// with the reason shown, while the numbers are not sound.
class SUBCKTHOST_EXPORT HostAnalysisDialog final : public QDialog
{
    Q_OBJECT

public:
    // sources: captions of the circuit's sources, offered to the DC sweep.
    explicit HostAnalysisDialog(const QStringList &sources, QWidget *parent = nullptr);
    ~HostAnalysisDialog() override;

    void setAnalysis(const HostAnalysis &analysis);
    HostAnalysis analysis() const;

    void accept() override;

private:
    HostAnalysisDialogPrivate *const d;
};
