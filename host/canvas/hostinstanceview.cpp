#include "hostinstanceview.h"

#include "hostcircuit.h"
#include "hostcircuitscene.h"
#include "hostdeckwriter.h"
#include "hostelementitem.h"
#include "hostentryfile.h"
#include "hostnameservice.h"
#include "hostnodeitem.h"
#include "hostobjectloadsave.h"
#include "hostprojectfile.h"
#include "hostresultswindow.h"
#include "hostterminalitem.h"
#include "hostwireitem.h"
#include "hostsimulation.h"
#include "hostsimulationresult.h"
#include "hostanalysis.h"
#include "hostxmlutils.h"

#include <domaccess.h>
#include <icircuitelement.h>
#include <icircuitelementnode.h>
#include <icircuitnode.h>
#include <ieditableproperties.h>
#include <ielementdesc.h>
#include <isubcircuitelementdesc.h>

#include <QEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString separator = QStringLiteral(" \u25b8 ");

ICircuit *insideOf(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    return object ? static_cast<ICircuit *>(object->qt_metacast("com.tarnwick.ICircuit/1.0")) : nullptr;
}

IEditableProperties *propertiesOf(ICircuitElement *element)
{
    QObject *object = element ? element->containerObject() : nullptr;
    return object ? static_cast<IEditableProperties *>(object->qt_metacast("com.tarnwick.IEditableProperties/1.0"))
                  : nullptr;
}

// The circuit an entry's file holds, as the host saved it when the entry
// was written (places included); null when the file holds none.
QDomDocument projectOf(ICircuitElement *element)
{
    ISubCircuitElementDesc *entry = HostEntryFile::entryOf(element);
    if (!entry)
        return {};
    const QDomElement stored = entry->subCircuitDocument()
                                   .documentElement()
                                   .firstChildElement(QStringLiteral("CircuitInfo"))
                                   .firstChildElement(QStringLiteral("VelmarProjectFile"));
    QByteArray bytes;
    if (!HostXmlUtils().readBinaryData(stored, bytes) || bytes.size() < 4)
        return {};
    QDomDocument doc;
    if (!Dorn::DomAccess::parse(qUncompress(bytes), &doc))
        return {};
    return doc;
}

// This instance's values onto the drawing: each shown element takes the
// values of the placed element it stands for (its connections excepted).
void copyValues(ICircuitElement *from, ICircuitElement *to)
{
    IEditableProperties *source = propertiesOf(from);
    IEditableProperties *target = propertiesOf(to);
    if (!source || !target)
        return;
    for (int i = 0; i < target->propertyCount(); ++i) {
        const QString group = target->propertyGroup(i);
        const QString name = target->propertyName(i);
        if (group == QLatin1String("Nodes") || name == QLatin1String("Caption"))
            continue;
        for (int k = 0; k < source->propertyCount(); ++k) {
            if (source->propertyGroup(k) == group && source->propertyName(k) == name) {
                if (source->propertyValue(k) != target->propertyValue(i))
                    target->setPropertyValue(i, source->propertyValue(k));
                break;
            }
        }
    }
}

QString formatVolts(double value)
{
    return QStringLiteral("%1 V").arg(value, 0, 'g', 6);
}

} // namespace

class HostInstanceViewPrivate
{
public:
    explicit HostInstanceViewPrivate(HostInstanceView *q) : q(q) {}

    HostInstanceView *q;
    HostNameService names; // the drawing's captions and nets are its own
    HostObjectLoadSave loadSave;
    HostCircuit *circuit = nullptr;
    HostCircuitScene *scene = nullptr;
    QGraphicsView *view = nullptr;
    QHBoxLayout *pathBar = nullptr;
    QPushButton *editEntry = nullptr;
    // The placed elements from the top down, and the name each level is
    // shown by: the top's caption, then the captions the entries saved.
    QList<QPointer<QObject>> path;
    QList<ICircuitElement *> elements;
    QStringList levelNames;
    QMap<QString, double> voltages;
    QList<QGraphicsSimpleTextItem *> labels;
    QMap<QString, QString> labelText; // net -> label
    QPointer<HostCircuit> simulated;       // the user's
    HostSimulation *simulation = nullptr;  // made on first use
    QLabel *status = nullptr;
    HostSimulationResult result;           // of the last run that succeeded
    bool haveResult = false;
    QSlider *cursor = nullptr;             // on a sweep's points
    QLabel *cursorLabel = nullptr;
    QStringList plotted;                   // nets in the results window
    HostResultsWindow *results = nullptr;  // made on first use

