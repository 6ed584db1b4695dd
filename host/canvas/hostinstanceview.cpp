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

#include <cmath>
#include <memory>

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

// The net a terminal of a placed element is on, as the deck writer reads it.
QString placedNet(ICircuitElement *element, const QString &terminal)
{
    IEditableProperties *properties = propertiesOf(element);
    for (int i = 0; properties && i < properties->propertyCount(); ++i) {
        if (properties->propertyGroup(i) == QLatin1String("Nodes") && properties->propertyName(i) == terminal)
            return properties->propertyValueString(i);
    }
    return {};
}

// A deck without the file name its results go to: two runs of one circuit
// with one analysis and the same vectors give the same text.
QString withoutRawFile(const QString &deck)
{
    const qsizetype at = deck.lastIndexOf(QLatin1String("\nset filetype=ascii\n"));
    return at < 0 ? deck : deck.left(at);
}

const QString rawFile = QStringLiteral("results.raw");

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
    QList<QGraphicsSimpleTextItem *> labels;
    QMap<QString, QString> labelText; // net -> label
    // Terminals on no net inside that the entry exposes: each is on the net
    // outside that the holder's terminal is on, named as the symbol names
    // the terminal ("in"), or "R1_p" when a net inside has that name.
    QMap<QString, ICircuitElementNode *> openTerminals;
    QPointer<HostCircuit> simulated;      // the user's
    QPointer<HostSimulation> simulation; // the window's
    HostDeckWriter::Form runForm = HostDeckWriter::Form::Flat;
    bool haveRun = false;                 // a run succeeded: result and runDeck are its
    HostSimulationResult result;
    QString runDeck;
    // The circuit as it is, written as for that run: when it gives the
    // run's deck, the run's vectors are its numbers, found by node.
    std::unique_ptr<HostDeckWriter> writer;
    bool current = false;
    QHash<QString, qsizetype> vectorByExpression; // "v(x1.mid)", "@rx1.r1[i]" -> index in result.vectors
    QLabel *status = nullptr;
    QSlider *cursor = nullptr;             // on a sweep's points
    QLabel *cursorLabel = nullptr;
    QStringList plotted;                   // "V(X1.mid)", "I(X1.R1)" in the results window
    QHash<QString, QString> plottedExpression; // name -> the deck's expression
    HostResultsWindow *results = nullptr;  // made on first use

    void takeRun(bool succeeded);
    void check();
    // The vector of the run that carries a net's voltage, or null; ground
    // set when the net is on ground (0 V, no vector).
    const HostSimulationVector *netVector(const QString &net, bool *ground = nullptr) const;
    QString netExpression(const QString &net) const;
    QString terminalExpression(ICircuitElementNode *terminal) const;
    void findOpenTerminals();
    void addLabel(const QString &text, const QPointF &at);
    QString currentExpression(ICircuitElement *shown) const;
    void showCursor();
    void refreshPlot();
    void addPlot(const QString &name, const QString &expression);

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

void HostInstanceViewPrivate::takeRun(bool succeeded)
{
    haveRun = succeeded && simulation;
    result = haveRun ? simulation->result() : HostSimulationResult();
    runDeck = haveRun ? withoutRawFile(simulation->deck()) : QString();
    check();
    const int points = int(result.scale.real.size());
    {
        const QSignalBlocker quiet(cursor);
        cursor->setRange(0, qMax(0, points - 1));
        cursor->setValue(qMax(0, points - 1));
    }
    if (pathAlive())
        showCursor();
    refreshPlot();
    emit q->voltagesShown(current);
}

