// The language drop-down re-captions the window both ways, and the choice reaches
// Cfg.ini when the program ends.
#include "MainWindowHarness.h"

#include "app/AppStartup.h"
#include "app/IniFile.h"
#include "app/LanguageFile.h"
#include "app/Localizer.h"
#include "app/ResourceStrings.h"
#include "app/Settings.h"
#include "link/ProcessValues.h"
#include "ui/Ab120Meter.h"
#include "ui/AbToggleSwitch.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainLogPane.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LargeButton.h"
#include "ui/RawConsole.h"
#include "ui/VerticalGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Runs the main window through its language menu and compares a sample of captions from the
// toolbar, both pages, the console and the actions with fixed Chinese and English texts. The first
// test wraps the window in the program's own startup and finish, so it can also check what reaches
// the files on disk. The others use the window fixture to check a model's channel texts, the
// lifetime of a clicked menu item, and the log warnings with and without a translator's text.
struct TCaptions {
    QString query, useTcp, moduleInfo, devNameEditor, calibration, meter1, refresh, refreshState, crcSend, label1;
};

// The widgets without a direct accessor are found by object name, and findChild returns null for
// an unknown name, so renaming one of them in the window means changing it here too.
TCaptions Read(TFrmMain& w)
{
    TVerticalGrid* grid = w.ParamPage()->cxVerticalGridParams;
    return {w.Toolbar()->dxBarLargeButtonQuery->text(),
            w.findChild<QAction*>("ActionUseTcp")->text(),
            w.findChild<QGroupBox*>("cxGroupBox3")->title(),
            grid->EditorCaption("cxMultiEditorRowDevname", 0),
            grid->CategoryCaption("cxVerticalGridPCatRowCalibration"),
            w.IoPage()->Meter(1)->SignalName(),
            w.IoPage()->dxToggleSwitch1->text(),
            w.IoPage()->dxToggleSwitch1->StateText(),
            w.findChild<QPushButton*>("cxButtonSendAddCRC")->text(),
            w.IoPage()->cxLabel1->text()};
}

// The state text is expected to be the "off" one, so auto refresh must not be running when this is
// called.
void ExpectChinese(TFrmMain& w)
{
    const TCaptions c = Read(w);
    EXPECT_EQ(c.query, "读取参数");
    EXPECT_EQ(c.useTcp, "通过网络操作");
    EXPECT_EQ(c.moduleInfo, "模块信息");
    EXPECT_EQ(c.devNameEditor, "设备名称");
    EXPECT_EQ(c.calibration, "校准");
    EXPECT_EQ(c.meter1, "电压1（V）");
    EXPECT_EQ(c.refresh, "自动刷新");
    EXPECT_EQ(c.refreshState, "关");
    EXPECT_EQ(c.crcSend, "校验并发送");
    EXPECT_EQ(c.label1, "MCU软件版本:");
}

// Called for models 13 and 11, so a caption added here has to be the same for both.
void ExpectEnglish(TFrmMain& w)
{
    const TCaptions c = Read(w);
    EXPECT_EQ(c.query, "Read Params");
    EXPECT_EQ(c.useTcp, "Operate via Network");
    EXPECT_EQ(c.moduleInfo, "Module Info");
    EXPECT_EQ(c.devNameEditor, "Device Name");
    EXPECT_EQ(c.calibration, "Calibration");
    EXPECT_EQ(c.meter1, "voltage1(V)");
    EXPECT_EQ(c.refresh, "Auto Refresh");
    EXPECT_EQ(c.refreshState, "off");
    EXPECT_EQ(c.crcSend, "Add CRC and Send");
    EXPECT_EQ(c.label1, "MCU Software Version:");
}

// The language menu's item for a tag: English is -1.
QAction* MenuItem(TFrmMain& w, int tag)
{
    for (QAction* a : w.Toolbar()->dxBarPopupMenuLang->actions())
        if (a->data().toInt() == tag)
            return a;
    // Null means no item has that tag. Callers that are not sure the menu is filled test for it
    // first.
    return nullptr;
}

