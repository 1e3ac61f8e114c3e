/*
 * Tests the running side of the gateway: a module runner that polls a fake module and carries out
 * commands, the wait times between retries, and the metrics text. The runner tests share a harness
 * that owns the runner and collects the command results and availability changes it signals. They
 * use real timers, so they wait for a condition with a generous limit instead of sleeping for a
 * fixed time. The backoff and metrics tests need no waiting, as their random numbers and
 * measurements are passed in.
 */
#include "FakeGwModule.h"
#include "WaitUntil.h"
#include "gw/GwBackoff.h"
#include "gw/GwMetrics.h"
#include "gw/GwModuleRunner.h"

#include <gtest/gtest.h>

namespace {

// The signal handlers capture this, so a harness has to stay where it was built and must not be
// copied or moved.
struct TRunnerHarness {
    // The default command limit of 60 s is longer than the 20 s the tests wait, so a command
    // deadline cannot end a test that is not about deadlines.
    explicit TRunnerHarness(int offlineAfter = 3, int commandTimeoutMs = 60000)
    {
        ModelCatalog::SensorFlags(13, {ModelCatalog::TSensor::Voltage}, config.flags);
        config.name = "pump1";
        config.model = 13;
        config.intervalMs = 100; // the minimum the file allows
        config.offlineAfter = offlineAfter;
        config.offlineIntervalMs = 5000;
        config.commandTimeoutMs = commandTimeoutMs;
        shape = GwShape::Of(13, config.flags);
        auto m = std::make_unique<TFakeGwModule>(shape);
        // Ownership goes to the runner two lines below; the raw pointer is kept to steer the fake
        // and is valid only while the runner keeps the module.
        fake = m.get();
        runner = std::make_unique<TGwModuleRunner>(config, shape, std::move(m));
        QObject::connect(runner.get(), &TGwModuleRunner::CommandFinished,
                         [this](const TGwResult& r, const QByteArray&) { results.append(r); });
        QObject::connect(runner.get(), &TGwModuleRunner::AvailabilityChanged,
                         [this](TGwAvailability a) { changes.append(a); });
    }
    // Outputs are numbered from 1 as in the command's name, so output 2 is found at index 1 of the
    // state's dout.
    TGwCommand Do(int n, bool on)
    {
        TGwCommand c;
        c.kind = TGwCommand::SetDo;
        c.doNumber = n;
        c.on = on;
        c.result.module = "pump1";
        c.result.command = QStringLiteral("set/do/%1").arg(n);
        return c;
    }
    TGwModuleConfig config;
    TGwShape shape;
    TFakeGwModule* fake = nullptr;
    std::unique_ptr<TGwModuleRunner> runner;
    QList<TGwResult> results;
    QList<TGwAvailability> changes;
};

} // namespace

TEST(GwRunner, AModuleThatStopsAnsweringGoesOfflineAfterKPollsAndIsPolledSlower)
{
    TRunnerHarness h(3);
    h.runner->Start(0);
    ASSERT_TRUE(WaitUntil([&] { return h.runner->Availability() == TGwAvailability::Online; }, 20000));
    EXPECT_EQ(h.runner->PaceMs(), 100);
    ASSERT_TRUE(h.runner->HasState());
    EXPECT_EQ(h.runner->Latest().dout.size(), h.shape.doCount);

    h.fake->answering = false;
    // Counted from the moment the fake falls silent, so that the polls needed to come online do
    // not enter into the difference checked below.
    const int before = h.fake->polls;
    ASSERT_TRUE(WaitUntil([&] { return h.runner->Availability() == TGwAvailability::Offline; }, 20000));
    EXPECT_EQ(h.runner->FailedInRow(), 3);
    EXPECT_EQ(h.fake->polls - before, 3); // the third failure in a row, not one more
    EXPECT_EQ(h.runner->PaceMs(), 5000);
    EXPECT_EQ(h.changes, QList<TGwAvailability>({TGwAvailability::Online, TGwAvailability::Offline}));
    // The latest state is kept while the module is away.
    EXPECT_TRUE(h.runner->HasState());

    // A command while offline is answered at once and never reaches the module.
    h.runner->Submit(h.Do(2, true));
    // Checked right after Submit with no wait between, so the refusal has to arrive within the
    // call itself.
    ASSERT_EQ(h.results.size(), 1);
    EXPECT_EQ(h.results[0].outcome, TGwOutcome::TimedOut);
    EXPECT_TRUE(h.results[0].reason.contains("offline"));
    EXPECT_TRUE(h.fake->writes.isEmpty());
}

