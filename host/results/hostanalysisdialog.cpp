/*
 * Lets the user choose an analysis and its settings, and checks them before the dialog closes. The
 * kind combo box drives a stacked widget whose pages are added in HostAnalysis::Kind order, so one
 * index selects both the kind and its page. setAnalysis fills the fields of the given kind, and
 * analysis() builds a HostAnalysis from the current page's fields. accept closes the dialog only
 * when that analysis's check() answers an empty string; otherwise it shows the answer.
 */
#include "hostanalysisdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

class HostAnalysisDialogPrivate
{
public:
    QComboBox *kind = nullptr;
    QStackedWidget *pages = nullptr;
    QComboBox *source = nullptr;
    QLineEdit *dcStart = nullptr, *dcStop = nullptr, *dcStep = nullptr;
    QLineEdit *tranStep = nullptr, *tranStop = nullptr;
    QComboBox *variation = nullptr;
    QLineEdit *points = nullptr, *acStart = nullptr, *acStop = nullptr;
    QLabel *problem = nullptr;

    // Adds a labeled line edit with a default value and an object name. The edit becomes a child
    // of the form's widget through the row.
    static QLineEdit *field(QFormLayout *form, const QString &label, const QString &value, const QString &objectName)
    {
        auto *edit = new QLineEdit(value);
        edit->setObjectName(objectName);
        form->addRow(label, edit);
        return edit;
    }
};

HostAnalysisDialog::HostAnalysisDialog(const QStringList &sources, QWidget *parent)
    : QDialog(parent)
    , d(new HostAnalysisDialogPrivate)
{
    setWindowTitle(tr("Simulate"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    d->kind = new QComboBox;
    d->kind->setObjectName(QStringLiteral("analysisKind"));
    // In the order of HostAnalysis::Kind.
    d->kind->addItems({tr("Operating point"), tr("DC sweep"), tr("Transient"), tr("AC")});
    top->addRow(tr("Analysis:"), d->kind);
    layout->addLayout(top);

    d->pages = new QStackedWidget;
    // Operating point has no settings, so its page is only a description.
    d->pages->addWidget(new QLabel(tr("Node voltages and currents with every source at its DC value.")));

    auto *dc = new QWidget;
    auto *dcForm = new QFormLayout(dc);
    d->source = new QComboBox;
    d->source->setObjectName(QStringLiteral("dcSource"));
    // The source list is fixed at construction; setAnalysis picks a source from it by text.
    d->source->addItems(sources);
    dcForm->addRow(tr("Source:"), d->source);
    d->dcStart = d->field(dcForm, tr("Start:"), QStringLiteral("0"), QStringLiteral("dcStart"));
    d->dcStop = d->field(dcForm, tr("Stop:"), QStringLiteral("5"), QStringLiteral("dcStop"));
    d->dcStep = d->field(dcForm, tr("Step:"), QStringLiteral("0.1"), QStringLiteral("dcStep"));
    d->pages->addWidget(dc);

    auto *tran = new QWidget;
    auto *tranForm = new QFormLayout(tran);
    d->tranStep = d->field(tranForm, tr("Step (s):"), QStringLiteral("1u"), QStringLiteral("tranStep"));
    d->tranStop = d->field(tranForm, tr("Stop time (s):"), QStringLiteral("1m"), QStringLiteral("tranStop"));
    d->pages->addWidget(tran);

    auto *ac = new QWidget;
    auto *acForm = new QFormLayout(ac);
    d->variation = new QComboBox;
    d->variation->setObjectName(QStringLiteral("acVariation"));
    // The item data is the keyword kept in HostAnalysis::variation, so the shown text can be
    // translated freely.
    d->variation->addItem(tr("Points per decade"), QStringLiteral("dec"));
    d->variation->addItem(tr("Points per octave"), QStringLiteral("oct"));
    d->variation->addItem(tr("Points in all (linear)"), QStringLiteral("lin"));
    acForm->addRow(tr("Sweep:"), d->variation);
    d->points = d->field(acForm, tr("Points:"), QStringLiteral("20"), QStringLiteral("acPoints"));
    d->acStart = d->field(acForm, tr("Start frequency (Hz):"), QStringLiteral("10"), QStringLiteral("acStart"));
    d->acStop = d->field(acForm, tr("Stop frequency (Hz):"), QStringLiteral("1meg"), QStringLiteral("acStop"));
    d->pages->addWidget(ac);
    layout->addWidget(d->pages);

    d->problem = new QLabel;
    d->problem->setObjectName(QStringLiteral("problem"));
    d->problem->setStyleSheet(QStringLiteral("color: #b00000"));
    d->problem->setWordWrap(true);
    layout->addWidget(d->problem);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Run"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &HostAnalysisDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &HostAnalysisDialog::reject);
    // Switching kind shows the matching page and clears the last problem, which concerned another
    // kind's fields.
    connect(d->kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        d->pages->setCurrentIndex(index);
        d->problem->clear();
    });
    // Transient is shown first. The combo box starts at index 0, so this fires the connection
    // above and turns the stack to the transient page; made before the connection, the page would
    // stay on operating point.
    d->kind->setCurrentIndex(HostAnalysis::Transient);
}

HostAnalysisDialog::~HostAnalysisDialog()
{
    delete d;
}

void HostAnalysisDialog::setAnalysis(const HostAnalysis &analysis)
{
    // Setting the kind first switches the page through the signal. Fields of the other kinds keep
    // their values.
    d->kind->setCurrentIndex(analysis.kind);
    switch (analysis.kind) {
    case HostAnalysis::OperatingPoint:
        break;
    case HostAnalysis::DcSweep:
        // On this non-editable combo box, setCurrentText selects only an existing item; a source
        // not in the list leaves the selection as it was.
        d->source->setCurrentText(analysis.source);
        d->dcStart->setText(analysis.start);
        d->dcStop->setText(analysis.stop);
        d->dcStep->setText(analysis.step);
        break;
    case HostAnalysis::Transient:
        d->tranStep->setText(analysis.step);
        d->tranStop->setText(analysis.stop);
        break;
    case HostAnalysis::Ac:
        // findData answers -1 for an unknown variation, and qMax then falls back to index 0,
        // points per decade.
        d->variation->setCurrentIndex(qMax(0, d->variation->findData(analysis.variation)));
        d->points->setText(analysis.points);
        d->acStart->setText(analysis.start);
        d->acStop->setText(analysis.stop);
        break;
    }
}

HostAnalysis HostAnalysisDialog::analysis() const
{
    // Any index other than the three listed kinds, including Operating point, gives an operating
    // point.
    switch (d->kind->currentIndex()) {
    case HostAnalysis::DcSweep:
        return HostAnalysis::dcSweep(d->source->currentText(), d->dcStart->text(), d->dcStop->text(), d->dcStep->text());
    case HostAnalysis::Transient:
        return HostAnalysis::transient(d->tranStep->text(), d->tranStop->text());
    case HostAnalysis::Ac:
        return HostAnalysis::ac(d->variation->currentData().toString(), d->points->text(), d->acStart->text(),
                                d->acStop->text());
    default:
        return HostAnalysis::operatingPoint();
    }
}

void HostAnalysisDialog::accept()
{
    // The problem label is set even when check() answers empty, which clears an earlier message;
    // otherwise the dialog stays open and shows the text.
    const QString wrong = analysis().check();
    d->problem->setText(wrong);
    if (wrong.isEmpty())
        QDialog::accept();
}
