#pragma once

#include "subckthost_export.h"

#include "hostcircuitchange.h"

#include <QObject>

class HostCircuit;
class IQObjectLoadSave;
class HostCircuitJournalPrivate;

// Follows the circuit's change signals into the set of elements and nets a
// step touched, and keeps the project form of each element and net as it
// was after the last step, so that a step costs what it touched, not what
// the circuit holds.
//
// take() answers what changed since the last step: for each touched element
// and net its form before (from the kept forms) and after (made now). An
// element whose caption stays is changed in place (its saved properties,
// connections included); any other is taken out and made anew, and so are
// its nets. A net whose terminals changed is made anew in its former order;
// one whose drawing alone changed is redrawn. apply() brings the
// circuit from one side of a change to the other, elements and nets back in
// their places in the lists, so that the project form and the deck are the
// former ones byte for byte.
//
// A new kind of model data joins by (1) being written into the element's or
// net's form (what the project file writes of it: the object loader's saved
// properties, the element attributes, the net's drawing), (2) having its
// setter emit a signal that is followed here (touch) and (3), for data of
// neither an element nor a net, a section kept whole like the variables.
// Data changed behind the signals is caught by nothing: an undo would bring
// back the form kept before it.
class SUBCKTHOST_EXPORT HostCircuitJournal final : public QObject
{
    Q_OBJECT

public:
    HostCircuitJournal(HostCircuit *circuit, IQObjectLoadSave *loadSave, QObject *parent = nullptr);
    ~HostCircuitJournal() override;

    // The circuit as it is now is the starting point of the next step:
    // every form is made anew (a project came into view, or a change that
    // takes itself back was made).
    void reset();
    // What changed since the last step, and the circuit now is the next
    // step's starting point; empty when nothing changed.
    HostCircuitChange take();
    // From the side the circuit is at to the other one.
    void apply(const HostCircuitChange &change, bool undo);
    // No more following: the circuit may go first.
    void stop();

signals:
    // A change that a step should record, as an edit says it is done
    // (a new position or drawing alone waits for the edit's own step).
    void edited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // Connected by signature: elements other than the host's are known by
    // interface. An edit (a property, a caption) or a change alone.
    void onElementEdited();
    void onElementTouched();

private:
    friend class HostCircuitJournalPrivate;
    HostCircuitJournalPrivate *const d;
};
