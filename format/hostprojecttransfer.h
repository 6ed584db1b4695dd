#pragma once

#include "subcircuit_export.h"

#include <QByteArray>
#include <QString>

class IProjectPart;

// Moves a project between the host and bytes in memory. The host reads and
// writes projects only as files, so each move goes through a temporary file
// of its own (never a fixed name in the library folder, which would clobber
// a user's file and collide between two programs sharing the library); the
// file is always removed.
namespace HostProjectTransfer {

// The host's current project as bytes. False, with error set, when the
// temporary file cannot be made or read back, or the host fails to save.
SUBCIRCUIT_EXPORT bool saveProject(IProjectPart *project, QByteArray *bytes, QString *error);
// Opens bytes as the host's project (the host sets its current one aside).
// False, with error set, when the temporary file cannot be written or the
// host refuses the project; the host's project is then unchanged.
SUBCIRCUIT_EXPORT bool loadProject(IProjectPart *project, const QByteArray &bytes, QString *error);

} // namespace HostProjectTransfer
