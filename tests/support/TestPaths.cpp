/*
 * Finds the build tree, the source tree and built programs from two environment variables, or else
 * from where the running test executable lies, a fallback that needs a live QCoreApplication.
 */
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString BuildDir()
{
    const QString env = qEnvironmentVariable("VEKIO_BUILD_DIR");
    if (!env.isEmpty())
        return env;
    // Test executables live in <build>/tests/<kind>/<area>/.
    return QDir(QCoreApplication::applicationDirPath() + "/../../..").absolutePath();
}

QString SourceDir()
{
    const QString env = qEnvironmentVariable("VEKIO_SOURCE_DIR");
    return env.isEmpty() ? QDir(BuildDir() + "/..").absolutePath() : env;
}

QString ProgramPath(const QString& name)
{
    return BuildDir() + "/apps/" + name + "/" + name;
}
