#include "hostinstanceview.h"

#include "hostcircuit.h"
#include "hostcircuitscene.h"
#include "hostelementitem.h"
#include "hostentryfile.h"
#include "hostnameservice.h"
#include "hostnodeitem.h"
#include "hostobjectloadsave.h"
#include "hostprojectfile.h"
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
    QStringList captions;
    for (ICircuitElement *element : std::as_const(d->elements))
        captions.append(element->caption());
    captions.append(placed->caption());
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
        captions.append(inner->caption());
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
    if (!d->simulated)
        return;
    if (!d->simulation) {
        d->simulation = new HostSimulation(d->simulated, this);
        d->simulation->setTerminalVoltages(true);
        connect(d->simulation, &HostSimulation::finished, this, [this](bool succeeded) {
            QMap<QString, double> found;
            if (succeeded) {
                for (const HostSimulationVector &v : d->simulation->result().vectors) {
                    if (!v.real.isEmpty())
                        found.insert(v.name, v.real.constLast());
                }
                d->status->setText(tr("read-only; operating point"));
                d->status->setToolTip(QString());
            } else {
                d->status->setText(tr("read-only; no operating point"));
                d->status->setToolTip(d->simulation->errorString());
            }
            setVoltages(found);
            emit voltagesShown(succeeded);
        });
    }
    if (d->simulation->isRunning())
        return;
    if (!d->simulation->start(HostAnalysis::operatingPoint())) {
        d->status->setText(tr("read-only; no operating point"));
        d->status->setToolTip(d->simulation->errorString());
        setVoltages({});
        emit voltagesShown(false);
    }
}

bool HostInstanceView::eventFilter(QObject *watched, QEvent *event)
{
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