TEST(Language, TheMenuSwitchesTheCaptionsBothWaysAndTheChoiceIsStoredAtExit)
{
    QTemporaryDir dir;
    const TAppPaths paths(dir.path(), dir.path());
    // The program's own start and end around the window.
    TAppStartup startup(paths, QStringLiteral("vekio-test-%1").arg(QCoreApplication::applicationPid()));
    // The globals and settings are shared by the tests in this process, so values left by an
    // earlier test are cleared before startup reads its own.
    G().Reset();
    Settings().Reset();
    startup.Initialize();
    ASSERT_EQ(Settings().Sys.SystemLocale(), -1); // no Cfg.ini yet: the system's language (Chinese)
    // The model is chosen after Initialize and before the window is built, and the same number is
    // expected in Cfg.ini at the end.
    G().GSelectType = 13;
    SetupOf(13).ApplyFlags();
    {
        // The inner scope destroys the window before Finish runs, the order in which the program
        // itself ends.
        TFrmMain w(paths, TestHooks());
        w.show();
        ExpectChinese(w);
        QMenu* menu = w.Toolbar()->dxBarPopupMenuLang;
        ASSERT_EQ(menu->actions().size(), 2); // English and Simplified Chinese
        QAction* english = MenuItem(w, -1);
        QAction* chinese = MenuItem(w, 0);
        ASSERT_TRUE(english && chinese);
        EXPECT_EQ(english->text(), "English");
        EXPECT_TRUE(chinese->isChecked());
        EXPECT_TRUE(chinese->font().bold());
        EXPECT_FALSE(english->font().bold());
        EXPECT_FALSE(english->icon().isNull()); // flags
        EXPECT_FALSE(chinese->icon().isNull());

        english->trigger();
        ExpectEnglish(w);
        // The item is looked up again rather than taken from the pointer above, because a language
        // change rebuilds the menu and the old action may be gone.
        EXPECT_TRUE(MenuItem(w, -1)->isChecked());
        EXPECT_TRUE(MenuItem(w, -1)->font().bold());
        EXPECT_FALSE(MenuItem(w, 0)->font().bold());
        EXPECT_EQ(w.Toolbar()->dxBarLargeButtonLang->toolTip(), "English (Original translation)");

        MenuItem(w, 0)->trigger();
        ExpectChinese(w);
        // The test ends on English on purpose: the run began in Chinese, so the stored value has
        // to come from the menu choice.
        MenuItem(w, -1)->trigger();
        ExpectEnglish(w);
        w.close();
    }
    ASSERT_TRUE(startup.Finish());
    TIniFile cfg;
    ASSERT_TRUE(cfg.Load(paths.CfgIniPath()));
    // English is stored as locale 0, although its menu tag is -1; a stored -1 would mean the
    // system's language. The default of -2 makes a missing key fail instead of passing for either.
    EXPECT_EQ(cfg.ReadInteger("System", "Locale", -2), 0);
    EXPECT_EQ(cfg.ReadInteger("Select", "SelectType", -2), 13);
    // The sole copy wrote the translations at close, as UTF-16 with its mark.
    QFile language(paths.LanguageIniPath());
    ASSERT_TRUE(language.open(QIODevice::ReadOnly));
    // FF FE is the byte order mark of little-endian UTF-16. The explicit length compares exactly
    // two bytes.
    EXPECT_EQ(language.read(2), QByteArray("\xFF\xFE", 2));
}

TEST(Language, ModelDeltaTakesTheChannelTextsOfItsReportBoxes)
{
    // Model 17 takes its text from a different resource than model 13, which serves as the
    // contrast. Both windows start in English.
    for (const int model : {17, 13}) {
        TWindowFixture f;
        TFrmMain& w = f.Make(SetupOf(model), 0);
        const QString e1 = w.findChild<QAbstractButton*>("CheckBoxEnableE1")->text();
        if (model == 17)
            EXPECT_EQ(e1, ResStr(TRes::rescxLblAIreport1));
        else
            EXPECT_EQ(e1, ResStr(TRes::rescxLblAI1report));
    }
}

