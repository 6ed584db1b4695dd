/*
 * Fills the results window from one HostSimulationResult. setResult stores the result, writes the
 * title, rebuilds the table and, for any analysis but an operating point, the chart, and then
 * lists the warnings and notes. The table and the chart read only from the stored copy in
 * HostResultsWindowPrivate, so setPlotsInside just runs setResult again on that copy to redraw.
 * The chart groups curves by unit onto at most two y axes. Outside AC it scales each axis to a
 * short SI prefix through axisScale, while AC curves are drawn in dB over a base-10 logarithmic
 * axis. CSV export hands the stored result to its own writeCsv.
 */
#include "hostresultswindow.h"

#include <hostspicevalue.h>

#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Values as ms, µA and the like on an axis: labels stay short.
struct AxisScale
{
    // Raw values are multiplied by factor before plotting, and prefix goes into the axis title
    // before the unit, so factor 1e3 pairs with "m".
    double factor;
    QString prefix;
};

// Picks the first step whose limit largest reaches, scanning from kilo downwards, and falls to
// pico below 1e-10. Example: largest 0.0035 misses 1e4 and 0.1 but reaches 1e-4, so values are
// multiplied by 1e3 and 0.0035 is drawn as 3.5 with prefix m. Anything from 0.1 up to just under
// 1e4 stays unscaled, and 1e4 or more is shown in k, the largest prefix offered.
AxisScale axisScale(double largest)
{
    static const struct { double limit; double factor; const char *prefix; } steps[] = {
        {1e4, 1e-3, "k"}, {0.1, 1, ""}, {1e-4, 1e3, "m"}, {1e-7, 1e6, "µ"}, {1e-10, 1e9, "n"}};
    // A zero largest value (all samples zero, or none) and infinities or NaN have no sensible
    // prefix, so the values are left as they are.
    if (largest == 0 || !std::isfinite(largest))
        return {1, QString()};
    for (const auto &step : steps) {
        if (largest >= step.limit)
            return {step.factor, QString::fromUtf8(step.prefix)};
    }
    return {1e12, QStringLiteral("p")};
}

// Gives the word put before the unit in a y axis title, so "V" becomes "voltage (mV)"; any unit
// not listed here falls back to "value".
QString quantity(const QString &unit)
{
    if (unit == QLatin1String("V"))
        return QObject::tr("voltage");
    if (unit == QLatin1String("A"))
        return QObject::tr("current");
    if (unit == QLatin1String("deg"))
        return QObject::tr("phase");
    return QObject::tr("value");
}

// Distinct colours for up to ten curves: the default theme repeats after five.
const QList<QColor> &curveColors()
{
    static const QList<QColor> colors = {QColor(0x1f77b4), QColor(0xd62728), QColor(0x2ca02c), QColor(0xff7f0e),
                                         QColor(0x9467bd), QColor(0x8c564b), QColor(0xe377c2), QColor(0x7f7f7f),
                                         QColor(0xbcbd22), QColor(0x17becf)};
    return colors;
}

} // namespace

// Holds the one result on show and the widgets made in the constructor; plotsInside is read only
// by fillChart.
class HostResultsWindowPrivate
{
public:
    HostSimulationResult result;
    QLabel *title = nullptr;
    QTabWidget *tabs = nullptr;
    QTableWidget *table = nullptr;
    QChartView *chartView = nullptr;
    QPlainTextEdit *warnings = nullptr;
    QString exportFolder;
    QPushButton *exportButton = nullptr;
    bool plotsInside = false;

    void fillTable();
    void fillChart();
};