    // The vector of the last run that carries a net's voltage, or null.
    const HostSimulationVector *netVector(const QString &net) const;
    void showCursor();
    void refreshPlot();

    bool pathAlive() const
    {
        for (const QPointer<QObject> &object : path) {
            if (!object)
                return false;
        }
        return !path.isEmpty();
    }
    ICircuitElement *placedFor(ICircuitElement *shown) const;
    bool show();
    void rebuildPathBar();
    void relabel();
    void dropLabels()
    {
        for (QGraphicsSimpleTextItem *label : std::as_const(labels)) {
            scene->removeItem(label);
            delete label;
        }
        labels.clear();
        labelText.clear();
    }
};

const HostSimulationVector *HostInstanceViewPrivate::netVector(const QString &net) const
{
    if (!haveResult)
        return nullptr;
    for (ICircuitNode *node : circuit->findNodes(net)) {
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            ICircuitElementNode *terminal = node->elementNode(k);
            if (!terminal || !terminal->hasElement())
                continue;
            const QString name = q->terminalVector(terminal->element(), terminal->nodeName());
            for (const HostSimulationVector &v : result.vectors) {
                if (!name.isEmpty() && v.name == name && !v.real.isEmpty())
                    return &v;
            }
        }
    }
    return nullptr;
}

// The labels show the values at the cursor (an operating point's one value).
void HostInstanceViewPrivate::showCursor()
{
    QMap<QString, double> found;
    const int at = cursor->value();
    for (const HostSimulationVector &v : std::as_const(result.vectors)) {
        // An AC run's values are complex: the magnitude, as the results table shows.
        if (v.size() > 0)
            found.insert(v.name, v.value(qBound(0, at, int(v.size()) - 1)));
    }
    const bool sweep = !result.scale.real.isEmpty();
    cursorLabel->setText(sweep ? QStringLiteral("%1 = %2 %3")
                                     .arg(result.scale.name)
                                     .arg(result.scale.real.value(at), 0, 'g', 6)
                                     .arg(result.scale.unit)
                               : QString());
    q->setVoltages(found);
}

// The results window lists the plotted nets by their names from the top.
void HostInstanceViewPrivate::refreshPlot()
{
    if (!results)
        return;
    HostSimulationResult shown;
    shown.analysis = result.analysis;
    shown.scale = result.scale;
    for (const QString &net : std::as_const(plotted)) {
        if (const HostSimulationVector *v = netVector(net)) {
            HostSimulationVector named = *v;
            named.name = q->netName(net);
            named.unit = QStringLiteral("V");
            shown.vectors.append(named);
        }
    }
    results->setResult(shown);
}

ICircuitElement *HostInstanceViewPrivate::placedFor(ICircuitElement *shown) const
{
    if (!pathAlive() || !circuit)
        return nullptr;
    return HostEntryFile::elementById(insideOf(elements.constLast()), circuit->indexOfElement(shown));
}

bool HostInstanceViewPrivate::show()
{
    dropLabels();
    circuit->clear();
    plotted.clear();
    if (results)
        results->hide();
    if (!pathAlive())
        return false;
    ICircuitElement *placed = elements.constLast();
    const QDomDocument doc = projectOf(placed);
    if (doc.isNull())
        return false;
    HostProjectFile::apply(doc, circuit, &loadSave);
    ICircuit *inside = insideOf(placed);
    for (int i = 0; i < circuit->elementCount(); ++i)
        copyValues(HostEntryFile::elementById(inside, i), circuit->element(i));
    editEntry->setText(HostInstanceView::tr("Edit Entry %1…").arg(placed->elementDesc()->elementTypeName()));
    rebuildPathBar();
    relabel();
    emit q->pathChanged();
    return true;
}

