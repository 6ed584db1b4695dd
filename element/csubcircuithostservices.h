#pragma once

#include "subcircuit_export.h"

class QObject;
class IQObjectLoadSave;
class IXmlUtils;
class INameService;
class ICircuitElementFactory;

// The host services a sub-circuit element calls, found in the framework's
// object registry by interface id.
class SUBCIRCUIT_EXPORT CSubCircuitHostServices final
{
public:
    // Fresh look-up each call, except while a placement loads (see
    // holdDuringLoad).
    static ICircuitElementFactory *elementFactory();
    static INameService *nameService();

    // While held, the two above answer what they found first during the
    // hold: a placement loads thousands of nested elements, each asking,
    // and the host's services do not change in the middle of one.
    static void holdDuringLoad(bool hold);

    // Cached for the process once found; a service not found yet, or gone
    // since, is looked up again.
    static IQObjectLoadSave *cachedLoadSave();
    static IXmlUtils *cachedXmlUtils();
    static INameService *cachedNameService();

private:
    CSubCircuitHostServices() = delete;
};
