/*
 * Loads and saves three settings parts through one file name.
 */
#include "Settings.h"

TSettings& Settings()
{
    static TSettings settings;
    return settings;
}

void TSettings::LoadFromFile(const QString& FileName)
{
    Opt.LoadFromFile(FileName);
    Sys.LoadFromFile(FileName);
    FwUp.LoadFromFile(FileName);
}

bool TSettings::SaveToFile(const QString& FileName) const
{
    bool ok = FwUp.SaveToFile(FileName);
    // The call stands left of ok so that an earlier failure does not skip it.
    ok = Sys.SaveToFile(FileName) && ok;
    ok = Opt.SaveToFile(FileName) && ok;
    return ok;
}
