/*
 * Finds host service objects in the framework registry by interface id and casts them with
 * qt_metacast. One function-local ServiceCache holds QPointer slots for the whole process.
 * elementFactory and nameService search afresh on each call, except while a hold is on. During a
 * hold they fill and reuse the held slots, which every holdDuringLoad call empties.
 */
#include "csubcircuithostservices.h"

#include "icircuitelementfactory.h"
#include "inameservice.h"
#include "iqobjectloadsave.h"
#include "ixmlutils.h"
#include "objectiterator.h"

#include <QPointer>

namespace {

// The services are host components' objects; QPointer notices when a host
// is torn down, so a stale pointer is never handed out.
struct ServiceCache
{
    QPointer<QObject> loadSave;
    QPointer<QObject> xmlUtils;
    QPointer<QObject> nameService;
    // Held during a placement's load.
    bool held = false;
    QPointer<QObject> heldFactory;
    QPointer<QObject> heldNameService;
};

ServiceCache &cache()
{
    static ServiceCache c;
    return c;
}

// Refills a slot only when it is empty or its object has been destroyed. When the search fails,
// the slot stays null and the next call searches again. qt_metacast gives null when the object
// lacks the interface.
template<typename T>
T *cached(QPointer<QObject> &slot, const char *id)
{
    if (!slot)
        slot = Dorn::findObject(id);
    return slot ? static_cast<T *>(slot->qt_metacast(id)) : nullptr;
}

} // namespace

ICircuitElementFactory *CSubCircuitHostServices::elementFactory()
{
    constexpr char id[] = "com.tarnwick.ICircuitElementFactory/1.0";
    if (cache().held)
        return cached<ICircuitElementFactory>(cache().heldFactory, id);
    return Dorn::findInterface<ICircuitElementFactory>(id);
}

INameService *CSubCircuitHostServices::nameService()
{
    constexpr char id[] = "com.tarnwick.INameService/1.0";
    if (cache().held)
        return cached<INameService>(cache().heldNameService, id);
    return Dorn::findInterface<INameService>(id);
}

void CSubCircuitHostServices::holdDuringLoad(bool hold)
{
    cache().held = hold;
    // Clearing on both starting and ending a hold means no object found during one hold is reused
    // by the next.
    cache().heldFactory.clear();
    cache().heldNameService.clear();
}

IQObjectLoadSave *CSubCircuitHostServices::cachedLoadSave()
{
    return cached<IQObjectLoadSave>(cache().loadSave, "com.tarnwick.IQObjectLoadSave/1.0");
}

IXmlUtils *CSubCircuitHostServices::cachedXmlUtils()
{
    return cached<IXmlUtils>(cache().xmlUtils, "com.tarnwick.IXmlUtils/1.0");
}

INameService *CSubCircuitHostServices::cachedNameService()
{
    return cached<INameService>(cache().nameService, "com.tarnwick.INameService/1.0");
}
