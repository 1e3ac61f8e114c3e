#pragma once
#include "IniFwUp.h"
#include "IniOpt.h"
#include "IniSys.h"

// The three settings objects of the program: loaded from Cfg.ini before the first window
// exists and written back after the last one is gone (TAppStartup). Other code reads
// and changes them in memory only.
struct TSettings {
    TIniOpt Opt;
    TIniSys Sys;
    TIniFwUp FwUp;

    // Loads in the order option, system, firmware upgrade.
    void LoadFromFile(const QString& FileName);
    // Writes in the reverse order; false when a write failed.
    bool SaveToFile(const QString& FileName) const;
    void Reset() { *this = TSettings(); }
};

// The one instance of the process.
TSettings& Settings();