void HostInstanceViewPrivate::rebuildPathBar()
{
    while (QLayoutItem *item = pathBar->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int depth = 0; depth <= levelNames.size(); ++depth) {
        if (depth > 0) {
            auto *arrow = new QLabel(QStringLiteral("\u25b8"));
            pathBar->addWidget(arrow);
        }
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("pathButton%1").arg(depth));
        button->setText(depth == 0 ? HostInstanceView::tr("Top") : levelNames.at(depth - 1));
        button->setAutoRaise(true);
        button->setEnabled(depth < levelNames.size());
        QObject::connect(button, &QToolButton::clicked, q, [this, depth] { q->goUp(depth); });
        pathBar->addWidget(button);
    }
    pathBar->addStretch();
}

void HostInstanceViewPrivate::relabel()
{
    dropLabels();
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        QString text = q->netName(node->nodeName());
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            ICircuitElementNode *terminal = node->elementNode(k);
            const QString vector = terminal && terminal->hasElement()
                ? q->terminalVector(terminal->element(), terminal->nodeName())
                : QString();
            if (voltages.contains(vector)) {
                text += QStringLiteral(" = ") + formatVolts(voltages.value(vector));
                break;
            }
        }
        labelText.insert(node->nodeName(), text);
        HostNodeItem *item = scene->nodeItem(node);
        if (!item)
            continue;
        auto *label = new QGraphicsSimpleTextItem(text);
        label->setBrush(QColor(0, 0, 160));
        label->setPos(item->scenePos() + QPointF(6, 4));
        label->setZValue(4);
        scene->addItem(label);
        labels.append(label);
    }
    // Labels grow with their voltages: everything stays in sight.
    view->setSceneRect(scene->itemsBoundingRect().adjusted(-40, -40, 40, 40));
    view->fitInView(view->sceneRect(), Qt::KeepAspectRatio);
}