TEST(GwRunner, ACommandIsDoneReadBackAndMovesTheState)
{
    TRunnerHarness h;
    h.runner->Start(0);
    ASSERT_TRUE(WaitUntil([&] { return h.runner->HasState(); }, 20000));
    // Connected only after the first state is in, so that an update counted here comes after the
    // initial one.
    int updates = 0;
    QObject::connect(h.runner.get(), &TGwModuleRunner::StateUpdated, [&] { ++updates; });
    h.runner->Submit(h.Do(2, true));
    ASSERT_TRUE(WaitUntil([&] { return !h.results.isEmpty(); }, 20000));
    EXPECT_EQ(h.results[0].outcome, TGwOutcome::Done);
    EXPECT_EQ(h.results[0].doReadBack, true);
    EXPECT_EQ(h.fake->writes, QStringList{"do 2 on"});
    // The command itself must bring the new value into the latest state, beside the read-back in
    // its result.
    EXPECT_EQ(h.runner->Latest().dout[1], true);
    EXPECT_GE(updates, 1);
}

TEST(GwRunner, EveryCommandGetsExactlyOneResultWhateverTheModuleDoes)
{
    TRunnerHarness h(3, 1000);
    h.runner->Start(0);
    ASSERT_TRUE(WaitUntil([&] { return h.runner->HasState(); }, 20000));
    // A module that never ends a request: the deadline answers, a late completion would do nothing.
    h.fake->hang = true;
    // The fake keeps the request open, so only the 1000 ms deadline can produce this result; the
    // slot must be free again afterwards.
    h.runner->Submit(h.Do(1, true));
    ASSERT_TRUE(WaitUntil([&] { return !h.results.isEmpty(); }, 20000));
    EXPECT_EQ(h.results[0].outcome, TGwOutcome::TimedOut);
    EXPECT_TRUE(h.results[0].reason.contains("no outcome within 1000 ms"));
    EXPECT_EQ(h.runner->Pending(), 0);

    // Too many at once: the ones beyond the limit are refused, the rest wait.
    for (int i = 0; i < TGwModuleRunner::MaxPending + 2; ++i)
        h.runner->Submit(h.Do(1, true));
    EXPECT_EQ(h.runner->Pending(), TGwModuleRunner::MaxPending);
    // One result from the deadline above plus two refusals. The fake still hangs, so none of the
    // accepted commands can have finished.
    ASSERT_EQ(h.results.size(), 3);
    EXPECT_EQ(h.results[1].outcome, TGwOutcome::Refused);
    EXPECT_TRUE(h.results[2].reason.startsWith("busy"));
    // Stopping answers the waiting ones "cancelled", once each.
    h.runner->Stop();
    // Entries 0 to 2 are the timeout and the two refusals; from 3 on there is one entry for each
    // command that was waiting.
    EXPECT_EQ(h.results.size(), 3 + TGwModuleRunner::MaxPending);
    for (int i = 3; i < h.results.size(); ++i)
        EXPECT_EQ(h.results[i].outcome, TGwOutcome::Cancelled);
    EXPECT_EQ(h.runner->Pending(), 0);
}

// The times given to PublishDue and MarkPublished are plain numbers, so a heartbeat of 60 s is
// tested without waiting for it.
TEST(GwRunner, AStateIsDueWhenItChangedOrAtTheHeartbeat)
{
    TRunnerHarness h;
    h.config.deadband = 0;
    EXPECT_FALSE(h.runner->PublishDue(0, 60000)); // nothing to publish before the first answer
    h.runner->Start(0);
    ASSERT_TRUE(WaitUntil([&] { return h.runner->HasState(); }, 20000));
    EXPECT_TRUE(h.runner->PublishDue(1000, 60000));
    h.runner->MarkPublished(1000);
    const int polls = h.fake->polls;
    // Two further polls instead of one leave room for a poll that was already under way.
    ASSERT_TRUE(WaitUntil([&] { return h.fake->polls >= polls + 2; }, 20000));
    EXPECT_FALSE(h.runner->PublishDue(2000, 60000)); // same values: nothing new
    // 61000 - 1000 is exactly the heartbeat of 60000, so the limit itself already counts as due.
    EXPECT_TRUE(h.runner->PublishDue(61000, 60000)); // but the heartbeat
    h.fake->analog["voltage1"] = 9.5;
    const int now = h.fake->polls;
    ASSERT_TRUE(WaitUntil([&] { return h.fake->polls >= now + 2; }, 20000));
    // Only 1000 ms after the last publishing, so it is the changed voltage and not the heartbeat
    // that makes this due.
    EXPECT_TRUE(h.runner->PublishDue(2000, 60000));
}

