/*
 * Bridges the host's file-based project save and load to byte arrays by way of QTemporaryFile,
 * which deletes its file when it goes out of scope. saveProject lets the host write to a fresh
 * temporary path and reads the bytes back. loadProject writes the bytes to a temporary file and
 * has the host open it.
 */
#include "hostprojecttransfer.h"

#include "iprojectpart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

namespace HostProjectTransfer {

namespace {

// QTemporaryFile replaces the XXXXXX with a unique part and keeps the suffix after it.
QString temporaryTemplate()
{
    return QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("subckt-XXXXXX.vmproj"));
}

} // namespace

bool saveProject(IProjectPart *project, QByteArray *bytes, QString *error)
{
    // Cleared first so bytes is empty on every failure path.
    bytes->clear();
    if (!project) {
        *error = QStringLiteral("The host offers no project service.");
        return false;
    }
    QTemporaryFile file(temporaryTemplate());
    if (!file.open()) {
        *error = QStringLiteral("Could not create a temporary project file: %1").arg(file.errorString());
        return false;
    }
    const QString path = file.fileName();
    // Closed but not deleted, so the path stays reserved while the host writes to it; the file is
    // removed when file is destroyed.
    file.close();
    if (!project->saveProject(path)) {
        *error = QStringLiteral("The host could not save the circuit as a project.");
        return false;
    }
    // Read by name: the host may have replaced the file rather than written into it.
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Could not read the saved project back: %1").arg(written.errorString());
        return false;
    }
    *bytes = written.readAll();
    // An empty read counts as failure, matching loadProject, which refuses empty bytes.
    if (bytes->isEmpty()) {
        *error = QStringLiteral("The host saved an empty project.");
        return false;
    }
    return true;
}

bool loadProject(IProjectPart *project, const QByteArray &bytes, QString *error)
{
    if (!project) {
        *error = QStringLiteral("The host offers no project service.");
        return false;
    }
    if (bytes.isEmpty()) {
        *error = QStringLiteral("The sub-circuit holds no circuit.");
        return false;
    }
    QTemporaryFile file(temporaryTemplate());
    // Every byte must be written and flushed before closing, or the host could open a short file.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("Could not write a temporary project file: %1").arg(file.errorString());
        return false;
    }
    file.close();
    if (!project->loadProject(file.fileName())) {
        *error = QStringLiteral("The host could not open the sub-circuit's circuit.");
        return false;
    }
    return true;
}

} // namespace HostProjectTransfer
