// The language drop-down re-captions the window both ways, and the choice reaches
// Cfg.ini when the program ends.
#include "MainWindowHarness.h"

#include "app/AppStartup.h"
#include "app/IniFile.h"
#include "app/ResourceStrings.h"
#include "app/Settings.h"
#include "link/ProcessValues.h"
#include "ui/Ab120Meter.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainParamPage.h"
#include "ui/FrmMainToolbar.h"
#include "ui/LargeButton.h"
#include "ui/VerticalGrid.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct TCaptions {
    QString query, useTcp, moduleInfo, devNameEditor, calibration, meter1, refresh, refreshState, crcSend, label1;
};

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
            w.findChild<QLabel*>("cxLabel1")->text()};
}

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
    return nullptr;
}

TEST(Language, TheMenuSwitchesTheCaptionsBothWaysAndTheChoiceIsStoredAtExit)
{
    QTemporaryDir dir;
    const TAppPaths paths(dir.path(), dir.path());
    // The program's own start and end around the window.
    TAppStartup startup(paths, QStringLiteral("vekio-test-%1").arg(QCoreApplication::applicationPid()));
    G().Reset();
    Settings().Reset();
    startup.Initialize();
    ASSERT_EQ(Settings().Sys.SystemLocale(), -1); // no Cfg.ini yet: the system's language (Chinese)
    G().GSelectType = 13;
    SetupOf(13).ApplyFlags();
    {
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
        EXPECT_TRUE(MenuItem(w, -1)->isChecked());
        EXPECT_TRUE(MenuItem(w, -1)->font().bold());
        EXPECT_FALSE(MenuItem(w, 0)->font().bold());
        EXPECT_EQ(w.Toolbar()->dxBarLargeButtonLang->toolTip(), "English (Original translation)");

        MenuItem(w, 0)->trigger();
        ExpectChinese(w);
        MenuItem(w, -1)->trigger();
        ExpectEnglish(w);
        w.close();
    }
    ASSERT_TRUE(startup.Finish());
    TIniFile cfg;
    ASSERT_TRUE(cfg.Load(paths.CfgIniPath()));
    EXPECT_EQ(cfg.ReadInteger("System", "Locale", -2), 0);
    EXPECT_EQ(cfg.ReadInteger("Select", "SelectType", -2), 13);
    // The sole copy wrote the translations at close, as UTF-16 with its mark.
    QFile language(paths.LanguageIniPath());
    ASSERT_TRUE(language.open(QIODevice::ReadOnly));
    EXPECT_EQ(language.read(2), QByteArray("\xFF\xFE", 2));
}

TEST(Language, ModelDeltaTakesTheChannelTextsOfItsReportBoxes)
{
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

} // namespace
