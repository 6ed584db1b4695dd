/*
 * Named so a host finds it among the component's children.
 */
#include "csubcircuitupdatenotifier.h"

CSubCircuitUpdateNotifier::CSubCircuitUpdateNotifier(QObject *component)
    : QObject(component)
{
    setObjectName(QStringLiteral("entryUpdates"));
}
