#pragma once

#include "subckthost_export.h"

#include <QMap>
#include <QWidget>

class HostCircuit;
class HostCircuitScene;
class HostElementFactory;
class HostResultsWindow;
class HostSimulation;
class ICircuitElement;
class QGraphicsView;
class HostInstanceViewPrivate;

// Looks inside a placed sub-circuit: its entry's internal circuit as drawn,
// with this instance's values, read-only. A path bar ("Top ▸ X1 ▸ X2") leads
// back up; a placed sub-circuit inside opens the same way (double-click).
// Nets are labelled with their names from the top ("X1.X2.mid") and, after
// a run of the circuit as it is, with their voltage; a click on a net or an
// element plots its voltage or current.
class SUBCKTHOST_EXPORT HostInstanceView final : public QWidget
{
    Q_OBJECT

public:
    explicit HostInstanceView(HostElementFactory *factory, QWidget *parent = nullptr);
    ~HostInstanceView() override;

    // Whether element is a placed sub-circuit, which this view can open.
    static bool canOpen(ICircuitElement *element);
    // Opens element (a placed sub-circuit of the circuit in view) from the top.
    bool open(ICircuitElement *element);
    // Opens a sub-circuit shown in this view, one level down.
    bool openShown(ICircuitElement *shown);
    // Back up to that level: 1 is the top element's inside; 0 closes.
    void goUp(int depth);
    int depth() const;
    // "Top ▸ X1 ▸ X2".
    QString pathText() const;

    // What the view shows: its own circuit, never the user's.
    HostCircuit *shownCircuit() const;
    HostCircuitScene *scene() const;
    QGraphicsView *graphicsView() const;

    // The name of a net inside, from the top: "X1.X2.mid". The one place
    // that names internal nets for the user.
    QString netName(const QString &net) const;
    // The name of an element inside, from the top: "X1.X2.R1", as the
    // results name its current ("I(X1.X2.R1)").
    QString elementName(ICircuitElement *shown) const;
    // A net's label as shown ("X1.mid = 2.5 V"); empty when there is no such net.
    // A terminal on no net inside that the entry exposes is on the net
    // outside the holder's terminal is on: it is labelled, plotted and
    // clicked as a net named as the symbol names the terminal ("X1.in").
    QString netLabel(const QString &net) const;

    // The user's circuit, whose runs the view reads.
    void setSimulatedCircuit(HostCircuit *circuit);
    // The window's own run of that circuit (asking for every net's voltage,
    // as its Simulate command does): after each run, the nets inside show
    // its voltages (an operating point's, or a sweep's at the cursor) for
    // as long as the circuit is the one that run simulated. Before a run,
    // after a failed one, or once the circuit changed, the view says so and
    // shows no number.
    void setSimulation(HostSimulation *simulation);
    // Whether the nets show the numbers of a run of the circuit as it is.
    bool hasCurrentResults() const;
    // The cursor on a sweep's points (a transient's times): labels show
    // the values there. Points of the last run; 0 when it was no sweep.
    int cursorCount() const;
    void setCursor(int index);
    int cursor() const;
    // Adds the net's voltage of the run to the view's results window,
    // listed and plotted as "V(" + netName(net) + ")"; false when the run
    // has none or its results are not the circuit's any more.
    bool plotNet(const QString &net);
    // Adds the current into the first terminal of a shown element, as
    // "I(" + elementName(shown) + ")"; false as plotNet.
    bool plotCurrent(ICircuitElement *shown);
    // Null until something was plotted.
    HostResultsWindow *resultsWindow() const;

signals:
    // The view went back to the top: nothing is open any more.
    void closed();
    // The user asked to edit the entry of the level in view (its type name).
    void editEntryRequested(const QString &typeName);
    // The user asked for the operating point of the circuit (the window runs it).
    void operatingPointRequested();
    // The level in view changed.
    void pathChanged();
    // The view took the results of a run: true when they are the circuit's.
    void voltagesShown(bool current);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HostInstanceViewPrivate *const d;
};
