#pragma once
#include <QString>
#include <QtGlobal>

class TIniFile;

// System settings: section [System] of Cfg.ini.
class TIniSys {
public:
    // Windows language identifier of the chosen language; -1 when never chosen (the
    // system's language is used), 0 for English.
    qint32 SystemLocale() const { return FSystemLocale; }
    // 1 when the log pane was hidden at the last exit.
    qint32 SystemLogShow() const { return FSystemLogShow; }
    void SetSystemLocale(qint32 v) { FSystemLocale = v; }
    void SetSystemLogShow(qint32 v) { FSystemLogShow = v; }

    void LoadSettings(const TIniFile* Ini);
    void SaveSettings(TIniFile* Ini) const;
    void LoadFromFile(const QString& FileName);
    bool SaveToFile(const QString& FileName) const;

private:
    qint32 FSystemLocale = -1;
    qint32 FSystemLogShow = 0;
};