// A language chosen from the menu: the item clicked outlives its own click (the menu is
// rebuilt only once the click's handler has returned), and the rebuilt menu marks it.
TEST(Language, TheMenuIsRebuiltAfterTheClickOnItsItemHasReturned)
{
    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(11), 2052);
    ASSERT_TRUE(WaitUntil([&] { return MenuItem(w, -1) != nullptr; }, 2000));
    // QPointer turns null when the action is destroyed, which lets the test watch the item without
    // owning it.
    QPointer<QAction> english = MenuItem(w, -1);
    // Starts false, so the check below also fails if the handler is never called.
    bool aliveAfterHandler = false;
    // Connected after the menu's own handler: runs once that has returned.
    QObject::connect(english, &QAction::triggered, [&] { aliveAfterHandler = !english.isNull(); });
    // Slots run in the order they were connected and trigger() returns after the last one, so the
    // flag is already set on the next line.
    english->trigger();
    EXPECT_TRUE(aliveAfterHandler);
    ASSERT_FALSE(english.isNull());
    // The old item is still in place here and already carries the mark, before the menu is
    // rebuilt.
    EXPECT_TRUE(english->isChecked());
    EXPECT_TRUE(english->font().bold());
    ExpectEnglish(w);

    // The pointer going null is the sign that the old items were deleted. The lookups after it
    // therefore reach the new ones.
    ASSERT_TRUE(WaitUntil([&] { return english.isNull(); }, 2000)) << "the menu was not rebuilt";
    ASSERT_NE(MenuItem(w, -1), nullptr);
    EXPECT_TRUE(MenuItem(w, -1)->isChecked());
    EXPECT_TRUE(MenuItem(w, -1)->font().bold());
    EXPECT_FALSE(MenuItem(w, 0)->font().bold());
}

// The warnings the window and its core write to the log, and the serial search
// button's two texts, follow the chosen language; a translator's text in Language.ini
// wins over the built-in one.
TEST(Language, WarningsAndTheSearchButtonFollowTheLanguage)
{
    // The expected texts are UTF-8 literals, converted with fromUtf8 where they are compared.
    struct TrCase {
        const char* name;
        qint32 locale;
        const char* fileText; // resWarnPortNotOpen in the file's [2052] section, or none
        const char* portNotOpen;
        const char* search;
        const char* stop;
        const char* helpStart;
    };
    // The third case differs from the second only in the warning: the file's text replaces that
    // one string, while the search, stop and help texts stay built in.
    const TrCase cases[] = {
        {"English", 0, nullptr, "Serial port is not open", "Search", "Stop", "Type the bytes"},
        {"Chinese", 2052, nullptr, "串口未打开", "搜索", "停止", "请在输入框内"},
        {"Chinese, a translator's text", 2052, "串口还没有打开", "串口还没有打开", "搜索", "停止", "请在输入框内"},
    };
    const QRegularExpression cjk(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    for (const TrCase& c : cases) {
        TWindowFixture f;
        TrLanguageFileData file = LanguageFile::Parse(DefaultLanguageFile());
        // The default file holds one language, which is why index 0 can be edited below.
        ASSERT_EQ(file.Languages.size(), 1);
        if (c.fileText)
            file.Languages[0].Translations[QStringLiteral("resWarnPortNotOpen")] = QString::fromUtf8(c.fileText);
        QFile ini(f.Paths().LanguageIniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(LanguageFile::Serialize(file));
        // The file has to be written and closed before the window is made, so that the window
        // finds the complete text when it starts.
        ini.close();

        TFrmMain& w = f.Make(SetupOf(11), c.locale);
        QTest::mouseClick(w.ParamPage()->cxButtonRestart, Qt::LeftButton); // the port is closed
        QTest::mouseClick(w.IoPage()->Switch(1), Qt::LeftButton);
        QTest::mouseClick(w.LogPane()->RawConsole->cxButton1, Qt::LeftButton); // help
        const QString log = f.LogText();
        // Two clicks need the port, restart and output switch 1, and each logs the warning once.
        // The help click adds no third.
        EXPECT_EQ(log.count(QString::fromUtf8(c.portNotOpen)), 2) << c.name << ": " << qPrintable(log);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.helpStart))) << c.name << ": " << qPrintable(log);
        // In English, no character from U+4E00 to U+9FFF may appear anywhere in the log, which
        // also catches an untranslated message that the test does not name.
        if (c.locale == 0) {
            EXPECT_FALSE(log.contains(cjk)) << qPrintable(log);
        }
        EXPECT_EQ(w.DeviceBar()->dxBarButtonUartSearch->text(), QString::fromUtf8(c.search)) << c.name;
        EXPECT_EQ(w.findChild<QAction*>("ActionUartStop")->text(), QString::fromUtf8(c.stop)) << c.name;
    }
}

} // namespace
