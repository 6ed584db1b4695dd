// Elements placed from an entry follow it when its file changes.
#include "csubcircuitcomponent.h"

#include "csubcircuitcomponent_p.h"
#include "csubcircuitdesc.h"
#include "csubcircuitformernames.h"
#include "csubcircuitupdate.h"
#include "csubcircuitupdatenotifier.h"

#include "domwriter.h"

#include <QSaveFile>

// What the entry renamed stays findable under its former name: holders'
// files, projects and placements made before name it so. Written into the
// entry's file at once, so a new placement, a reopened project and another
// run of the program see one circuit.
void CSubCircuitComponent::keepFormerNames(CSubCircuitDesc *desc, const QDomDocument &before)
{
    QDomDocument after = desc->subCircuitDocument().cloneNode(true).toDocument();
    if (after.isNull() || !CSubCircuitFormerNames::carryForward(before, after))
        return;
    // Whole or not at all: the entry is never left half written.
    QSaveFile file(desc->subCircuitFilePath());
    const QByteArray bytes = Dorn::documentBytes(after);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning("%s: the former names of what it renamed could not be kept: %s",
                 qPrintable(desc->elementTypeName()), qPrintable(file.errorString()));
        return;
    }
    // The file was replaced by a new one, which the watcher does not follow yet.
    if (!d->watcher.files().contains(desc->subCircuitFilePath()))
        d->watcher.addPath(desc->subCircuitFilePath());
    desc->reload();
    // Read whole at once: the next change compares with this version.
    desc->subCircuitDocument();
}

void CSubCircuitComponent::reloadEntry(CSubCircuitDesc *desc)
{
    if (!desc)
        return;
    emit d->updateNotifier->entryAboutToBeUpdated(desc->elementTypeName());
    // The version as read last (its document is read on first use: built
    // after each update and before an edit, so that it is not the new file).
    const QDomDocument before = desc->subCircuitDocument();
    desc->reload();
    // Saving writes the file and registers it; the watcher then reports the
    // same change again, which must not rebuild the elements a second time.
    if (desc->subCircuitDocument().toString(-1) == before.toString(-1))
        return;
    keepFormerNames(desc, before);
    // Elements are the component's children wherever they sit: in the
    // circuit, in one set aside, or inside other sub-circuit elements.
    const QList<CSubCircuit *> placed = CSubCircuitUpdate::placedElements(desc, this);
    if (placed.isEmpty())
        return;
    auto *update = new CSubCircuitUpdate(desc, before, placed, this);
    if (update->isEmpty()) {
        delete update;
        return;
    }
    // Former contents are kept for an undo nobody can ask for any more.
    if (d->untakenUpdate && !d->untakenUpdate->property("kept").toBool())
        delete d->untakenUpdate.data();
    d->untakenUpdate = update;
    emit d->updateNotifier->entryUpdated(update);
}