// Whether the run's numbers are the circuit's as it is now: the circuit,
// written again as for that run, must give its deck. Anything else (an
// edit since, an undone one, an entry updated, another project) and the
// view shows no number rather than one of another circuit.
void HostInstanceViewPrivate::check()
{
    current = false;
    writer.reset();
    vectorByExpression.clear();
    if (haveRun && simulated) {
        writer = std::make_unique<HostDeckWriter>(simulated);
        writer->setForm(runForm);
        writer->setNetVoltages(true);
        QString deck;
        QTextStream stream(&deck);
        writer->write(stream, result.analysis, rawFile);
        current = writer->problems().isEmpty() && withoutRawFile(deck) == runDeck;
    }
    if (current) {
        const QList<HostDeckVector> asked = writer->vectors();
        QHash<QString, qsizetype> byName;
        for (qsizetype i = 0; i < result.vectors.size(); ++i)
            byName.insert(result.vectors.at(i).name, i);
        for (const HostDeckVector &v : asked) {
            const auto at = byName.constFind(v.name);
            if (at != byName.constEnd() && !result.vectors.at(at.value()).real.isEmpty())
                vectorByExpression.insert(v.expression.toLower(), at.value());
        }
        status->setText(HostInstanceView::tr("read-only; %1").arg(result.analysis.title()));
        status->setToolTip(QString());
    } else if (haveRun) {
        status->setText(HostInstanceView::tr("read-only; no results: the circuit changed since the last run"));
        status->setToolTip(HostInstanceView::tr("Run the simulation again to see the voltages inside"));
    } else {
        status->setText(HostInstanceView::tr("read-only; no results"));
        status->setToolTip(simulation && !simulation->errorString().isEmpty()
                               ? simulation->errorString()
                               : HostInstanceView::tr("Run a simulation to see the voltages inside"));
    }
    cursor->setVisible(current && !result.scale.real.isEmpty());
    cursorLabel->setVisible(current);
}

// The deck's expression for the net's voltage: "v(NODE)" of the node one
// of its terminals is on in the user's circuit, "0" on ground; empty when
// none is known.
QString HostInstanceViewPrivate::netExpression(const QString &net) const
{
    if (!writer)
        return {};
    const QList<ICircuitNode *> nodes = circuit->findNodes(net);
    if (nodes.isEmpty())
        return terminalExpression(openTerminals.value(net));
    for (ICircuitNode *node : nodes) {
        for (int k = 0; k < node->elementNodeCount(); ++k) {
            const QString expression = terminalExpression(node->elementNode(k));
            if (!expression.isEmpty())
                return expression;
        }
    }
    return {};
}

// The expression of the net the placed element's terminal is on.
QString HostInstanceViewPrivate::terminalExpression(ICircuitElementNode *terminal) const
{
    ICircuitElement *placed = writer && terminal && terminal->hasElement() ? placedFor(terminal->element()) : nullptr;
    const QString hostNet = placed ? placedNet(placed, terminal->nodeName()) : QString();
    const QString deckNode = hostNet.isEmpty() ? QString() : writer->netNode(hostNet);
    if (deckNode.isEmpty() || deckNode == QLatin1String("0"))
        return deckNode;
    return QStringLiteral("v(%1)").arg(deckNode).toLower();
}

void HostInstanceViewPrivate::findOpenTerminals()
{
    openTerminals.clear();
    for (const HostEntryFile::Terminal &t : HostEntryFile::terminals(elements.constLast())) {
        // The drawing's elements are in the order of their IDs (see placedFor).
        ICircuitElement *shown = t.elementId >= 0 && t.elementId < circuit->elementCount() ? circuit->element(t.elementId)
                                                                                           : nullptr;
        ICircuitElementNode *terminal = shown ? shown->elementNode(t.internalTerminal) : nullptr;
        if (!terminal || circuit->nodeOf(terminal) || !openTerminals.key(terminal).isEmpty())
            continue;
        QString name = t.name;
        if (name.isEmpty() || !circuit->findNodes(name).isEmpty() || openTerminals.contains(name))
            name = shown->caption() + QLatin1Char('_') + t.internalTerminal;
        openTerminals.insert(name, terminal);
    }
}

QString HostInstanceViewPrivate::currentExpression(ICircuitElement *shown) const
{
    ICircuitElement *placed = placedFor(shown);
    if (!placed || !writer)
        return {};
    const QString name = QStringLiteral("I(%1)").arg(q->elementName(shown));
    for (const HostDeckVector &v : writer->vectors()) {
        if (v.name == name)
            return v.expression.toLower();
    }
    return {};
}

