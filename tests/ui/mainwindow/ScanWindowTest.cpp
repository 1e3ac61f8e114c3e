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
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

TEST(ScanWindow, ClicksDuringAScanAreRefusedAndTheScanGoesOn)
{
    TSimLauncher sim{ProgramPath("vekio-sim")};
    ASSERT_TRUE(sim.Start(SetupOf(11).SimArgs() + QStringList{"--id", "1", "--id", "2"})) << qPrintable(sim.Error());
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

    // The drop-down lists address and name of each module, the name column wide enough
    // for the longest name the list keeps; the box shows the address.
    QComboBox* lookup = w.DeviceBar()->cxLookupUartSearch;
    const QAbstractItemModel* list = lookup->model();
    ASSERT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerData(0, Qt::Horizontal).toString(), QStringLiteral("DevID"));
    EXPECT_EQ(list->headerData(1, Qt::Horizontal).toString(), QStringLiteral("DevName"));
    ASSERT_GE(list->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(list->index(r, 0).data().toString(), QString::number(r + 1));
        EXPECT_EQ(list->index(r, 1).data().toString(), QStringLiteral("SIM-KAPPA-NW-%1").arg(r + 1));
    }
    auto* columns = qobject_cast<QTreeView*>(lookup->view());
    ASSERT_NE(columns, nullptr);
    const QString longest(TScanList::NameLength, QLatin1Char('W'));
    EXPECT_GE(columns->columnWidth(1), columns->fontMetrics().horizontalAdvance(longest));
    lookup->showPopup();
    ASSERT_TRUE(WaitUntil([&] { return columns->isVisible(); }, 2000));
    EXPECT_GE(columns->viewport()->width(), columns->columnWidth(0) + columns->columnWidth(1));
    lookup->hidePopup();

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
