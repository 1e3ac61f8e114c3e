#include "CoreHarness.h"
#include "CoreInternals.h"

namespace {

class LinkStatsTest : public ::testing::TestWithParam<bool> {};

std::string Transport(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Tcp" : "Pty";
}

// The statistics of a run of IO polls against a module that loses, corrupts and
// delays replies agree with the simulator's own log of what it did.
TEST_P(LinkStatsTest, CountsMatchTheInjectedFaults)
{
    const bool tcp = GetParam();
    constexpr int kDelayMs = 40;
    CoreHarness h(13, std::make_unique<TFastTickTimer>());
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start(h.SimArgs({"--drop", "0.15", "--corrupt", "0.15", "--delay", QString::number(kDelayMs),
                                     "--seed", "2024", "-v"}),
                          SimTransports(tcp)))
        << sim.Error().toStdString();
    ASSERT_TRUE(tcp ? h.UseTcp(sim.Port()) : h.UseSerial(sim.Link()));
    ASSERT_EQ(h.Core->Stats().Sent(), 0);
    EXPECT_FALSE(h.Core->Stats().Connection().isEmpty());

    for (int poll = 0; poll < 6; ++poll) {
        h.Core->tmrRefreshTimer();
        ASSERT_FALSE(h.Core->Queue().IsEmpty());
        TCoreInternals::Queue(*h.Core).SendNext();
        ASSERT_TRUE(h.WaitIdle());
    }
    sim.Stop();
    const QString log = sim.Output();
    const int served = int(log.count(QStringLiteral("[Rx <-]")));
    const int dropped = int(log.count(QStringLiteral("fault: reply dropped")));
    const int corrupted = int(log.count(QStringLiteral("fault: CRC corrupted")));
    ASSERT_GT(dropped, 0) << "the seed injects no lost reply";
    ASSERT_GT(corrupted, 0) << "the seed injects no corrupted reply";

    const TLinkStats& s = h.Core->Stats();
    EXPECT_EQ(s.Sent(), served);
    EXPECT_EQ(s.TimeOuts(), dropped + corrupted);
    EXPECT_EQ(s.CrcErrors(), corrupted);
    EXPECT_EQ(s.Accepted(), served - dropped - corrupted);
    EXPECT_EQ(s.Exceptions(), 0);
    EXPECT_EQ(s.Unexpected(), 0);
    EXPECT_EQ(s.RttCount(), s.Accepted());
    // Every reply was held back by the delay: no round trip is shorter (less the
    // simulator's coarse timer, which may fire up to 5 % early, and the whole
    // milliseconds of the clock).
    EXPECT_GE(s.RttMin(), kDelayMs - kDelayMs / 20 - 1);
    EXPECT_GE(s.RttMean(), double(s.RttMin()));
    EXPECT_GE(s.RttMax(), s.RttLast());

    h.Core->ResetStats();
    EXPECT_EQ(h.Core->Stats().Sent(), 0);
    EXPECT_EQ(h.Core->Stats().TimeOuts(), 0);
    EXPECT_EQ(h.Core->Stats().RttCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Both, LinkStatsTest, ::testing::Bool(), Transport);

} // namespace
