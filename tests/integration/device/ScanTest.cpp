#include "CoreHarness.h"

namespace {

// A serial scan of a line with modules at 1, 7 and 253 lists exactly those, in
// order, with their names; the search button comes back after address 253.
TEST(ScanTest, ListsExactlyTheAddressesThatAnswer)
{
    auto timer = std::make_unique<TFastTickTimer>();
    TFastTickTimer* clock = timer.get();
    CoreHarness h(11, std::move(timer));
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs({"--id", "1", "--id", "7", "--id", "253"}))) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseSerial(sim.Link(), 0, QStringLiteral("9600")));

    h.Core->ActionUartSearchExecute();
    ASSERT_EQ(h.View.searchActions, QList<bool>{true});
    EXPECT_EQ(G().GSerialMode, smSearch);
    EXPECT_EQ(G().GDevId, 0);
    ASSERT_TRUE(WaitUntil([&] { return h.View.searchActions.size() == 2; }, 60000));
    EXPECT_FALSE(h.View.searchActions.last());
    EXPECT_EQ(clock->Interval(), 100); // one step per 100 ms at 9600 baud
    ASSERT_TRUE(WaitUntil([] { return G().GSerialMode == smNormal; }, 5000));

    const QList<TScanList::Record>& list = h.Core->ClientDataSet1().Records();
    ASSERT_EQ(list.size(), 3);
    const int ids[] = {1, 7, 253};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].DevID, ids[i]);
        EXPECT_EQ(list[i].DevName, QStringLiteral("SIM-KAPPA-NW-%1").arg(ids[i]));
    }
    EXPECT_EQ(h.View.deviceCounts.last(), QStringLiteral("3"));
    EXPECT_TRUE(h.Core->Queue().IsEmpty());
    // Scan probes wait for no reply: they are not counted as the link's requests.
    EXPECT_EQ(h.Core->Stats().Sent(), 0);
    EXPECT_EQ(h.Core->Stats().Unexpected(), 0);
}

// At 115200 baud a scan steps every 100 ms. Clicks on an output, the auto-refresh
// switch, a refresh tick, "读取参数", a module command and a raw frame during the scan
// are each refused with one warning; the line stays in scan mode, the remaining requests go
// out once each at the scan's pace (none waits for a reply, none times out) and the
// module behind them is still found.
TEST(ScanTest, CommandsDuringAScanAreRefusedAndTheScanKeepsItsPace)
{
    auto timer = std::make_unique<TFastTickTimer>();
    TFastTickTimer* clock = timer.get();
    CoreHarness h(11, std::move(timer));
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs({"--id", "1", "--id", "200"}))) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseSerial(sim.Link(), 0, QStringLiteral("115200")));

    h.Core->ActionUartSearchExecute();
    ASSERT_TRUE(WaitUntil([&] { return h.Core->ClientDataSet1().RecordCount() == 1; }, 30000));
    ASSERT_TRUE(h.Core->Scanning());
    const int pending = h.Core->Queue().Count();
    ASSERT_GT(pending, 100);
    h.Pane.Clear();

    const std::function<void()> refused[] = {
        [&] { h.Core->AbToggleSwitch1MouseDown(3); },
        [&] { h.Core->dxToggleSwitch1Click(true); },
        [&] { h.Core->tmrRefreshTimer(); },
        [&] { h.Core->dxBarLargeButtonQueryClick(); },
        [&] { h.Core->cxButtonRestartClick(); },
        [&] { h.Core->SendRawFrame(QStringLiteral("01 03 00 00 00 01"), true); },
    };
    for (const auto& action : refused) {
        action();
        EXPECT_EQ(G().GSerialMode, smSearch);
    }
    const QString busy = QStringLiteral("正在搜索设备，请先停止搜索");
    EXPECT_EQ(h.Pane.Texts().filter(busy).size(), 6) << h.Pane.Texts().join(u'|').toStdString();
    EXPECT_TRUE(h.Pane.Texts().filter(QStringLiteral("01 03 00 00 00 01")).isEmpty()); // nothing sent
    EXPECT_FALSE(h.Core->AutoRefresh());
    EXPECT_FALSE(h.View.autoRefresh.isEmpty() || h.View.autoRefresh.last());
    EXPECT_FALSE(h.Core->Io().SwitchState(3).on);
    EXPECT_LE(h.Core->Queue().Count(), pending); // nothing joined the scan's requests
    ASSERT_NE(h.Core->Queue().Head(), nullptr);
    EXPECT_EQ(h.Core->Queue().Head()->Status, osUnExecuted);

    ASSERT_TRUE(WaitUntil([&] { return h.View.searchActions.size() == 2; }, 60000))
        << "the scan stalled with " << h.Core->Queue().Count() << " requests left";
    EXPECT_EQ(clock->Interval(), 100);
    EXPECT_TRUE(h.Pane.Texts().filter(QStringLiteral("数据超时")).isEmpty());
    EXPECT_EQ(h.Core->Queue().TimedOutTotal(), 0);
    const QList<TScanList::Record>& list = h.Core->ClientDataSet1().Records();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].DevID, 200);

    // Once the last request is out the commands run again.
    EXPECT_FALSE(h.Core->Scanning());
    h.Core->cxTextEditUartPropertiesChange(QStringLiteral("200"));
    h.Core->AbToggleSwitch1MouseDown(3);
    EXPECT_EQ(G().GSerialMode, smNormal);
    EXPECT_TRUE(h.Core->Io().SwitchState(3).on);
    EXPECT_EQ(h.Pane.Texts().filter(busy).size(), 6);
}

TEST(ScanTest, StopEndsTheScanAndAClosedPortRefusesIt)
{
    CoreHarness h(11);
    h.Core->ActionUartSearchExecute();
    EXPECT_TRUE(h.Pane.Texts().contains(QStringLiteral("串口未打开")));
    EXPECT_NE(G().GSerialMode, smSearch);

    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs())) << sim.Error().toStdString();
    ASSERT_TRUE(h.UseSerial(sim.Link()));
    h.Core->ActionUartSearchExecute();
    EXPECT_EQ(h.Core->Queue().Count(), 253);
    h.Core->ActionUartStopExecute();
    EXPECT_TRUE(h.Core->Queue().IsEmpty());
    EXPECT_EQ(G().GSerialMode, smNormal);
    EXPECT_FALSE(h.View.searchActions.last());

    // Closing the port or going to network mode mid-scan ends it the same way.
    const std::function<void()> ends[] = {
        [&] { h.Core->ActionUartCloseExecute(); },
        [&] { h.Core->ActionUseTcpExecute(); },
    };
    for (const auto& end : ends) {
        ASSERT_TRUE(h.UseSerial(sim.Link()));
        h.Core->ActionUartSearchExecute();
        ASSERT_TRUE(h.View.searchActions.last());
        end();
        EXPECT_TRUE(h.Core->Queue().IsEmpty());
        EXPECT_EQ(G().GSerialMode, smNormal);
        EXPECT_FALSE(h.View.searchActions.last());
    }
}

} // namespace