TEST(GwBackoff, DoublesUpToItsCapWithBoundedJitter)
{
    double r = 0.5; // no jitter
    // The random source reads r by reference, so assigning r later steers the next draw.
    TGwBackoff b(500, 4000, [&] { return r; });
    QList<int> waits;
    for (int i = 0; i < 6; ++i)
        waits << b.Next();
    EXPECT_EQ(waits, QList<int>({500, 1000, 2000, 4000, 4000, 4000}));
    b.Reset();
    r = 0.0;
    // Reset brings the wait back to its base, and the lowest draw takes a fifth off: 500 * 0.8 =
    // 400.
    EXPECT_EQ(b.Next(), 400); // -20 %
    r = 0.999;
    for (int i = 0; i < 40; ++i)
        EXPECT_LE(b.Next(), 4000); // the cap holds, jitter included, however long it goes
}

TEST(GwMetrics, TheExpositionFollowsTheModules)
{
    TGwMetrics metrics("site1");
    TGwModuleConfig m;
    m.name = "pump1";
    ModelCatalog::SensorFlags(13, {ModelCatalog::TSensor::Voltage}, m.flags);
    const TGwShape shape = GwShape::Of(13, m.flags);
    metrics.AddModule(m, shape);
    TGwState s = TGwState::Unknown(shape);
    // The third input is unknown, which is different from off: input 2 gives a series with value
    // 0, input 3 gives none.
    s.di = {true, false, std::nullopt, true};
    s.analog = {{"voltage1", 4.5}};
    metrics.State("pump1", s);
    metrics.Availability("pump1", true);
    TGwPollResult p;
    p.outcome = TGwOutcome::Done;
    // Both round trips are counted, but only 3 ms falls into the bucket up to 0.005 s, hence a
    // count of 2 and a bucket of 1.
    p.roundTripsMs = {3, 40};
    metrics.Polled("pump1", p, 50, false);
    TGwLinkStats st;
    st.sent = 10;
    st.timeouts = 2;
    metrics.Stats("pump1", st);
    // A lower number than before means a restart, so all of it is added: 10 + 4 = 14. The exported
    // total never goes down.
    st.sent = 4; // the module's connection started over
    metrics.Stats("pump1", st);
    const QString text = QString::fromStdString(metrics.Text());
    for (const char* line : {R"(vekio_gw_module_up{gateway="site1",model="LAMDA-NW",module="pump1"} 1)",
                             R"(vekio_gw_di{gateway="site1",input="1",module="pump1"} 1)",
                             R"(vekio_gw_di{gateway="site1",input="2",module="pump1"} 0)",
                             R"(vekio_gw_analog{gateway="site1",channel="voltage1",module="pump1",unit="V"} 4.5)",
                             R"(vekio_gw_polls_total{gateway="site1",module="pump1",outcome="done"} 1)",
                             R"(vekio_gw_link_requests_total{gateway="site1",module="pump1"} 14)",
                             R"(vekio_gw_link_rtt_seconds_count{gateway="site1",module="pump1"} 2)",
                             R"(vekio_gw_link_rtt_seconds_bucket{gateway="site1",module="pump1",le="0.005"} 1)"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    // Unknown values have no series: no made-up zero.
    EXPECT_FALSE(text.contains(R"(input="3")"));
    EXPECT_FALSE(text.contains(R"(channel="voltage2")"));
    // A channel missing from the next state must take its series with it, or the last voltage
    // would go on being shown as current.
    s.analog.clear();
    metrics.State("pump1", s);
    EXPECT_FALSE(QString::fromStdString(metrics.Text()).contains(R"(channel="voltage1")"));
}
