/*
 * Puts the program's start-up and exit to work on a settings file in a temporary directory.
 * Initialize loads the file into the settings objects and the process-wide values behind G(), the
 * run changes them in memory, and Finish writes them back. Tests prepare the file before a run or
 * reopen it with TIniFile afterwards, and reset the process state where a second run must depend
 * on the file alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "app/AppStartup.h"
#include "app/IniFile.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProcessState();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { ResetProcessState(); }

    // The second directory lies inside the temporary one as well, so nothing written there would
    // outlast the test.
    TAppPaths Paths() const { return TAppPaths(dir.path(), dir.filePath(QStringLiteral("fallback"))); }
    QString Cfg() const { return Paths().CfgIniPath(); }
    // One run of the program: start-up, what the run changes, exit.
    template <typename During> bool Run(During during)
    {
        // The process id keeps the names of test processes running at the same time apart.
        TAppStartup startup(Paths(), QStringLiteral("vekio-test-block-%1").arg(QCoreApplication::applicationPid()));
        startup.Initialize();
        during();
        // The result is that of the final save, so asserting on Run also asserts that the file
        // could be written.
        return startup.Finish();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsTest, NoFileGivesDefaultsAndExitWritesEveryKeyButWaitModuleRespond)
{
    ASSERT_TRUE(Run([] {
        const TProcessValues& g = G();
        EXPECT_EQ(Settings().Opt.ATUartSendIntervalMs(), 1200);
        EXPECT_EQ(Settings().Opt.ATUdpSendIntervalMs(), 1000);
        EXPECT_EQ(Settings().Opt.ATMaxReSendNum(), 3);
        EXPECT_TRUE(Settings().Opt.ATWaitModuleRespond());
        EXPECT_TRUE(Settings().Opt.ATShowStream());
        EXPECT_EQ(g.GDelaySend, 10);
        EXPECT_EQ(g.GDevId, 0);
        EXPECT_EQ(g.GSelectType, 0);
        EXPECT_EQ(g.GNetPort, 28899);
        for (int n = 1; n <= 4; ++n) {
            EXPECT_FALSE(g.IsEletric(n));
            EXPECT_TRUE(g.IsVoltage(n));
        }
        EXPECT_EQ(Settings().Sys.SystemLocale(), -1);
        EXPECT_EQ(Settings().Sys.SystemLogShow(), 0);
        EXPECT_TRUE(Settings().FwUp.FwUpChkMac());
        EXPECT_TRUE(Settings().FwUp.FwUpPath().isEmpty());
    }));

    TIniFile ini;
    ASSERT_TRUE(ini.Load(Cfg()));
    // Sections and keys are compared as ordered lists, so their order in the file counts too.
    // WaitModuleRespond is read at start-up, with true as its default, but is not among the keys
    // written.
    const QList<QPair<QString, QStringList>> expected = {
        {"FwUp", {"DevMac", "DevIp", "LoIp", "Path", "ChkMac"}},
        {"System", {"Locale", "LogShow"}},
        {"AT", {"ATUartSendIntervalMs", "ATUdpSendIntervalMs", "ATMaxReSendNum", "ShowStream", "DelaySend"}},
        {"Device",
         {"DevId", "IsEletric1", "IsEletric2", "IsEletric3", "IsEletric4", "IsVoltage1", "IsVoltage2", "IsVoltage3",
          "IsVoltage4"}},
        {"Cloud", {"UserName"}},
        {"Select", {"SelectType"}},
        {"NET", {"NETPort"}},
    };
    QStringList sections;
    for (const auto& [section, keys] : expected) {
        sections << section;
        EXPECT_EQ(ini.Keys(section), keys) << qPrintable(section);
    }
    EXPECT_EQ(ini.Sections(), sections);
    EXPECT_EQ(ini.ReadString("AT", "ShowStream", ""), "1");
    EXPECT_EQ(ini.ReadString("Device", "IsVoltage1", ""), "1");
    EXPECT_EQ(ini.ReadString("Device", "IsEletric1", ""), "0");
    EXPECT_EQ(ini.ReadString("NET", "NETPort", ""), "28899");
    // The default -1 is written as it stands, so a run in which no language is selected leaves the
    // choice open for the next one.
    EXPECT_EQ(ini.ReadString("System", "Locale", ""), "-1");
}

TEST_F(SettingsTest, ValuesChangedDuringARunAreRestoredAtTheNext)
{
    ASSERT_TRUE(Run([] {
        G().GDevId = 7;
        G().GSelectType = 17;
        G().SetEletric(3, true);
        G().SetVoltage(3, false);
        G().GNetPort = 502;
        Settings().Sys.SetSystemLocale(2052);
        Settings().Sys.SetSystemLogShow(1);
        Settings().FwUp.SetFwUpPath(QStringLiteral("/srv/fw/omegax 1.2.bin"));
        Settings().FwUp.SetFwUpChkMac(false);
        // The run switches this global and not the settings object. Finish takes the value from
        // here, as ATShowStream shows in the second run.
        ShowStream = false;
    }));
    // Without this reset the second run could pass on values left in memory, even if the file had
    // not been written or read.
    ResetProcessState();
    ASSERT_TRUE(Run([] {
        EXPECT_EQ(G().GDevId, 7);
        EXPECT_EQ(G().GSelectType, 17);
        EXPECT_TRUE(G().IsEletric(3));
        EXPECT_FALSE(G().IsVoltage(3));
        EXPECT_EQ(G().GNetPort, 502);
        EXPECT_EQ(Settings().Sys.SystemLocale(), 2052);
        EXPECT_EQ(Settings().Sys.SystemLogShow(), 1);
        EXPECT_EQ(Settings().FwUp.FwUpPath(), QStringLiteral("/srv/fw/omegax 1.2.bin"));
        EXPECT_FALSE(Settings().FwUp.FwUpChkMac());
        // The stream switch went to the file, but every run starts with it on.
        EXPECT_FALSE(Settings().Opt.ATShowStream());
        EXPECT_TRUE(ShowStream);
    }));
}

TEST_F(SettingsTest, ReadsHexAndKeepsTheLow16BitsOfPortAndPause)
{
    // 70000 is 65536 + 4464 and 65546 is 65536 + 10, so the low 16 bits are 4464 and 10. The 0x
    // prefix makes 0x10 read as 16, and text that is no number gives the default, here 1200.
    ASSERT_TRUE(WriteAll(Cfg(), "[Device]\nDevId=0x10\n[NET]\nNETPort=70000\n[AT]\nDelaySend=65546\n"
                                "ATMaxReSendNum=0x05\nATUartSendIntervalMs=junk\n"));
    ASSERT_TRUE(Run([] {
        EXPECT_EQ(G().GDevId, 16);
        EXPECT_EQ(G().GNetPort, 70000 & 0xFFFF);
        EXPECT_EQ(G().GDelaySend, 10);
        EXPECT_EQ(Settings().Opt.ATMaxReSendNum(), 5);
        EXPECT_EQ(Settings().Opt.ATUartSendIntervalMs(), 1200);
    }));
    TIniFile ini;
    ASSERT_TRUE(ini.Load(Cfg()));
    EXPECT_EQ(ini.ReadString("Device", "DevId", ""), "16");
    // The reduced value is what gets saved, so the 70000 is gone from the file after one run.
    EXPECT_EQ(ini.ReadString("NET", "NETPort", ""), "4464");
    // The timing values go back as read (the unreadable one as its default).
    EXPECT_EQ(ini.ReadString("AT", "ATMaxReSendNum", ""), "5");
    EXPECT_EQ(ini.ReadString("AT", "ATUartSendIntervalMs", ""), "1200");
}

TEST_F(SettingsTest, UnknownSectionsAndTheReadOnlyKeySurviveASave)
{
    ASSERT_TRUE(WriteAll(Cfg(), "[Custom]\n; kept\nfoo=bar\n\n[AT]\nWaitModuleRespond=0\nExtra=1\n"));
    ASSERT_TRUE(Run([] { EXPECT_FALSE(Settings().Opt.ATWaitModuleRespond()); }));
    TIniFile ini;
    ASSERT_TRUE(ini.Load(Cfg()));
    // The foreign section keeps its place at the top, so the save edits the existing text and puts
    // missing sections after it.
    EXPECT_EQ(ini.Sections().first(), QStringLiteral("Custom"));
    EXPECT_EQ(ini.ReadString("Custom", "foo", ""), "bar");
    EXPECT_TRUE(ini.Text().startsWith(QStringLiteral("[Custom]\n; kept\nfoo=bar\n")));
    // Exit does not write this key, but it must not drop it either: the user's 0 has to be there
    // for the next start.
    EXPECT_EQ(ini.ReadString("AT", "WaitModuleRespond", ""), "0");
    EXPECT_EQ(ini.ReadString("AT", "Extra", ""), "1");
}

TEST_F(SettingsTest, NothingIsWrittenWhileTheProgramRuns)
{
    // Start-up and exit are called directly here, because the test looks at the disk between the
    // two.
    TAppStartup startup(Paths(), QStringLiteral("vekio-test-block-%1").arg(QCoreApplication::applicationPid()));
    startup.Initialize();
    G().GDevId = 5;
    EXPECT_FALSE(QFile::exists(Cfg()));
    ASSERT_TRUE(startup.Finish());
    EXPECT_TRUE(QFile::exists(Cfg()));
    // Finishing twice writes once: the second call finds nothing to do.
    G().GDevId = 6;
    EXPECT_TRUE(startup.Finish());
    TIniFile ini;
    ASSERT_TRUE(ini.Load(Cfg()));
    // A second write would have stored the 6 set after the first Finish.
    EXPECT_EQ(ini.ReadInteger("Device", "DevId", 0), 5);
}

TEST(SettingsObjects, IgnoreAMissingIniObject)
{
    ResetProcessState();
    TIniOpt opt;
    // 9 differs from the default of 3, so a load that fell back to defaults without an ini object
    // would show.
    opt.SetATMaxReSendNum(9);
    opt.LoadSettings(nullptr);
    opt.SaveSettings(nullptr);
    EXPECT_EQ(opt.ATMaxReSendNum(), 9);
    TIniSys sys;
    sys.LoadSettings(nullptr);
    // Loading from null leaves the constructor's values in place, -1 here and true for the check
    // below.
    EXPECT_EQ(sys.SystemLocale(), -1);
    TIniFwUp fw;
    fw.LoadSettings(nullptr);
    EXPECT_TRUE(fw.FwUpChkMac());
}
