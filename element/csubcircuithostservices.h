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
    // Fresh look-up each call.
    static ICircuitElementFactory *elementFactory();
    static INameService *nameService();

    // Cached for the process once found; a service not found yet, or gone
    // since, is looked up again.
    static IQObjectLoadSave *cachedLoadSave();
    static IXmlUtils *cachedXmlUtils();
    static INameService *cachedNameService();

private:
    CSubCircuitHostServices() = delete;
};
