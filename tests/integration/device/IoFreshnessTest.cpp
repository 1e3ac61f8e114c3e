// The IO state's values go stale where the module no longer tells them: the channels
// of a poll request that went unanswered on a line that stays open, and everything
// once the port is closed. The test plays the module on a pseudo-terminal and answers
// only the output read.
#include "CoreHarness.h"
#include "CoreInternals.h"
#include "PtyPair.h"
#include "link/ModbusRtu.h"

#include <QSignalSpy>

namespace {

TEST(IoFreshness, AnUnansweredPollMakesOnlyItsChannelsStale)
{
    auto timer = std::make_unique<TManualTickTimer>();
    TManualTickTimer* tick = timer.get();
    CoreHarness h(11, std::move(timer));
    TPtyPair line;
    ASSERT_TRUE(line.IsOpen());
    ASSERT_TRUE(h.UseSerial(line.SlavePath()));
    TDeviceCore& core = *h.Core;

    // What an earlier round told: inputs 1 and 3 on, every output off.
    const TDataBind* inputs = core.Map().Entry(32);
    const TDataBind* outputs = core.Map().Entry(0);
    ASSERT_TRUE(inputs && outputs);
    TCoreInternals::Io(core).ShowPanelDI(*inputs, QByteArray::fromHex("05"));
    TCoreInternals::Io(core).ShowPanelDO(*outputs, QByteArray::fromHex("00"));

    QSignalSpy replies(&core, &TDeviceCore::FrameReceived);
    ASSERT_TRUE(core.PollOnce());
    int read = 0;
    bool answered = false;
    // Each request is read off the line as it goes out; only the output read (function
    // 1) is answered, with outputs 1 and 2 on. The others time out after three ticks.
    for (int step = 0; step < 200 && !core.Queue().IsEmpty(); ++step) {
        while (read < core.Stats().Sent()) {
            const QByteArray request = line.Read(8);
            ASSERT_EQ(request.size(), 8);
            ++read;
            if (quint8(request[1]) == 1) {
                ASSERT_TRUE(line.Write(AppendCrc(QByteArray::fromHex("01010103"))));
                ASSERT_TRUE(WaitUntil([&] { return replies.count() == 1; }));
                answered = true;
            }
        }
        if (!core.Queue().IsEmpty())
            tick->Fire();
    }
    ASSERT_TRUE(core.Queue().IsEmpty());
    ASSERT_TRUE(answered);
    ASSERT_GE(core.Queue().TimedOutTotal(), 1);

    const TIoPanelState& io = core.Io();
    for (int n = 1; n <= 8; ++n) {
        // The inputs' read went unanswered: their last values, stale.
        EXPECT_TRUE(io.LedKnown(n)) << n;
        EXPECT_TRUE(io.LedStale(n)) << n;
        EXPECT_EQ(io.Led(n), n == 1 || n == 3) << n;
        // The outputs were told again: live, with the new states.
        EXPECT_FALSE(io.SwitchState(n).stale) << n;
        EXPECT_EQ(io.SwitchState(n).on, n <= 2) << n;
    }

    // Closing the port leaves nothing live.
    core.ActionUartCloseExecute();
    for (int n = 1; n <= 8; ++n) {
        EXPECT_TRUE(io.SwitchState(n).stale) << n;
        EXPECT_EQ(io.SwitchState(n).on, n <= 2) << n;
    }
}

} // namespace
