#pragma once

#include "editstep.h"

#include <QString>
#include <QStringList>

class HostCircuit;
class HostCircuitDocument;
class HostMainWindow;
class HostProject;
class IQObjectLoadSave;
class EditSessionPrivate;

// Runs edit steps on the application's window as its user does: places and
// wires on the canvas, types names and values into the property editor,
// deletes the selection, uses Undo, Redo, Save As and Open of the menus,
// writes library entries with the save wizard's writer from the circuit in
// view and edits them through the project of their own, as "Edit
// Sub-circuit" does, after which the library reloads the entry and the
// window records the update of the placed elements as one step.
class EditSession final
{
public:
    // What a step did.
    struct Outcome
    {
        QString done;  // in words, empty when the step found nothing to do
        QString fault; // a fault the step itself saw (a reopened project that differs)
    };

    EditSession(HostMainWindow *window, const QString &workDirectory);
    ~EditSession();
    EditSession(const EditSession &) = delete;
    EditSession &operator=(const EditSession &) = delete;

    // An empty circuit with an empty history. Entries made before stay in
    // the library, but a new sequence places and updates only its own and
    // the fixed ones.
    void reset();
    Outcome apply(const EditStep &step);

    HostCircuit *circuit() const;
    HostCircuitDocument *document() const;
    HostProject *project() const;
    IQObjectLoadSave *loadSave() const;
    // Whether the sequence undid an entry's update: the library file stays
    // edited, so elements made anew since come from the edited entry.
    bool updateUndone() const;
    // Whether the sequence updated an entry that was placed.
    bool entryUpdated() const;
    // Messages the window showed (refused values, questions), latest last.
    QStringList messages() const;

private:
    EditSessionPrivate *const d;
};
