/*
 * Carries the chosen language and the log pane state to and from [System], with -1 and 0 for
 * missing or unusable numbers; a null pointer changes nothing.
 */
#include "IniSys.h"

#include "IniFile.h"

namespace {
const QString System = QStringLiteral("System");
}

void TIniSys::LoadSettings(const TIniFile* Ini)
{
    if (!Ini)
        return;
    FSystemLocale = Ini->ReadInteger(System, QStringLiteral("Locale"), -1);
    FSystemLogShow = Ini->ReadInteger(System, QStringLiteral("LogShow"), 0);
}

void TIniSys::SaveSettings(TIniFile* Ini) const
{
    if (!Ini)
        return;
    Ini->WriteInteger(System, QStringLiteral("Locale"), FSystemLocale);
    Ini->WriteInteger(System, QStringLiteral("LogShow"), FSystemLogShow);
}

void TIniSys::LoadFromFile(const QString& FileName)
{
    TIniFile ini;
    ini.Load(FileName);
    LoadSettings(&ini);
}

bool TIniSys::SaveToFile(const QString& FileName) const
{
    TIniFile ini;
    // Keeps the file's other sections; a missing file starts out empty.
    ini.Load(FileName);
    SaveSettings(&ini);
    return ini.Save(FileName);
}
