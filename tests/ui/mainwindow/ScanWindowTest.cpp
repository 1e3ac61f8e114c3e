// The serial scan in the window against vekio-sim, in English: clicks on an output and
// on the auto-refresh switch while it runs are refused with one warning each, and the
// scan goes on at its pace, with the search button's texts in the chosen language.
#include "MainWindowHarness.h"

#include "TestPaths.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "ui/AbToggleSwitch.h"
#include "ui/DxToggleSwitch.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainIoPage.h"
#include "ui/FrmMainToolbar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

TEST(ScanWindow, ClicksDuringAScanAreRefusedAndTheScanGoesOn)
{
    TSimRun sim{ProgramPath("vekio-sim")};
    ASSERT_TRUE(sim.Start(SetupOf(11).SimArgs() + QStringList{"--id", "2"})) << qPrintable(sim.Error());
    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(11), 0);
    w.Toolbar()->dxBarComboCommName->setCurrentText(sim.Link());
    w.Toolbar()->dxBarComboBaud->setCurrentText(QStringLiteral("115200"));
    w.ActionUartOpenExecute();
    ASSERT_TRUE(w.Core().MyComm().OpenStatus());
    w.DeviceBar()->cxTextEditUart->clear();

    QToolButton* search = w.DeviceBar()->dxBarButtonUartSearch;
    EXPECT_EQ(search->text(), QStringLiteral("Search"));
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_EQ(G().GSerialMode, smSearch);
    EXPECT_EQ(search->text(), QStringLiteral("Stop"));
    // Both modules answered: the scan is well under way.
    ASSERT_TRUE(WaitUntil([&] { return w.Core().ClientDataSet1().RecordCount() == 2; }, 10000));

    QTest::mouseClick(w.IoPage()->Switch(3), Qt::LeftButton);
    QTest::mouseClick(w.IoPage()->dxToggleSwitch1, Qt::LeftButton);
    EXPECT_EQ(G().GSerialMode, smSearch);
    EXPECT_FALSE(w.IoPage()->Switch(3)->IsOn());
    EXPECT_FALSE(w.IoPage()->dxToggleSwitch1->isChecked());
    EXPECT_FALSE(w.Core().AutoRefresh());
    const QString log = f.LogText();
    EXPECT_EQ(log.count(QStringLiteral("Scanning for devices, stop the scan first")), 2) << qPrintable(log);

    // The next requests go out one per step, none waiting for a reply.
    const int left = w.Core().Queue().Count();
    ASSERT_GT(left, 20);
    ASSERT_TRUE(WaitUntil([&] { return w.Core().Queue().Count() <= left - 10; }, 20000))
        << w.Core().Queue().Count() << " of " << left << " requests left";
    EXPECT_EQ(G().GSerialMode, smSearch);
    EXPECT_EQ(w.Core().Queue().TimedOutTotal(), 0);

    QTest::mouseClick(search, Qt::LeftButton); // "Stop"
    EXPECT_TRUE(w.Core().Queue().IsEmpty());
    EXPECT_EQ(search->text(), QStringLiteral("Search"));
    // Nothing in the log is Chinese in an English window.
    EXPECT_FALSE(f.LogText().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
        << qPrintable(f.LogText());
}

} // namespace
