#pragma once

class HostCircuit;
class HostCircuitEditor;
class IQObjectLoadSave;
class QObject;
class QWidget;

// Make Sub-circuit from Selection: the elements selected on the canvas go to
// the sub-circuit component's wizard as a part of their own, every net that
// crosses the selection's edge a terminal already; on OK the selection is
// replaced by one element of the entry written, wired to the same nets where
// the selection sat, as one step of the history. Cancel changes nothing.
namespace SelectionToSubCircuit {

// controller: the component answering makeSubCircuitFromPart. False when
// refused (told to the user), cancelled or failed.
bool run(QWidget *window, QObject *controller, HostCircuitEditor *editor, HostCircuit *circuit,
         IQObjectLoadSave *loadSave);

} // namespace SelectionToSubCircuit
