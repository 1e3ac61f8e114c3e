/*
 * Exercises where the program keeps its files, the named block that tells a first instance from a
 * later one, the property store, and the whole start-to-close sequence. Files live in temporary
 * directories and block names carry the process id, so parallel runs of this executable do not
 * disturb each other. The closing test joins the pieces: an initialized startup feeds its paths to
 * the language switcher and stores, the instance count decides whether they may write, and
 * finishing releases the block. That test works on process-wide settings and resource strings, so
 * it resets them before and after.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "app/AppPaths.h"
#include "app/AppStartup.h"
#include "app/LanguageSwitcher.h"
#include "app/PropStore.h"
#include "app/RunOnceBlock.h"

namespace {
// The process id separates concurrent test processes, while the tag separates tests inside one
// process; without both, a block left open elsewhere could make a first instance look like a
// second.
QString BlockName(const char* tag)
{
    return QStringLiteral("vekio-test-%1-%2").arg(QLatin1String(tag)).arg(QCoreApplication::applicationPid());
}
} // namespace

TEST(AppPaths, FilesGoBesideAWritableExecutableElseToTheUserDirectory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TAppPaths beside(dir.path(), dir.filePath(QStringLiteral("user")));
    EXPECT_EQ(beside.ExeDir(), dir.path() + u'/');
    EXPECT_EQ(beside.CfgIniPath(), dir.path() + QStringLiteral("/Cfg.ini"));
    EXPECT_EQ(beside.LanguageIniPath(), dir.path() + QStringLiteral("/Language.ini"));
    EXPECT_EQ(beside.PropsIniPath(), dir.path() + QStringLiteral("/VekIO.ini"));

    // This directory is not created, so nothing can be written beside the executable and the ini
    // paths move to the user directory. ExeDir still reports the location it was given.
    const TAppPaths elsewhere(dir.filePath(QStringLiteral("missing/bin")), dir.filePath(QStringLiteral("user")));
    EXPECT_EQ(elsewhere.ExeDir(), dir.filePath(QStringLiteral("missing/bin/")));
    EXPECT_EQ(elsewhere.CfgIniPath(), dir.filePath(QStringLiteral("user/Cfg.ini")));
    EXPECT_EQ(elsewhere.LanguageIniPath(), dir.filePath(QStringLiteral("user/Language.ini")));

    // The program's own paths start from its executable.
    EXPECT_EQ(ExeDir(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_TRUE(CfgIniPath().endsWith(QStringLiteral("/Cfg.ini")));
}

TEST(RunOnceBlock, FirstInstanceCreatesAZeroedBlockOthersOpenIt)
{
    const QString name = BlockName("block");
    TRunOnceBlock first(name);
    EXPECT_FALSE(first.HoldsHandle(0)); // not mapped yet
    ASSERT_TRUE(first.Open());
    EXPECT_TRUE(first.Created());
    EXPECT_EQ(first.Value(), 0u);
    // The mapped block holds 0, so a nonzero handle must not match it.
    EXPECT_FALSE(first.HoldsHandle(0x00401234u));

    // The first object is still alive here. That keeps the block in existence, so this open finds
    // it instead of creating it.
    TRunOnceBlock second(name);
    ASSERT_TRUE(second.Open());
    EXPECT_FALSE(second.Created());
    EXPECT_TRUE(second.IsMapped());
    EXPECT_EQ(second.Value(), 0u);

    // After the release even handle 0 must not match, although the block's value was 0: being
    // unmapped outranks the comparison.
    second.Release();
    EXPECT_FALSE(second.IsMapped());
    EXPECT_FALSE(second.HoldsHandle(0));
}

TEST(PropStore, RestoresAlwaysButStoresOnlyWhenActive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("VekIO.ini"));
    // The foreign [Other] section comes first so that the last check can prove that storing leaves
    // it in place.
    ASSERT_TRUE(WriteAll(path, "[Other]\nx=1\n[VekIO]\ncxGroupBoxLog.Width=371\ndxBarComboBaud.Text=115200\n"));

    TPropStore store(path, TPropStore::MainWindowProperties());
    ASSERT_TRUE(store.Restore());
    EXPECT_EQ(store.Value(QStringLiteral("cxGroupBoxLog.Width")), QStringLiteral("371"));
    EXPECT_EQ(store.Value(QStringLiteral("dxBarComboBaud.Text")), QStringLiteral("115200"));
    // A property absent from the file stays unset after Restore, so Value falls back to the
    // caller's default.
    EXPECT_FALSE(store.Has(QStringLiteral("TimerSend.Interval")));
    EXPECT_EQ(store.Value(QStringLiteral("TimerSend.Interval"), QStringLiteral("100")), QStringLiteral("100"));

    store.SetValue(QStringLiteral("cxGroupBoxLog.Width"), QStringLiteral("400"));
    store.SetValue(QStringLiteral("tmrRefresh.Interval"), QStringLiteral("1000"));
    const QByteArray before = ReadAll(path);
    EXPECT_FALSE(store.Store()); // inactive: a second instance
    EXPECT_EQ(ReadAll(path), before);

    // The values set while inactive were kept in memory, so activating the store is enough for
    // them to reach the file.
    store.SetActive(true);
    ASSERT_TRUE(store.Store());
    TPropStore again(path, TPropStore::MainWindowProperties());
    ASSERT_TRUE(again.Restore());
    EXPECT_EQ(again.Value(QStringLiteral("cxGroupBoxLog.Width")), QStringLiteral("400"));
    EXPECT_EQ(again.Value(QStringLiteral("tmrRefresh.Interval")), QStringLiteral("1000"));
    EXPECT_TRUE(ReadAll(path).startsWith("[Other]\nx=1\n"));
}

TEST(AppStartup, OnlyASoleInstanceWritesTheSharedFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ResetProcessState();
    // Both directories are the same, so the files land in the temporary directory whichever one is
    // picked.
    const TAppPaths paths(dir.path(), dir.path());
    TAppStartup startup(paths, BlockName("closing"));
    startup.Initialize();
    EXPECT_TRUE(startup.RunOnceBlock().IsMapped());
    EXPECT_TRUE(ResourceStrings().IsRegistered());

    TLanguageSwitcher languages(paths.LanguageIniPath(), Settings().Sys, ResourceStrings());
    languages.BuildLanguageMenu();
    languages.SelectLanguageByLocale(2052);
    TPropStore mainStore(paths.PropsIniPath(), TPropStore::MainWindowProperties());
    TPropStore selectStore(paths.PropsIniPath(), {});
    mainStore.SetValue(QStringLiteral("cxGroupBoxLog.Width"), QStringLiteral("371"));

    // Mark the file, so that any rewrite shows.
    ASSERT_TRUE(WriteAll(paths.LanguageIniPath(), ReadAll(paths.LanguageIniPath()) + QByteArray("\0", 1)));
    // The appended zero byte changes the content without relying on timestamps: equality with this
    // snapshot means no rewrite, and a difference means the file was written again.
    const QByteArray marked = ReadAll(paths.LanguageIniPath());

    // A count of 0 is refused just like 2 and 3; writing needs exactly one instance.
    for (qint32 count : {0, 2, 3}) {
        EXPECT_FALSE(ApplyClosingRules(count, languages, {&mainStore, &selectStore})) << count;
        EXPECT_EQ(ReadAll(paths.LanguageIniPath()), marked) << count;
        EXPECT_FALSE(mainStore.Active());
        EXPECT_FALSE(selectStore.Active());
        EXPECT_FALSE(mainStore.Store());
    }
    // The refused Store calls must not even have created the properties file.
    EXPECT_FALSE(QFileInfo::exists(paths.PropsIniPath()));

    EXPECT_TRUE(ApplyClosingRules(1, languages, {&mainStore, &selectStore}));
    EXPECT_NE(ReadAll(paths.LanguageIniPath()), marked);
    EXPECT_TRUE(mainStore.Active());
    EXPECT_TRUE(mainStore.Store());
    EXPECT_TRUE(QFileInfo::exists(paths.PropsIniPath()));

    // Finish comes after the closing rules because it unregisters the resource strings and unmaps
    // the block.
    ASSERT_TRUE(startup.Finish());
    EXPECT_FALSE(ResourceStrings().IsRegistered());
    EXPECT_FALSE(startup.RunOnceBlock().IsMapped());
    EXPECT_TRUE(QFileInfo::exists(paths.CfgIniPath())); // written whatever the count
    ResetProcessState();
}

TEST(AppStartup, CountsItsOwnExecutable)
{
    // The test runner may start other copies of this executable at the same time.
    EXPECT_GE(CountInstances(), 1);
}
