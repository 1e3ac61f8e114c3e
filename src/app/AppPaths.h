#pragma once
#include <QString>

// Where the program keeps its files. They live beside the executable (portable use) when
// that directory is writable, else in the per-user configuration directory.
class TAppPaths {
public:
    // exeDir: directory of the executable; fallbackDir: where the files go when exeDir
    // cannot be written.
    TAppPaths(const QString& exeDir, const QString& fallbackDir);

    // The running program's paths: its executable's directory and
    // QStandardPaths::AppConfigLocation.
    static TAppPaths Default();

    // Directory of the executable, ending in a separator.
    QString ExeDir() const { return FExeDir; }
    // Directory of the files below, ending in a separator.
    QString DataDir() const { return FDataDir; }
    QString CfgIniPath() const { return FDataDir + QStringLiteral("Cfg.ini"); }
    QString LanguageIniPath() const { return FDataDir + QStringLiteral("Language.ini"); }
    // The window property store "VekIO".
    QString PropsIniPath() const { return FDataDir + QStringLiteral("VekIO.ini"); }

private:
    QString FExeDir;
    QString FDataDir;
};

// The running program's paths, computed anew on each call.
QString ExeDir();
QString CfgIniPath();
QString LanguageIniPath();
