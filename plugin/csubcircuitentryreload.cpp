// Elements placed from an entry follow it when its file changes.
#include "csubcircuitcomponent.h"

#include "csubcircuitcomponent_p.h"
#include "csubcircuitdesc.h"
#include "csubcircuitupdate.h"
#include "csubcircuitupdatenotifier.h"

void CSubCircuitComponent::reloadEntry(CSubCircuitDesc *desc)
{
    if (!desc)
        return;
    emit d->updateNotifier->entryAboutToBeUpdated(desc->elementTypeName());
    const QDomDocument before = desc->subCircuitDocument();
    desc->reload();
    // Saving writes the file and registers it; the watcher then reports the
    // same change again, which must not rebuild the elements a second time.
    if (desc->subCircuitDocument().toString(-1) == before.toString(-1))
        return;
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