void HostResultsWindowPrivate::fillTable()
{
    // A single complex vector adds a phase column for the whole table; rows of real vectors leave
    // that cell empty.
    const bool complex = std::any_of(result.vectors.cbegin(), result.vectors.cend(),
                                     [](const HostSimulationVector &v) { return v.isComplex(); });
    QStringList headers = {QObject::tr("Output variable"), QObject::tr("Value"), QObject::tr("Unit")};
    if (complex)
        headers << QObject::tr("Phase (deg)");
    table->clear();
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(result.vectors.size());
    for (int row = 0; row < result.vectors.size(); ++row) {
        const HostSimulationVector &v = result.vectors.at(row);
        // The value shown is the last sample, which for a sweep is the end point the title names.
        // An empty vector gives last = -1 and a blank value cell.
        const qsizetype last = v.size() - 1;
        auto *name = new QTableWidgetItem(v.name);
        auto *value = new QTableWidgetItem(last >= 0 ? HostSpiceValue::toDisplay(v.value(last), 6) : QString());
        // Keeps the unformatted number in the item beside the display text, which HostSpiceValue
        // shortens to six digits; 0.0 is stored when the vector has no samples.
        value->setData(Qt::UserRole, last >= 0 ? v.value(last) : 0.0);
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, 0, name);
        table->setItem(row, 1, value);
        table->setItem(row, 2, new QTableWidgetItem(v.unit));
        if (complex && v.isComplex())
            table->setItem(row, 3, new QTableWidgetItem(QString::number(v.phaseDegrees(last), 'f', 2)));
    }
    table->resizeColumnsToContents();
}

// Builds a new chart on every call and swaps it into the view. The x axis takes its prefix from
// the largest absolute scale value and each y axis from the largest absolute value of its own
// curves, so a 0 to 2 ms transient is labelled in ms and the two units may get different prefixes.
void HostResultsWindowPrivate::fillChart()
{
    auto *chart = new QChart;
    chart->setTitle(result.analysis.title());
    // A column on the right keeps every name whole; a row below cuts them once a circuit has a few nets.
    chart->legend()->setAlignment(Qt::AlignRight);
    // AC results get no prefixes: the x axis is logarithmic and y is in dB, so neither is scaled.
    const bool ac = result.analysis.kind == HostAnalysis::Ac;

    double largestX = 0;
    for (double x : std::as_const(result.scale.real))
        largestX = std::max(largestX, std::fabs(x));
    const AxisScale xScale = ac ? AxisScale{1, QString()} : axisScale(largestX);

    QAbstractAxis *xAxis = nullptr;
    if (ac) {
        auto *axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat(QStringLiteral("%g"));
        // Eight minor ticks sit between each pair of decade marks.
        axis->setMinorTickCount(8);
        xAxis = axis;
    } else {
        auto *axis = new QValueAxis;
        axis->setLabelFormat(QStringLiteral("%g"));
        xAxis = axis;
    }
    xAxis->setTitleText(QStringLiteral("%1 (%2%3)").arg(result.scale.name, xScale.prefix, result.scale.unit));
    chart->addAxis(xAxis, Qt::AlignBottom);

    // The curves by unit, each unit on one y axis: the first on the left,
    // the second on the right; a third unit would need a plot of its own.
    QStringList units;
    QHash<QString, QList<const HostSimulationVector *>> byUnit;
    for (const HostSimulationVector &v : std::as_const(result.vectors)) {
        // Each point pairs value i with scale value i, so vectors with no samples or a sample
        // count other than the scale's are skipped. Vectors inside sub-circuits are skipped too
        // unless setPlotsInside turned them on.
        if (v.size() == 0 || v.size() != result.scale.size() || (!plotsInside && HostResultsWindow::isInside(v.name)))
            continue;
        if (!byUnit.contains(v.unit)) {
            // Once two units are taken, vectors of any further unit stay off the plot; the table
            // still lists them.
            if (units.size() == 2)
                continue;
            units << v.unit;
        }
        byUnit[v.unit].append(&v);
    }
    int curve = 0;
    for (const QString &unit : std::as_const(units)) {
        const QList<const HostSimulationVector *> &curves = byUnit[unit];
        double largest = 0;
        for (const HostSimulationVector *v : curves) {
            for (qsizetype i = 0; i < v->size(); ++i)
                largest = std::max(largest, std::fabs(v->value(i)));
        }
        const AxisScale yScale = ac ? AxisScale{1, QString()} : axisScale(largest);
        const QString shownUnit = unit.isEmpty() ? QObject::tr("no unit") : yScale.prefix + unit;
        auto *yAxis = new QValueAxis;
        yAxis->setLabelFormat(QStringLiteral("%g"));
        // AC titles give dB relative to one of the unit, for instance "magnitude (dB re 1 V)";
        // other titles name the quantity and the prefixed unit, for instance "voltage (mV)".
        yAxis->setTitleText(ac ? QObject::tr("magnitude (dB re 1 %1)").arg(unit.isEmpty() ? QObject::tr("unit") : unit)
                               : QStringLiteral("%1 (%2)").arg(quantity(unit), shownUnit));
        // The first unit found goes on the left axis, the second on the right.
        chart->addAxis(yAxis, units.indexOf(unit) == 0 ? Qt::AlignLeft : Qt::AlignRight);

        double low = HUGE_VAL, high = -HUGE_VAL;
        for (const HostSimulationVector *v : curves) {
            auto *series = new QLineSeries;
            series->setName(unit.isEmpty() ? v->name : QStringLiteral("%1 (%2)").arg(v->name, unit));
            // curve counts on across both units, so curves on the right axis continue the colour
            // list instead of starting it again; past ten curves the colours repeat.
            series->setColor(curveColors().at(curve++ % curveColors().size()));
            QList<QPointF> points;
            points.reserve(v->size());
            for (qsizetype i = 0; i < v->size(); ++i) {
                const double x = result.scale.value(i) * xScale.factor;
                // A logarithmic axis cannot place zero or negative frequencies, so those points
                // are dropped.
                if (ac && x <= 0)
                    continue;
                // Converts AC magnitude to dB as 20·log10: 0.1 gives -20 dB and 1 gives 0 dB.
                // Values at or below 1e-30 are raised to 1e-30 (-600 dB), so zero never reaches
                // log10. Outside AC the value is only multiplied by the axis factor.
                const double y = ac ? 20 * std::log10(std::max(v->value(i), 1e-30)) : v->value(i) * yScale.factor;
                points.append(QPointF(x, y));
                low = std::min(low, y);
                high = std::max(high, y);
            }
            series->replace(points);
            chart->addSeries(series);
            series->attachAxis(xAxis);
            series->attachAxis(yAxis);
        }
        // A flat curve leaves high equal to low, so both are pushed 0.5 apart to give the axis a
        // span. Example: every point at 2 gives 1.5 to 2.5, and the 5 % margin of 0.05 makes that
        // 1.45 to 2.55 before applyNiceNumbers rounds it.
        if (!(high > low)) {
            low -= 0.5;
            high += 0.5;
        }
        const double margin = (high - low) * 0.05;
        yAxis->setRange(low - margin, high + margin);
        yAxis->applyNiceNumbers();
    }
    if (!result.scale.real.isEmpty()) {
        // The x range runs from the first to the last scale value, swapped when a sweep runs
        // downwards, so a DC sweep from 5 to 0 still spans 0 to 5.
        double first = result.scale.value(0) * xScale.factor;
        double last = result.scale.value(result.scale.size() - 1) * xScale.factor;
        if (first > last)
            std::swap(first, last);
        // The logarithmic axis needs a lower bound above zero.
        if (ac)
            first = std::max(first, 1e-30);
        // With a single point or a constant scale, last equals first, and no range is set.
        if (last > first)
            xAxis->setRange(first, last);
    }
    // QChartView::setChart gives up the previous chart without deleting it, so the old chart is
    // deleted here, only once the view holds the new one.
    QChart *old = chartView->chart();
    chartView->setChart(chart);
    delete old;
}

