/*
 * Lets the user mark each terminal of one library entry as output, input, ground or open, with its
 * source and load, in a table whose rows follow the bench's terminal order. Every edit goes
 * through readRow, which copies that row's widgets into the TestBench, and then refresh, which
 * redraws the probed variables, the analysis title and the problem or warnings line. The Change…
 * button edits the analysis through HostAnalysisDialog. Simulate is refused while currentProblem()
 * reports anything, and the caller reads the finished bench through bench().
 */
#include "testbenchdialog.h"

#include "testbench.h"

#include <hostanalysisdialog.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Table columns, in the order the header labels are set.
enum Column { NameColumn, RoleColumn, SourceColumn, ValuesColumn, LoadColumn };

// In the order of TestBench::Role and TestBenchSource::Kind.
const TestBench::Role roleOrder[] = {TestBench::Role::Output, TestBench::Role::Input, TestBench::Role::Ground,
                                 TestBench::Role::Open};

// Values a row's source starts from when its kind is switched, in the field order the --in help
// gives: a step takes FROM,TO,DELAY and a sine takes OFFSET,AMPLITUDE,FREQUENCY.
QString defaultValues(TestBenchSource::Kind kind)
{
    switch (kind) {
    case TestBenchSource::Dc: return QStringLiteral("1");
    case TestBenchSource::Ac: return QStringLiteral("1");
    case TestBenchSource::Step: return QStringLiteral("0,1,0");
    case TestBenchSource::Sine: return QStringLiteral("0,1,1k");
    }
    return {};
}

} // namespace

class TestBenchDialogPrivate
{
public:
    TestBenchDialogPrivate(IElementDescDict *dict, const QString &typeName) : bench(dict, typeName) {}

    TestBench bench;
    QTableWidget *table = nullptr;
    QLabel *probed = nullptr;
    QLabel *analysis = nullptr;
    QLabel *problem = nullptr;
    QList<QComboBox *> roles, kinds;
    QList<QLineEdit *> values, loads;
    QStringList sourceErrors; // per row: why its source cannot be read

    // A row's unreadable source counts only while that row is an input, so a bad value left under
    // another role does not block Simulate. The first such row wins; otherwise the bench's own
    // problem is reported.
    QString currentProblem() const
    {
        for (int row = 0; row < sourceErrors.size(); ++row) {
            if (!sourceErrors.at(row).isEmpty() && bench.terminals().at(row).role == TestBench::Role::Input)
                return QObject::tr("input %1: %2").arg(bench.terminals().at(row).name, sourceErrors.at(row));
        }
        return bench.problem();
    }

    // The row's widgets into the bench; the widgets that mean nothing for
    // its role are disabled.
    void readRow(int row)
    {
        // qBound keeps an index of -1 (no current item) inside roleOrder, where it reads as
        // Output.
        const TestBench::Role role = roleOrder[qBound(0, roles.at(row)->currentIndex(), 3)];
        bench.setRole(row, role);
        TestBenchSource source;
        QString error;
        const auto kind = TestBenchSource::Kind(kinds.at(row)->currentIndex());
        // The kind's name, a colon and the typed values form the --in syntax; a Step row holding
        // "0,1,0" becomes the step kind's name followed by ":0,1,0". On a parse failure the bench
        // keeps its last good source, and only the error is recorded for the row.
        if (TestBenchSource::parse(TestBenchSource::kindName(kind) + QLatin1Char(':') + values.at(row)->text(), &source,
                                   &error)) {
            bench.setSource(row, source);
            error.clear();
        }
        sourceErrors[row] = error;
        // Only an output keeps a load. The line edit keeps its text, so switching back to Output
        // restores the load on the next read.
        bench.setLoad(row, role == TestBench::Role::Output ? loads.at(row)->text() : QString());
        kinds.at(row)->setEnabled(role == TestBench::Role::Input);
        values.at(row)->setEnabled(role == TestBench::Role::Input);
        loads.at(row)->setEnabled(role == TestBench::Role::Output);
        values.at(row)->setPlaceholderText(TestBenchSource::valueNames(kind));
    }

    void refresh()
    {
        // Lists the entry's output variables first, marking the AC ones when the analysis is not
        // AC, then one V(TERMINAL) per output terminal, as the bench project names them.
        QStringList names = bench.outputVariables();
        const bool ac = bench.analysis().kind == HostAnalysis::Ac;
        for (const QString &name : bench.acOutputVariables())
            names << (ac ? name : QObject::tr("%1 (AC runs only)").arg(name));
        for (const TestBench::Terminal &t : bench.terminals()) {
            if (t.role == TestBench::Role::Output)
                names << QStringLiteral("V(%1)").arg(t.name);
        }
        probed->setText(QObject::tr("Probed: %1").arg(names.isEmpty() ? QObject::tr("nothing") : names.join(QStringLiteral(", "))));
        analysis->setText(bench.analysis().title());
        const QString now = currentProblem();
        const QStringList warnings = bench.warnings();
        // A problem replaces the warnings and is styled differently from them. With no problem,
        // the label shows the warnings one per line, or nothing.
        problem->setStyleSheet(now.isEmpty() ? QStringLiteral("color: #806000") : QStringLiteral("color: #b00000"));
        problem->setText(now.isEmpty() ? warnings.join(QLatin1Char('\n')) : now);
    }
};

