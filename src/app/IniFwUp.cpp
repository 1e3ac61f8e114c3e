/*
 * Moves the firmware upgrade values between the members and the [FwUp] section of an INI file.
 * LoadSettings and SaveSettings work on a TIniFile the caller holds, and the two file variants
 * wrap them around a local one. A null pointer leaves both sides unchanged.
 */
#include "IniFwUp.h"

#include "IniFile.h"

namespace {
const QString FwUp = QStringLiteral("FwUp");
}

void TIniFwUp::LoadSettings(const TIniFile* Ini)
{
    if (!Ini)
        return;
    FFwUpDevMac = Ini->ReadString(FwUp, QStringLiteral("DevMac"), QString());
    FFwUpDevIp = Ini->ReadString(FwUp, QStringLiteral("DevIp"), QString());
    FFwUpLoIp = Ini->ReadString(FwUp, QStringLiteral("LoIp"), QString());
    FFwUpPath = Ini->ReadString(FwUp, QStringLiteral("Path"), QString());
    FFwUpChkMac = Ini->ReadBool(FwUp, QStringLiteral("ChkMac"), true);
    // Goes through the setter for its limits: 5000 in the file becomes 1024, 0 becomes 1, and text
    // that is no number gives 16.
    SetFwUpMaxImageMiB(Ini->ReadInteger(FwUp, QStringLiteral("MaxImageMiB"), DefaultMaxImageMiB));
}

void TIniFwUp::SaveSettings(TIniFile* Ini) const
{
    if (!Ini)
        return;
    Ini->WriteString(FwUp, QStringLiteral("DevMac"), FFwUpDevMac);
    Ini->WriteString(FwUp, QStringLiteral("DevIp"), FFwUpDevIp);
    Ini->WriteString(FwUp, QStringLiteral("LoIp"), FFwUpLoIp);
    Ini->WriteString(FwUp, QStringLiteral("Path"), FFwUpPath);
    Ini->WriteBool(FwUp, QStringLiteral("ChkMac"), FFwUpChkMac);
    // Written only once someone set it, so that a default file stays as it was.
    if (FFwUpMaxImageMiB != DefaultMaxImageMiB)
        Ini->WriteInteger(FwUp, QStringLiteral("MaxImageMiB"), FFwUpMaxImageMiB);
}

void TIniFwUp::LoadFromFile(const QString& FileName)
{
    TIniFile ini;
    ini.Load(FileName);
    LoadSettings(&ini);
}

bool TIniFwUp::SaveToFile(const QString& FileName) const
{
    TIniFile ini;
    // Reading the file first keeps its other sections and unknown lines, since Save writes the
    // whole contents.
    ini.Load(FileName);
    SaveSettings(&ini);
    return ini.Save(FileName);
}
