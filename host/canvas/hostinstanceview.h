#pragma once

#include "subckthost_export.h"

#include <QMap>
#include <QWidget>

class HostCircuit;
class HostCircuitScene;
class HostElementFactory;
class HostResultsWindow;
struct HostAnalysis;
class ICircuitElement;
class QGraphicsView;
class HostInstanceViewPrivate;

// Looks inside a placed sub-circuit: its entry's internal circuit as drawn,
// with this instance's values, read-only. A path bar ("Top ▸ X1 ▸ X2") leads
// back up; a placed sub-circuit inside opens the same way (double-click).
// Nets are labelled with their names from the top ("X1.X2.mid") and, once
// voltages are given, with their voltage.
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
    // The solver's vector of the voltage on a terminal of a shown element
    // (HostDeckWriter's terminal voltages, "X1/R1$3:p", through the captions
    // of the placed elements); empty when the element is not one of them.
    QString terminalVector(ICircuitElement *shown, const QString &terminal) const;
    // Voltages by terminal vector: each net shows the voltage of one of its
    // terminals that has one. Empty clears them.
    void setVoltages(const QMap<QString, double> &voltages);
    // A net's label as shown ("X1.mid = 2.5 V"); empty when there is no such net.
    QString netLabel(const QString &net) const;

    // The user's circuit, which the view simulates.
    void setSimulatedCircuit(HostCircuit *circuit);
    // Runs the analysis on the user's circuit in the background, every
    // terminal's voltage asked for, and shows the voltages inside: an
    // operating point's, or a sweep's at the cursor. A failure is shown in
    // the path bar.
    void showAnalysis(const HostAnalysis &analysis);
    // The cursor on a sweep's points (a transient's times): labels show
    // the values there. Points of the last run; 0 when it was no sweep.
    int cursorCount() const;
    void setCursor(int index);
    int cursor() const;
    // Adds the net's voltage of the last run to the view's results window,
    // listed and plotted as netName(net); false when the run has none.
    bool plotNet(const QString &net);
    // Null until a net was plotted.
    HostResultsWindow *resultsWindow() const;

public slots:
    void showOperatingPoint();

signals:
    // The view went back to the top: nothing is open any more.
    void closed();
    // The user asked to edit the entry of the level in view (its type name).
    void editEntryRequested(const QString &typeName);
    // The level in view changed.
    void pathChanged();
    // An operating point run by showOperatingPoint() ended.
    void voltagesShown(bool succeeded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    HostInstanceViewPrivate *const d;
};
