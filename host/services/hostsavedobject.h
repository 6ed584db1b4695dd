#pragma once

#include <iqobjectloadsaveext.h>

// What HostObjectLoadSave saved of an object, apart from the document it was
// saved in: the record the interface defines, so that the project reader
// and a plug-in hand the loader the same kind.
using HostSavedObject = SavedObjectRecord;