HostInstanceView::HostInstanceView(HostElementFactory *factory, QWidget *parent)
    : QWidget(parent)
    , d(new HostInstanceViewPrivate(this))
{
    d->circuit = new HostCircuit(factory, &d->names, this);
    d->scene = new HostCircuitScene(this);
    d->scene->setCircuit(d->circuit);
    d->view = new QGraphicsView(d->scene);
    d->view->setObjectName(QStringLiteral("instanceCanvas"));
    d->view->setRenderHint(QPainter::Antialiasing);
    // Nothing reaches the scene: no move, wire, delete, rotate or drop.
    d->view->setInteractive(false);
    d->view->setAcceptDrops(false);
    d->view->viewport()->installEventFilter(this);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("instancePathBar"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    d->pathBar = new QHBoxLayout;
    barLayout->addLayout(d->pathBar, 1);
    d->editEntry = new QPushButton(tr("Edit Entry…"));
    d->editEntry->setObjectName(QStringLiteral("editEntryButton"));
    connect(d->editEntry, &QPushButton::clicked, this, [this] {
        if (d->pathAlive())
            emit editEntryRequested(d->elements.constLast()->elementDesc()->elementTypeName());
    });
    d->status = new QLabel(tr("read-only"));
    d->status->setObjectName(QStringLiteral("instanceStatus"));
    barLayout->addWidget(d->status);
    d->cursorLabel = new QLabel;
    d->cursorLabel->setObjectName(QStringLiteral("cursorLabel"));
    barLayout->addWidget(d->cursorLabel);
    d->cursor = new QSlider(Qt::Horizontal);
    d->cursor->setObjectName(QStringLiteral("cursorSlider"));
    d->cursor->setToolTip(tr("The point of the sweep whose values the nets show"));
    d->cursor->setMaximumWidth(200);
    d->cursor->setRange(0, 0);
    d->cursor->setVisible(false);
    connect(d->cursor, &QSlider::valueChanged, this, [this] { d->showCursor(); });
    barLayout->addWidget(d->cursor);
    auto *voltages = new QPushButton(tr("Operating Point"));
    voltages->setObjectName(QStringLiteral("operatingPointButton"));
    voltages->setToolTip(tr("Simulate the operating point and show the voltage of every net inside"));
    connect(voltages, &QPushButton::clicked, this, &HostInstanceView::showOperatingPoint);
    barLayout->addWidget(voltages);
    barLayout->addWidget(d->editEntry);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(d->view, 1);
}

HostInstanceView::~HostInstanceView()
{
    d->dropLabels();
    d->scene->setCircuit(nullptr);
    d->circuit->clear();
    delete d;
}

bool HostInstanceView::canOpen(ICircuitElement *element)
{
    return HostEntryFile::entryOf(element) && insideOf(element) && !projectOf(element).isNull();
}

bool HostInstanceView::open(ICircuitElement *element)
{
    if (!canOpen(element))
        return false;
    d->path = {element->containerObject()};
    d->elements = {element};
    d->levelNames = QStringList{element->caption()};
    return d->show();
}

bool HostInstanceView::openShown(ICircuitElement *shown)
{
    if (!shown || d->circuit->indexOfElement(shown) < 0)
        return false;
    ICircuitElement *placed = d->placedFor(shown);
    if (!canOpen(placed))
        return false;
    d->path.append(placed->containerObject());
    d->elements.append(placed);
    d->levelNames.append(shown->caption());
    return d->show();
}

void HostInstanceView::goUp(int depth)
{
    if (depth <= 0 || !d->pathAlive()) {
        d->dropLabels();
        d->circuit->clear();
        d->path.clear();
        d->elements.clear();
        d->levelNames.clear();
        emit closed();
        return;
    }
    while (d->path.size() > depth) {
        d->path.removeLast();
        d->elements.removeLast();
        d->levelNames.removeLast();
    }
    d->show();
}

int HostInstanceView::depth() const
{
    return d->path.size();
}

QString HostInstanceView::pathText() const
{
    return (QStringList{tr("Top")} + d->levelNames).join(separator);
}

HostCircuit *HostInstanceView::shownCircuit() const
{
    return d->circuit;
}

HostCircuitScene *HostInstanceView::scene() const
{
    return d->scene;
}

QGraphicsView *HostInstanceView::graphicsView() const
{
    return d->view;
}

QString HostInstanceView::netName(const QString &net) const
{
    return (d->levelNames + QStringList{net}).join(QLatin1Char('.'));
}

QString HostInstanceView::terminalVector(ICircuitElement *shown, const QString &terminal) const
{
    ICircuitElement *placed = d->placedFor(shown);
    if (!placed)
        return {};
    // The deck's paths name what is inside a placed sub-circuit as its
    // entry's file does, not by the captions the host gave when making it.
    QStringList captions;
    ICircuitElement *holder = nullptr;
    for (ICircuitElement *element : std::as_const(d->elements)) {
        captions.append(holder ? HostDeckWriter::savedLabel(holder, element) : element->caption());
        holder = element;
    }
    captions.append(HostDeckWriter::savedLabel(holder, placed));
    // A placed sub-circuit has no line of its own: its terminal's voltage is
    // that of the terminal inside it is bound to, as deep as it goes.
    QString name = terminal;
    for (int depth = 0; HostEntryFile::entryOf(placed); ++depth) {
        ICircuitElement *inner = nullptr;
        for (const HostEntryFile::Terminal &t : HostEntryFile::terminals(placed)) {
            if (t.name == name) {
                inner = HostEntryFile::elementById(insideOf(placed), t.elementId);
                name = t.internalTerminal;
                break;
            }
        }
        if (!inner || depth > 64)
            return {};
        captions.append(HostDeckWriter::savedLabel(placed, inner));
        placed = inner;
    }
    return captions.join(QLatin1Char('/')) + QLatin1Char(':') + name;
}

void HostInstanceView::setVoltages(const QMap<QString, double> &voltages)
{
    d->voltages = voltages;
    if (d->pathAlive())
        d->relabel();
}

QString HostInstanceView::netLabel(const QString &net) const
{
    return d->labelText.value(net);
}

void HostInstanceView::setSimulatedCircuit(HostCircuit *circuit)
{
    d->simulated = circuit;
}

void HostInstanceView::showOperatingPoint()
{
    showAnalysis(HostAnalysis::operatingPoint());
}

void HostInstanceView::showAnalysis(const HostAnalysis &analysis)
{
    if (!d->simulated)
        return;
    if (!d->simulation) {
        d->simulation = new HostSimulation(d->simulated, this);
        d->simulation->setTerminalVoltages(true);
        connect(d->simulation, &HostSimulation::finished, this, [this](bool succeeded) {
            d->haveResult = succeeded;
            d->result = succeeded ? d->simulation->result() : HostSimulationResult();
            const int points = int(d->result.scale.real.size());
            {
                const QSignalBlocker quiet(d->cursor);
                d->cursor->setRange(0, qMax(0, points - 1));
                d->cursor->setValue(qMax(0, points - 1));
            }
            d->cursor->setVisible(points > 0);
            if (succeeded) {
                d->status->setText(tr("read-only; %1").arg(d->result.analysis.title()));
                d->status->setToolTip(QString());
            } else {
                d->status->setText(tr("read-only; no results"));
                d->status->setToolTip(d->simulation->errorString());
            }
            d->showCursor();
            d->refreshPlot();
            emit voltagesShown(succeeded);
        });
    }
    if (d->simulation->isRunning())
        return;
    if (!d->simulation->start(analysis)) {
        d->haveResult = false;
        d->result = {};
        d->status->setText(tr("read-only; no results"));
        d->status->setToolTip(d->simulation->errorString());
        setVoltages({});
        emit voltagesShown(false);
    }
}

int HostInstanceView::cursorCount() const
{
    return int(d->result.scale.real.size());
}

void HostInstanceView::setCursor(int index)
{
    d->cursor->setValue(index);
}

int HostInstanceView::cursor() const
{
    return d->cursor->value();
}

bool HostInstanceView::plotNet(const QString &net)
{
    if (!d->netVector(net))
        return false;
    if (!d->plotted.contains(net))
        d->plotted.append(net);
    if (!d->results) {
        d->results = new HostResultsWindow(this);
        d->results->setWindowFlag(Qt::Window);
        d->results->setObjectName(QStringLiteral("instanceResults"));
        d->results->setWindowTitle(tr("Inside: results"));
        d->results->resize(700, 450);
    }
    d->refreshPlot();
    d->results->show();
    d->results->raise();
    return true;
}

HostResultsWindow *HostInstanceView::resultsWindow() const
{
    return d->results;
}

bool HostInstanceView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->view->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // A click on a wire, junction or terminal plots its net.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        for (QGraphicsItem *item : d->view->items(mouse->position().toPoint())) {
            ICircuitNode *node = nullptr;
            if (item->type() == HostNodeItem::Type)
                node = static_cast<HostNodeItem *>(item)->node();
            else if (item->type() == HostWireItem::Type)
                node = static_cast<HostWireItem *>(item)->net()->node();
            else if (item->type() == HostTerminalItem::Type)
                node = d->circuit->nodeOf(static_cast<HostTerminalItem *>(item)->terminal());
            if (node) {
                plotNet(node->nodeName());
                return true;
            }
        }
    }
    if (watched == d->view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        for (QGraphicsItem *item = d->view->itemAt(mouse->position().toPoint()); item; item = item->parentItem()) {
            if (item->type() == HostElementItem::Type) {
                openShown(static_cast<HostElementItem *>(item)->element());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