HostResultsWindow::HostResultsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , d(new HostResultsWindowPrivate)
{
    setWindowTitle(tr("Simulation Results"));
    resize(820, 560);
    auto *layout = new QVBoxLayout(this);
    d->title = new QLabel;
    d->title->setObjectName(QStringLiteral("resultsTitle"));
    layout->addWidget(d->title);

    d->tabs = new QTabWidget;
    d->chartView = new QChartView;
    d->chartView->setObjectName(QStringLiteral("resultsPlot"));
    d->chartView->setRenderHint(QPainter::Antialiasing);
    d->tabs->addTab(d->chartView, tr("Plot"));
    d->table = new QTableWidget;
    d->table->setObjectName(QStringLiteral("resultsTable"));
    d->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->table->verticalHeader()->hide();
    d->tabs->addTab(d->table, tr("Output Variables"));
    d->warnings = new QPlainTextEdit;
    d->warnings->setReadOnly(true);
    d->tabs->addTab(d->warnings, tr("Warnings"));
    layout->addWidget(d->tabs);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    d->exportButton = new QPushButton(tr("Export CSV…"));
    d->exportButton->setObjectName(QStringLiteral("exportCsv"));
    buttons->addWidget(d->exportButton);
    auto *close = new QPushButton(tr("Close"));
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(d->exportButton, &QPushButton::clicked, this, [this] {
        // The dialog opens in the export folder; an empty folder string leaves the choice to
        // QFileDialog, which then uses the working folder.
        QFileDialog dialog(this, tr("Export Results"), d->exportFolder, tr("CSV files (*.csv);;All files (*)"));
        dialog.setObjectName(QStringLiteral("exportCsvDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("csv"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        // QFileDialog adds its default suffix only to a name with no suffix at all, so "run.1"
        // would come back unchanged; csvFileName adds ".csv" in that case too.
        const QString fileName = csvFileName(dialog.selectedFiles().constFirst());
        QString error;
        if (!exportCsv(fileName, &error))
            QMessageBox::warning(this, tr("Export Failed"), tr("The results could not be written to %1:\n%2").arg(fileName, error));
    });
}

HostResultsWindow::~HostResultsWindow()
{
    delete d;
}

void HostResultsWindow::setResult(const HostSimulationResult &result)
{
    // Stored first, because fillTable, fillChart and setPlotsInside all read d->result.
    d->result = result;
    QString title = result.analysis.title();
    // The table holds each vector's last value, so the title names the scale value it belongs to.
    // A result with no scale name or no scale samples gets no such suffix.
    const qsizetype last = result.scale.size() - 1;
    if (!result.scale.name.isEmpty() && last >= 0)
        title += tr("; the table gives the values at %1 = %2%3")
                     .arg(result.scale.name, HostSpiceValue::toDisplay(result.scale.value(last)), result.scale.unit);
    d->title->setText(title);
    d->fillTable();
    // Any analysis but an operating point counts as swept. An operating point has nothing to plot,
    // so its Plot tab is hidden and the table is shown instead.
    const bool swept = result.analysis.kind != HostAnalysis::OperatingPoint;
    d->tabs->setTabVisible(d->tabs->indexOf(d->chartView), swept);
    if (swept)
        d->fillChart();
    d->tabs->setCurrentWidget(swept ? static_cast<QWidget *>(d->chartView) : d->table);
    // The deck's notes too: an output variable left out is missing from the table.
    QStringList lines = result.warnings;
    for (const QString &note : result.notes)
        lines << tr("Left out of the results: %1").arg(note);
    d->warnings->setPlainText(lines.join(QLatin1Char('\n')));
    // The Warnings tab appears only when there is at least one warning or note.
    d->tabs->setTabVisible(d->tabs->indexOf(d->warnings), !lines.isEmpty());
}

HostSimulationResult HostResultsWindow::result() const
{
    return d->result;
}

void HostResultsWindow::setExportFolder(const QString &folder)
{
    d->exportFolder = folder;
}

QString HostResultsWindow::exportFolder() const
{
    return d->exportFolder;
}

// The comparison ignores case, so "run.CSV" stays as typed; an empty name comes back empty.
QString HostResultsWindow::csvFileName(const QString &typed)
{
    if (typed.isEmpty() || typed.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return typed;
    return typed + QStringLiteral(".csv");
}

bool HostResultsWindow::exportCsv(const QString &fileName, QString *error) const
{
    return d->result.writeCsv(fileName, error);
}

void HostResultsWindow::setPlotsInside(bool on)
{
    d->plotsInside = on;
    // Redraws at once by running setResult again on the stored result with the new setting.
    setResult(d->result);
}

bool HostResultsWindow::isInside(const QString &vectorName)
{
    // Needs a "V(" or "I(" wrapper, a closing parenthesis and a dot: "V(X1.mid)" counts as inside,
    // while "V(out)" and "X1.mid" do not.
    return vectorName.size() > 3 && (vectorName.startsWith(QLatin1String("V(")) || vectorName.startsWith(QLatin1String("I(")))
        && vectorName.endsWith(QLatin1Char(')')) && vectorName.contains(QLatin1Char('.'));
}

QChartView *HostResultsWindow::chartView() const
{
    return d->chartView;
}
