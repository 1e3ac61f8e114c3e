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
}

} // namespace
