#pragma once
#include <QList>
#include <QString>

#include "AppPaths.h"
#include "RunOnceBlock.h"

class TLanguageSwitcher;
class TPropStore;

// Number of running processes of this program's executable (this one included), taken
// once while the main window is created; 0 when it could not be counted.
extern qint32 InstanceCount;

// Counts the running processes with this executable's file name.
qint32 CountInstances();

// What happens before the first window and after the last: the run-once block, the
// registration of the resource strings, and the settings, which are loaded here and
// written only when the program ends.
class TAppStartup {
public:
    explicit TAppStartup(const TAppPaths& paths,
                         const QString& runOnceName = QString::fromLatin1(TRunOnceBlock::DefaultName));
    ~TAppStartup();
    TAppStartup(const TAppStartup&) = delete;
    TAppStartup& operator=(const TAppStartup&) = delete;

    // Before any window: opens the run-once block, registers the resource strings, and
    // loads the option, system and upgrade settings from Cfg.ini.
    void Initialize();
    // After the windows are gone: writes Cfg.ini (upgrade, system, option settings),
    // unregisters the resource strings and releases the block. Runs once; false when
    // Cfg.ini could not be written.
    bool Finish();

    const TAppPaths& Paths() const { return FPaths; }
    const TRunOnceBlock& RunOnceBlock() const { return FBlock; }

private:
    TAppPaths FPaths;
    TRunOnceBlock FBlock;
    bool FInitialized = false;
};

// When the main window closes: only a sole instance writes what all instances share,
// the translations and the window properties. Returns whether the translations were
// written. The stores are made active (or not) here and write when their windows go.
bool ApplyClosingRules(qint32 instanceCount, const TLanguageSwitcher& languages, const QList<TPropStore*>& stores);
