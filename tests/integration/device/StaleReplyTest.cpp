#include "CoreHarness.h"
#include "PtyPair.h"
#include "RowCheck.h"
#include "util/HexText.h"

// Every reply comes just after its request was given up (at a quarter of the real
// pacing): it never lands on the next request.
TEST(StaleReplyTest, RepliesLaterThanTheTimeOutAreNeverTakenForTheNextRequest)
{
    CoreHarness h(13, std::make_unique<TFastTickTimer>());
    TSimLauncher sim;
    // Ticks come every 375 ms: a request is given up 1125 ms after it went out and
    // the next one goes out at 1500 ms, before this reply.
    ASSERT_TRUE(sim.Start(h.SimArgs({"--delay", "1600"}), TSimLauncher::TTransports::TcpOnly))
        << sim.Error().toStdString();
    ASSERT_TRUE(h.UseTcp(sim.Port()));

    ClearRows(*h.Core);
    h.Core->dxBarLargeButtonQueryClick();
    ASSERT_TRUE(h.WaitIdle(120000));
    EXPECT_GT(h.Core->Queue().TimedOutTotal(), 0);
    CheckRowsAgainstModule(*h.Core, sim, 13);
    EXPECT_EQ(h.View.labels.value("cxLabel3"), QString()); // the name reply never landed anywhere
}

// After a time-out on a serial line the next request goes out only once the line has
// been silent for as long as the longest reply takes at its baud rate: a late reply
// still arriving is over (and shown) before then.
TEST(StaleReplyTest, AfterASerialTimeOutTheNextRequestWaitsForLineSilence)
{
    auto timer = std::make_unique<TManualTickTimer>();
    TManualTickTimer* tick = timer.get();
    CoreHarness h(11, std::move(timer));
    TPtyPair line;
    ASSERT_TRUE(line.IsOpen());
    ASSERT_TRUE(h.UseSerial(line.SlavePath(), 1, QStringLiteral("9600")));
    const int quietMs = TRequestQueue::BaudTimeMs(9600, TRtuReassembler::MaxFrameLength);

    h.Core->QueryData(1); // the device name goes out at once
    ASSERT_EQ(line.Read(8), AppendCrc(BuildReadRequest(1, 3, 4232, 16)));
    for (int i = 0; i < 3; ++i)
        tick->Fire();
    ASSERT_EQ(h.Pane.Texts().filter(QStringLiteral("数据超时")).size(), 1);
    const TDataBind* next = h.Core->Queue().Head();
    ASSERT_EQ(next->Status, osUnExecuted);

    // The late reply begins to arrive: the next request waits.
    const QByteArray late = AppendCrc(QByteArray::fromHex("010320") + QByteArray(32, 'N'));
    ASSERT_TRUE(line.Write(late.left(10)));
    ASSERT_TRUE(WaitUntil([&] { return h.Core->MyComm().ReceivedBytes() == 10; }, 5000));
    tick->Fire();
    EXPECT_EQ(next->Status, osUnExecuted);
    ASSERT_TRUE(line.Write(late.mid(10)));
    ASSERT_TRUE(WaitUntil([&] { return h.Core->MyComm().ReceivedBytes() == late.size(); }, 5000));

    // Ticks until it goes out: it goes out only after the silence.
    bool sentEarly = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const qint64 silent = h.Core->MyComm().SilentMs();
            tick->Fire();
            sentEarly |= next->Status == osWaitResult && silent < quietMs;
            return next->Status == osWaitResult;
        },
        10000));
    EXPECT_FALSE(sentEarly);
    EXPECT_EQ(line.Read(8), AppendCrc(next->ToSendBuf));
    EXPECT_EQ(h.Pane.Texts().filter(BytesToHex(late)).size(), 1); // shown, taken for nothing
    EXPECT_TRUE(h.Core->Grid().Row(QStringLiteral("cxMultiEditorRowDevname"))->Value(0).isEmpty());
}