TestBenchDialog::TestBenchDialog(IElementDescDict *dict, const QString &typeName, QWidget *parent)
    : QDialog(parent)
    , d(new TestBenchDialogPrivate(dict, typeName))
{
    setWindowTitle(tr("Simulate %1 Alone").arg(typeName));
    // Applied before the table is filled, so the rows open with the suggested inputs.
    d->bench.suggestInputs();
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(tr("Mark each terminal of %1: inputs get a voltage source against ground, outputs are "
                                "probed (a load resistor to ground if you give one). The bench opens as a project of "
                                "its own, runs at once, and can be saved to keep.")
                                 .arg(typeName));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    const QList<TestBench::Terminal> terminals = d->bench.terminals();
    d->table = new QTableWidget(int(terminals.size()), 5);
    d->table->setObjectName(QStringLiteral("terminals"));
    d->table->setHorizontalHeaderLabels({tr("Terminal"), tr("Role"), tr("Source"), tr("Values"), tr("Load (Ω)")});
    d->table->verticalHeader()->hide();
    d->table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    d->table->horizontalHeader()->setSectionResizeMode(ValuesColumn, QHeaderView::Stretch);
    d->table->setSelectionMode(QAbstractItemView::NoSelection);
    // Sized before any row is read, since readRow writes sourceErrors by row.
    d->sourceErrors.fill(QString(), terminals.size());
    for (int row = 0; row < terminals.size(); ++row) {
        const TestBench::Terminal &t = terminals.at(row);
        auto *name = new QTableWidgetItem(t.name);
        // Enabled only, so the name can be neither edited nor selected.
        name->setFlags(Qt::ItemIsEnabled);
        d->table->setItem(row, NameColumn, name);

        auto *role = new QComboBox;
        role->setObjectName(QStringLiteral("role_") + t.name);
        role->addItems({tr("Output"), tr("Input"), tr("Ground"), tr("Open")});
        // The role's position in roleOrder is the combo index.
        role->setCurrentIndex(int(std::find(std::begin(roleOrder), std::end(roleOrder), t.role) - std::begin(roleOrder)));
        d->table->setCellWidget(row, RoleColumn, role);
        d->roles << role;

        auto *kind = new QComboBox;
        kind->setObjectName(QStringLiteral("source_") + t.name);
        kind->addItems({tr("DC"), tr("AC"), tr("Step"), tr("Sine")});
        // The kind's enum value serves directly as the combo index, which holds only while the
        // items stay in Kind's order.
        kind->setCurrentIndex(t.source.kind);
        d->table->setCellWidget(row, SourceColumn, kind);
        d->kinds << kind;

        auto *values = new QLineEdit(t.source.values.join(QLatin1Char(',')));
        values->setObjectName(QStringLiteral("values_") + t.name);
        d->table->setCellWidget(row, ValuesColumn, values);
        d->values << values;

        auto *load = new QLineEdit(t.load);
        load->setObjectName(QStringLiteral("load_") + t.name);
        load->setPlaceholderText(tr("none"));
        d->table->setCellWidget(row, LoadColumn, load);
        d->loads << load;

        // Connected only after the widgets hold their starting values, so those setters trigger
        // nothing; the labels that refresh uses do not exist yet during this loop.
        const auto changed = [this, row] {
            d->readRow(row);
            d->refresh();
        };
        connect(role, &QComboBox::currentIndexChanged, this, changed);
        connect(kind, &QComboBox::currentIndexChanged, this, [this, row, changed](int index) {
            // Values of another kind mean something else: start from its own.
            d->values.at(row)->setText(defaultValues(TestBenchSource::Kind(index)));
            changed();
        });
        connect(values, &QLineEdit::textChanged, this, changed);
        connect(load, &QLineEdit::textChanged, this, changed);
        // Reads each row once, so the bench and the enabled states match the widgets from the
        // start.
        d->readRow(row);
    }
    layout->addWidget(d->table);

    d->probed = new QLabel;
    d->probed->setObjectName(QStringLiteral("probed"));
    d->probed->setWordWrap(true);
    layout->addWidget(d->probed);

    auto *analysisRow = new QHBoxLayout;
    analysisRow->addWidget(new QLabel(tr("Analysis:")));
    d->analysis = new QLabel;
    d->analysis->setObjectName(QStringLiteral("analysis"));
    analysisRow->addWidget(d->analysis, 1);
    auto *change = new QPushButton(tr("Change…"));
    change->setObjectName(QStringLiteral("changeAnalysis"));
    analysisRow->addWidget(change);
    layout->addLayout(analysisRow);
    connect(change, &QPushButton::clicked, this, [this] {
        // Its DC sweep offers the inputs, by terminal name.
        QStringList inputs;
        for (const TestBench::Terminal &t : d->bench.terminals()) {
            if (t.role == TestBench::Role::Input)
                inputs << t.name;
        }
        HostAnalysisDialog dialog(inputs, this);
        dialog.setAnalysis(d->bench.analysis());
        // Cancelling leaves the analysis as it was.
        if (dialog.exec() != QDialog::Accepted)
            return;
        d->bench.setAnalysis(dialog.analysis());
        d->refresh();
    });

    d->problem = new QLabel;
    d->problem->setObjectName(QStringLiteral("problem"));
    d->problem->setWordWrap(true);
    layout->addWidget(d->problem);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Simulate"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TestBenchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TestBenchDialog::reject);
    // The first refresh, now that every label exists.
    d->refresh();
    // Height grows with the rows: three terminals give 640 by 302.
    resize(640, 200 + 34 * int(terminals.size()));
}

TestBenchDialog::~TestBenchDialog()
{
    // Deleting d destroys the bench with it, so a reference from bench() must not outlive the
    // dialog.
    delete d;
}

const TestBench &TestBenchDialog::bench() const
{
    return d->bench;
}

QString TestBenchDialog::problem() const
{
    return d->currentProblem();
}

void TestBenchDialog::accept()
{
    // Refreshed first so the problem label shows why Simulate is refused; the dialog stays open
    // until currentProblem() is empty.
    d->refresh();
    if (!problem().isEmpty())
        return;
    QDialog::accept();
}
