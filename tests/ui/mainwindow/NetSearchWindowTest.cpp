// The window's network search against simulated modules in a network namespace.
#include "MainWindowHarness.h"
#include "NetNs.h"
#include "device/DeviceCore.h"
#include "discovery/UdpTrx.h"
#include "link/ProcessValues.h"
#include "ui/FrmMainActions.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainParamPage.h"
#include "ui/VerticalGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs a whole search session: two simulated modules answer, the list fills, one row is picked,
// its settings are read and the list is cleared. The modules carry different device ids, 2 and 7,
// and names ending in the id, so each later check can tell which of the two the window is talking
// to.
TEST(NetSearchWindow, ASearchFillsTheLookupAndPickingARowReadsThatModule)
{
    TNetNs ns;
    NETNS_OR_SKIP(ns);
    // The namespace already has the module address ending at index 2; the second simulator needs
    // index 3 added before it can use it.
    ASSERT_TRUE(ns.AddModuleAddress(0, 3));
    // Two modules: one with a long name that the table cuts, one to be picked.
    TSimLauncher other, sim;
    other.SetNetNs(ns.ModuleNs(), ns.ModuleIp(0, 3));
    ASSERT_TRUE(other.Start(SetupOf(13).SimArgs() + QStringList{"--udp", ns.ModuleIp(0, 3), "--id", "2"},
                            TSimLauncher::TTransports::TcpOnly))
        << qPrintable(other.Error());
    sim.SetNetNs(ns.ModuleNs(), ns.ModuleIp(0, 2));
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs() + QStringList{"--udp", ns.ModuleIp(0, 2), "--id", "7"},
                          TSimLauncher::TTransports::TcpOnly))
        << qPrintable(sim.Error());

    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(13), 2052);
    TFrmMainDeviceBar* bar = w.DeviceBar();
    w.ActionUseTcpExecute();
    EXPECT_TRUE(bar->cxButtonUDPSearch->isVisible());
    // Both simulators have a TCP port of their own, and the box holds just one. It gets the port
    // of the module picked below, and must be set before the pick, which connects.
    bar->dxBarEditTcpSPort->setText(QString::number(sim.Port()));
    // A value neither module uses, so the 0 after the trigger can only come from the search
    // itself.
    G().GDevId = 9;

    w.Actions().ActionSearch->trigger();
    EXPECT_EQ(G().GDevId, 0); // a search starts from no device
    // Answers arrive through the event loop, so the test waits for the count label to reach both
    // modules before it looks at the table.
    ASSERT_TRUE(WaitUntil([&] { return bar->cxLabel7->text() == "2"; }, 5000)) << qPrintable(f.LogText());
    EXPECT_TRUE(w.Actions().ActionSearch->isEnabled());
    const QStandardItemModel& table = w.FoundDevices();
    int row = -1;
    // The order of the answers is not fixed, so the row is found by its address and not by
    // position.
    for (int r = 0; r < table.rowCount(); ++r)
        if (table.item(r, 0)->text() == ns.ModuleIp(0, 2))
            row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(table.item(row, 1)->text(), "SIM-LAMDA-NW-7");
    EXPECT_EQ(table.item(row, 3)->text(), "7");
    EXPECT_EQ(table.headerData(2, Qt::Horizontal).toString(), "DevMAC");
    // Nothing is picked until the user picks.
    EXPECT_TRUE(bar->cxLookupUDPSearch->currentText().isEmpty());
    EXPECT_TRUE(f.LogText().contains(ns.ToolIp() + ":48899 -> 255.255.255.255:48899"));

    bar->cxLookupUDPSearch->setCurrentIndex(row);
    // Setting the index from code does not emit activated in Qt; a user's pick does, so the signal
    // is sent by hand.
    Q_EMIT bar->cxLookupUDPSearch->activated(row);
    ASSERT_TRUE(WaitUntil([&] { return w.Core().ClientSocket1().IsConnected(); }, 5000));
    // The device id comes from column 3 of the picked row, so the read below goes to address 7
    // without the user typing it.
    EXPECT_EQ(G().GDevId, 7);
    EXPECT_EQ(G().GDevIp, ns.ModuleIp(0, 2));
    EXPECT_TRUE(bar->cxBtnWebpage->isVisible());

    w.dxBarLargeButtonQueryClick();
    ASSERT_TRUE(WaitUntil([&] { return w.Core().Queue().IsEmpty(); }, 30000));
    EXPECT_EQ(w.ParamPage()->cxVerticalGridParams->EditorValue("cxMultiEditorRowDevname", 0), "SIM-LAMDA-NW-7");
    // The queue also runs empty when a read fails, so the timeout count must be checked as well.
    EXPECT_EQ(w.Core().Queue().TimedOutTotal(), 0);

    // " 清空搜索记录" empties the list and the count.
    bar->dxBarButton1->trigger();
    // The table is a reference to the window's live model, so the same variable shows the cleared
    // list.
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(bar->cxLabel7->text(), "0");
    EXPECT_EQ(w.UdpTrx().Devices().Count(), 0);
    EXPECT_EQ(G().GDevId, 0);
}

