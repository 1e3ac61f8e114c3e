/*
 * Settles the data directory once, in the constructor; the free functions at the end build a new
 * TAppPaths each time, so each call tests the directory again.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// cleanPath drops a trailing slash except on the root, hence the test before one is added.
QString WithSeparator(const QString& dir)
{
    QString d = QDir::cleanPath(QDir(dir).absolutePath());
    if (!d.endsWith(u'/'))
        d += u'/';
    return d;
}

} // namespace

TAppPaths::TAppPaths(const QString& exeDir, const QString& fallbackDir) : FExeDir(WithSeparator(exeDir))
{
    const QFileInfo info(FExeDir);
    FDataDir = info.isDir() && info.isWritable() ? FExeDir : WithSeparator(fallbackDir);
}

TAppPaths TAppPaths::Default()
{
    return TAppPaths(QCoreApplication::applicationDirPath(),
                     QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString ExeDir()
{
    return TAppPaths::Default().ExeDir();
}
QString CfgIniPath()
{
    return TAppPaths::Default().CfgIniPath();
}
QString LanguageIniPath()
{
    return TAppPaths::Default().LanguageIniPath();
}
