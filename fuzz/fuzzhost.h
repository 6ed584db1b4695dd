#pragma once

// What every fuzz target shares: an offscreen application with the reference
// host and the plugin started as the application starts them, and a scratch
// folder for inputs that only a file path can carry.

#include "pluginhost.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace FuzzHost {

inline void start()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Readers warn about bad input; at fuzzing speed that is only noise.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false;default.warning=false");
    static int argc = 1;
    static char name[] = "subckt-fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    PluginHost::cleanLibrary();
    if (!PluginHost::start())
        std::abort();
}

inline QString scratchDirectory()
{
    static const QString path = [] {
        const QString dir = QDir::tempPath() + QStringLiteral("/subckt-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(dir);
        return dir;
    }();
    return path;
}

// Writes the input to path, whole.
inline void writeInput(const QString &path, const uint8_t *data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
}

} // namespace FuzzHost
