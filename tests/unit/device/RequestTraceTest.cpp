#include "QueueFixture.h"

namespace {

using RequestTraceTest = QueueFixture;

// A caller that follows its request learns whether the frame left: a frame the link
// could not send (a connection not up) never went out, whatever the queue does next.
TEST_F(RequestTraceTest, TheTraceSaysWhetherTheFrameWentOut)
{
    Bind(13);
    for (bool linkUp : {true, false}) {
        host.serialLink.sendOk = linkUp;
        auto write = RequestBuilder::WriteRegister(*map.Entry(179), 1, 1);
        write->Trace = std::make_shared<TRequestTrace>();
        const std::shared_ptr<TRequestTrace> trace = write->Trace;
        queue.Enqueue(std::move(write));
        queue.SendNext();
        EXPECT_EQ(trace->sent, linkUp);
        EXPECT_FALSE(trace->answered);
        // Given up after its waiting ticks: the trace outlives the request.
        for (int tick = 0; tick < TRequestQueue::WaitingTicks && !queue.IsEmpty(); ++tick)
            timer.Fire();
        EXPECT_TRUE(queue.IsEmpty());
        EXPECT_EQ(trace->sent, linkUp);
        EXPECT_EQ(trace.use_count(), 1);
    }
}

} // namespace