// Covers two odd answers in one search: an address followed by a blank, which must still give the
// right device id and a usable address, and an answer sent by broadcast from a module outside the
// tool's subnet.
TEST(NetSearchWindow, ARowAnsweredWithBlanksGivesItsDeviceAddressAndABroadcastAnswerIsListed)
{
    TNetNs ns(2);
    NETNS_OR_SKIP(ns);
    const QString ip = ns.ModuleIp(0, 2);
    // This module writes a blank after its address: "198.18.0.2 ,MAC,NAME,7".
    TSimLauncher sim;
    sim.SetNetNs(ns.ModuleNs(), ip);
    ASSERT_TRUE(sim.Start(SetupOf(13).SimArgs() + QStringList{"--udp", ip, "--id", "7", "--report-ip", ip + " "},
                          TSimLauncher::TTransports::TcpOnly))
        << qPrintable(sim.Error());
    // This one, on the second wire, is set to a foreign subnet and answers by broadcast.
    const QString foreign = QStringLiteral("198.19.7.2");
    // The foreign address must exist on the second interface before the simulator is started with
    // it.
    ASSERT_TRUE(TNetNs::RunIn(ns.ModuleNs(), {"ip", "addr", "add", foreign + "/24", "dev", ns.ModuleIf(1)}));
    TSimLauncher far;
    far.SetNetNs(ns.ModuleNs(), foreign);
    ASSERT_TRUE(far.Start(SetupOf(13).SimArgs() + QStringList{"--udp", foreign, "--id", "6", "--answer-broadcast"},
                          TSimLauncher::TTransports::TcpOnly))
        << qPrintable(far.Error());

    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(13), 2052);
    TFrmMainDeviceBar* bar = w.DeviceBar();
    w.ActionUseTcpExecute();
    bar->dxBarEditTcpSPort->setText(QString::number(sim.Port()));
    w.Actions().ActionSearch->trigger();
    ASSERT_TRUE(WaitUntil([&] { return bar->cxLabel7->text() == "2"; }, 5000)) << qPrintable(f.LogText());
    const QStandardItemModel& table = w.FoundDevices();
    int row = -1, farRow = -1;
    for (int r = 0; r < table.rowCount(); ++r) {
        // Trimming here finds the row even if the blank were kept, so such a failure shows up in
        // the exact comparison below and not as a missing row.
        row = table.item(r, 0)->text().trimmed() == ip ? r : row;
        farRow = table.item(r, 0)->text() == foreign ? r : farRow;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(table.item(row, 0)->text(), ip); // listed as the address it is
    ASSERT_GE(farRow, 0);
    EXPECT_EQ(table.item(farRow, 3)->text(), "6");

    bar->cxLookupUDPSearch->setCurrentIndex(row);
    Q_EMIT bar->cxLookupUDPSearch->activated(row);
    ASSERT_TRUE(WaitUntil([&] { return w.Core().ClientSocket1().IsConnected(); }, 5000));
    EXPECT_EQ(G().GDevId, 7);
    // Compared without trimming: the address kept for the connection must have lost the blank too.
    EXPECT_EQ(G().GDevIp, ip);
    w.dxBarLargeButtonQueryClick();
    ASSERT_TRUE(WaitUntil([&] { return w.Core().Queue().IsEmpty(); }, 30000));
    EXPECT_EQ(w.ParamPage()->cxVerticalGridParams->EditorValue("cxMultiEditorRowDevname", 0), "SIM-LAMDA-NW-7");
    EXPECT_EQ(w.Core().Queue().TimedOutTotal(), 0);
}

// The search word and port typed in the boxes reach the UDP search only when network mode is
// chosen. Choosing it again while already in that mode takes the boxes over once more.
TEST(NetSearchWindow, SearchSettingsTakeEffectAtTheSwitchToNetworkMode)
{
    TWindowFixture f;
    TFrmMain& w = f.Make(SetupOf(19), 2052);
    TFrmMainDeviceBar* bar = w.DeviceBar();
    EXPECT_EQ(bar->dxBarEditSearchWord->text(), "omegax.local");
    EXPECT_EQ(w.UdpTrx().sSearchWord(), "omegax.local");
    bar->dxBarEditSearchWord->setText("OTHER");
    bar->dxBarEditSearchPort->setText("port");
    // Editing the box alone leaves the search word as it was.
    EXPECT_EQ(w.UdpTrx().sSearchWord(), "omegax.local");
    w.ActionUseTcpExecute();
    EXPECT_EQ(w.UdpTrx().sSearchWord(), "OTHER");
    // The word and the port are taken separately: the unusable port text leaves 48899 in force,
    // while the new word is accepted in the same step.
    EXPECT_EQ(w.UdpTrx().iSearchPort(), 48899); // not a number
    bar->dxBarEditSearchPort->setText("50000");
    w.ActionUseTcpExecute();
    EXPECT_EQ(w.UdpTrx().iSearchPort(), 50000);
}

} // namespace