const HostSimulationVector *HostInstanceViewPrivate::netVector(const QString &net, bool *ground) const
{
    if (ground)
        *ground = false;
    if (!current)
        return nullptr;
    const QString expression = netExpression(net);
    if (ground)
        *ground = expression == QLatin1String("0");
    const auto at = vectorByExpression.constFind(expression);
    return at != vectorByExpression.constEnd() ? &result.vectors.at(at.value()) : nullptr;
}

// The labels show the values at the cursor (an operating point's one value).
void HostInstanceViewPrivate::showCursor()
{
    const int at = cursor->value();
    const bool sweep = current && !result.scale.real.isEmpty();
    cursorLabel->setText(sweep ? QStringLiteral("%1 = %2 %3")
                                     .arg(result.scale.name)
                                     .arg(result.scale.real.value(at), 0, 'g', 6)
                                     .arg(result.scale.unit)
                               : QString());
    relabel();
}

// The results window lists the plotted voltages and currents by their
// names from the top; none once the run is not the circuit's.
void HostInstanceViewPrivate::refreshPlot()
{
    if (!results)
        return;
    HostSimulationResult shown;
    shown.analysis = result.analysis;
    shown.scale = result.scale;
    for (const QString &name : std::as_const(plotted)) {
        const auto at = current ? vectorByExpression.constFind(plottedExpression.value(name)) : vectorByExpression.constEnd();
        if (at == vectorByExpression.constEnd())
            continue;
        HostSimulationVector named = result.vectors.at(at.value());
        named.name = name;
        shown.vectors.append(named);
    }
    results->setResult(shown);
}

void HostInstanceViewPrivate::addPlot(const QString &name, const QString &expression)
{
    if (!plotted.contains(name))
        plotted.append(name);
    plottedExpression.insert(name, expression);
    if (!results) {
        results = new HostResultsWindow(q);
        results->setWindowFlag(Qt::Window);
        results->setObjectName(QStringLiteral("instanceResults"));
        results->setPlotsInside(true);
        results->setWindowTitle(HostInstanceView::tr("Inside: results"));
        results->resize(700, 450);
    }
    refreshPlot();
    results->show();
    results->raise();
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
    openTerminals.clear();
    plotted.clear();
    plottedExpression.clear();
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
    findOpenTerminals();
    editEntry->setText(HostInstanceView::tr("Edit Entry %1…").arg(placed->elementDesc()->elementTypeName()));
    rebuildPathBar();
    check();
    showCursor();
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
    const int at = cursor->value();
    const auto textOf = [&](const QString &net) {
        QString text = q->netName(net);
        bool ground = false;
        if (const HostSimulationVector *v = netVector(net, &ground); v && v->size() > 0)
            // An AC run's values are complex: the magnitude, as the results table shows.
            text += QStringLiteral(" = ") + formatVolts(v->value(qBound(0, at, int(v->size()) - 1)));
        else if (ground)
            text += QStringLiteral(" = ") + formatVolts(0);
        labelText.insert(net, text);
        return text;
    };
    for (int i = 0; i < circuit->nodeCount(); ++i) {
        ICircuitNode *node = circuit->node(i);
        const QString text = textOf(node->nodeName());
        HostNodeItem *item = scene->nodeItem(node);
        if (!item)
            continue;
        // Centred under the net, below the parts' values (captions sit above).
        const QRectF net = item->sceneBoundingRect();
        addLabel(text, QPointF(net.center().x(), net.bottom() + 28));
    }
    for (auto it = openTerminals.constBegin(); it != openTerminals.constEnd(); ++it) {
        const QString text = textOf(it.key());
        HostTerminalItem *item = scene->terminalItem(it.value());
        HostElementItem *element = item ? scene->elementItem(it.value()->element()) : nullptr;
        if (!element)
            continue;
        // Beyond the terminal, away from its element: clear of the labels
        // under the nets between the parts.
        const QRectF end = item->sceneBoundingRect();
        const QPointF away = end.center() - element->sceneBoundingRect().center();
        addLabel(text, end.center());
        QGraphicsSimpleTextItem *added = labels.constLast();
        const QRectF box = added->boundingRect();
        if (std::abs(away.x()) >= std::abs(away.y()))
            added->setPos(away.x() < 0 ? end.left() - 4 - box.width() : end.right() + 4, end.center().y() - box.height() / 2);
        else
            added->setPos(end.center().x() - box.width() / 2, away.y() < 0 ? end.top() - 4 - box.height() : end.bottom() + 4);
    }
    // Labels grow with their voltages: everything stays in sight.
    view->setSceneRect(scene->itemsBoundingRect().adjusted(-40, -40, 40, 40));
    view->fitInView(view->sceneRect(), Qt::KeepAspectRatio);
    // A small drawing is not blown up: its labels stay the size of the canvas's.
    if (view->transform().m11() > 1.25)
        view->setTransform(QTransform::fromScale(1.25, 1.25));
}

