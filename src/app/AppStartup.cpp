/*
 * Brackets the program's run and decides at closing who may write shared data. FInitialized pairs
 * Initialize with Finish, so either does nothing when called out of turn and the destructor can
 * follow an explicit Finish.
 */
#include "AppStartup.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "LanguageSwitcher.h"
#include "PropStore.h"
#include "ResourceStrings.h"
#include "Settings.h"
#include "platform/ProcessCount.h"

qint32 InstanceCount = 0;

qint32 CountInstances()
{
    return ProcessCount(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TAppStartup::TAppStartup(const TAppPaths& paths, const QString& runOnceName) : FPaths(paths), FBlock(runOnceName) {}

TAppStartup::~TAppStartup()
{
    Finish();
}

void TAppStartup::Initialize()
{
    if (FInitialized)
        return;
    FInitialized = true;
    // Start-up goes on whatever the block says; nothing refuses a second instance.
    FBlock.Open();
    ResourceStrings().RegisterCustomStrings();
    Settings().LoadFromFile(FPaths.CfgIniPath());
}

bool TAppStartup::Finish()
{
    // True here only means that nothing was left to do; a repeated call does not report an earlier
    // failed save.
    if (!FInitialized)
        return true;
    FInitialized = false;
    // The result is kept until the end, so a failed save still unregisters the strings and
    // releases the block.
    const bool saved = Settings().SaveToFile(FPaths.CfgIniPath());
    ResourceStrings().UnregisterCustomStrings();
    FBlock.Release();
    return saved;
}

bool ApplyClosingRules(qint32 instanceCount, const TLanguageSwitcher& languages, const QList<TPropStore*>& stores)
{
    // A count of 0, when counting failed, is not sole either, and the stores stay inactive.
    const bool sole = instanceCount == 1;
    for (TPropStore* store : stores)
        if (store)
            store->SetActive(sole);
    return languages.SaveTranslations(instanceCount);
}