// A label in the net colour, its top centred on at.
void HostInstanceViewPrivate::addLabel(const QString &text, const QPointF &at)
{
    auto *label = new QGraphicsSimpleTextItem(text);
    label->setBrush(QColor(0, 0, 160));
    QFont font = label->font();
    font.setPointSizeF(8);
    label->setFont(font);
    label->setPos(at.x() - label->boundingRect().width() / 2, at.y());
    label->setZValue(4);
    scene->addItem(label);
    labels.append(label);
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
    d->status = new QLabel(tr("read-only; no results"));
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
    connect(voltages, &QPushButton::clicked, this, &HostInstanceView::operatingPointRequested);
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

QString HostInstanceView::elementName(ICircuitElement *shown) const
{
    ICircuitElement *placed = d->placedFor(shown);
    if (!placed)
        return {};
    // The names the deck's paths give: what the entries' files call
    // what is inside, not the captions the host gave when making it.
    QStringList names;
    ICircuitElement *holder = nullptr;
    for (ICircuitElement *element : std::as_const(d->elements)) {
        names.append(holder ? HostDeckWriter::savedLabel(holder, element) : element->caption());
        holder = element;
    }
    names.append(HostDeckWriter::savedLabel(holder, placed));
    return names.join(QLatin1Char('.'));
}

QString HostInstanceView::netLabel(const QString &net) const
{
    return d->labelText.value(net);
}

void HostInstanceView::setSimulatedCircuit(HostCircuit *circuit)
{
    d->simulated = circuit;
    d->takeRun(false);
}

void HostInstanceView::setSimulation(HostSimulation *simulation)
{
    if (d->simulation)
        disconnect(d->simulation, nullptr, this, nullptr);
    d->simulation = simulation;
    if (simulation) {
        // The form is the one the run writes its deck in, taken as it starts.
        connect(simulation, &HostSimulation::started, this, [this] { d->runForm = d->simulation->deckForm(); });
        connect(simulation, &HostSimulation::finished, this, [this](bool succeeded) { d->takeRun(succeeded); });
    }
    d->takeRun(false);
}

bool HostInstanceView::hasCurrentResults() const
{
    return d->current;
}

int HostInstanceView::cursorCount() const
{
    return d->current ? int(d->result.scale.real.size()) : 0;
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
    d->addPlot(QStringLiteral("V(%1)").arg(netName(net)), d->netExpression(net));
    return true;
}

bool HostInstanceView::plotCurrent(ICircuitElement *shown)
{
    const QString expression = d->current ? d->currentExpression(shown) : QString();
    if (!d->vectorByExpression.contains(expression))
        return false;
    d->addPlot(QStringLiteral("I(%1)").arg(elementName(shown)), expression);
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
        // A click on a wire, junction or terminal plots its net; on an
        // element's body, its current.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QList<QGraphicsItem *> under = d->view->items(mouse->position().toPoint());
        for (QGraphicsItem *item : under) {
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
            const QString open = item->type() == HostTerminalItem::Type
                                     ? d->openTerminals.key(static_cast<HostTerminalItem *>(item)->terminal())
                                     : QString();
            if (!open.isEmpty()) {
                plotNet(open);
                return true;
            }
        }
        for (QGraphicsItem *item = under.value(0); item; item = item->parentItem()) {
            if (item->type() == HostElementItem::Type) {
                plotCurrent(static_cast<HostElementItem *>(item)->element());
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
