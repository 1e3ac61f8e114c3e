/*
 * Drives the request queue tick by tick with a manual timer, so waits are counted in ticks and no
 * real time passes. A test binds a model, enqueues requests and fires the timer; the recording
 * host then shows which frames went out, on which link, and which timeouts, refusals and restores
 * were reported. A request sent on one tick stays at the head until a reply or its third waiting
 * tick removes it, so an unanswered one takes four ticks in all. Scan mode differs: there a
 * request leaves the queue as soon as it is sent.
 */
#include "QueueFixture.h"

namespace {

using RequestQueueTest = QueueFixture;

TEST_F(RequestQueueTest, EmptyQueueHidesTheProgressAndSendsNothing)
{
    queue.TimerSendTimer();
    EXPECT_EQ(host.emptied, 1);
    EXPECT_TRUE(host.serial.isEmpty());
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 10); // the interval is only set for a head
}

TEST_F(RequestQueueTest, UnansweredRequestIsDroppedAfterExactlyThreeWaitingTicks)
{
    Bind(11);
    EnqueueRead(180);
    EnqueueRead(181);
    timer.Fire(); // sends 180
    ASSERT_EQ(host.serial.size(), 1);
    // Device 1, function 3, start 0x00B4 = 180, one register; the recording link has cut off the
    // CRC.
    EXPECT_EQ(host.serial[0], Hex("010300b40001"));
    EXPECT_EQ(queue.Head()->Status, osWaitResult);
    timer.Fire();
    timer.Fire();
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_TRUE(host.warnings.isEmpty());
    timer.Fire(); // the third waiting tick
    EXPECT_EQ(queue.Count(), 1);
    // The frame is logged as spaced hex with a space after the last byte too, so the comparison
    // needs that trailing space.
    EXPECT_EQ(host.warnings, QStringList{QStringLiteral("数据超时 01 03 00 B4 00 01 ")});
    EXPECT_EQ(host.serial.size(), 1);
    timer.Fire(); // the next request goes out one tick later
    ASSERT_EQ(host.serial.size(), 2);
    EXPECT_EQ(host.serial[1], Hex("010300b50001"));
    EXPECT_EQ(queue.TimedOutTotal(), 1);
    EXPECT_EQ(G().GTimeoutCount, 1);
}

// A hold is not a failure: the head stays unexecuted with a fail count of 0, and the timer takes
// the hold as its next interval.
TEST_F(RequestQueueTest, HeldRequestGoesOutOnlyWhenTheHostLetsIt)
{
    Bind(11);
    EnqueueRead(180);
    host.hold = 37;
    queue.SendNext();
    timer.Fire();
    EXPECT_TRUE(host.serial.isEmpty());
    EXPECT_EQ(queue.Head()->Status, osUnExecuted);
    EXPECT_EQ(queue.Head()->FailCount, 0);
    EXPECT_EQ(timer.Interval(), 37); // asked again once the hold is over
    EXPECT_TRUE(timer.Enabled());
    host.hold = 0;
    timer.Fire();
    ASSERT_EQ(host.serial.size(), 1);
    EXPECT_EQ(queue.Head()->Status, osWaitResult);

    // While it is asked, received bytes may empty the queue (a lost connection):
    // nothing is sent, nothing freed is touched.
    queue.Clear();
    EnqueueRead(181);
    // The callback empties the queue in the middle of a send, so the queue has to look at its head
    // again after asking. The hold is 0 here, so nothing else would keep the frame back. The two
    // dropped reads make LostTotal 2; the one removed by Clear is not counted.
    host.onHoldAsked = [this] { queue.DropUnanswered(); };
    queue.SendNext();
    EnqueueRead(180);
    timer.Fire();
    EXPECT_EQ(host.serial.size(), 1);
    EXPECT_EQ(queue.LostTotal(), 2);
}

TEST_F(RequestQueueTest, TimedOutAndRefusedRequestsAreReportedOnceOffTheQueue)
{
    Bind(11);
    EnqueueRead(180);
    EnqueueRead(181);
    // The host is asked on the first tick, before any timeout. The check is taken off before the
    // fifth tick, when 180 has already been reported and it would fail.
    host.onHoldAsked = [this] { EXPECT_TRUE(host.timedOut.isEmpty()); };
    for (int i = 0; i < 4; ++i)
        timer.Fire();
    EXPECT_EQ(host.timedOut, QList<QByteArray>{Hex("010300b40001")});
    EXPECT_EQ(queue.Count(), 1);
    host.onHoldAsked = nullptr;
    timer.Fire(); // 181 goes out and is refused
    // An exception reply is the function code with its high bit set, 3 becoming 0x83, followed by
    // the exception code 2.
    Dispatch(Reply(Hex("018302")));
    EXPECT_EQ(host.refused, QList<QByteArray>{Hex("010300b50001")});
    EXPECT_EQ(host.timedOut.size(), 1);
}

// SendNext may send an idle head but must not count as a waiting tick. If it did, the five extra
// commands would use up the three ticks and drop a request whose reply is still due.
TEST_F(RequestQueueTest, CommandsInQuickSuccessionDoNotCutTheWaitShort)
{
    Bind(11);
    EnqueueRead(180);
    queue.SendNext(); // a command's tick sends the head at once
    ASSERT_EQ(host.serial.size(), 1);
    // 81 ms of line time at 9600 baud plus a fixed 2020 ms.
    EXPECT_EQ(timer.Interval(), 2101);
    EXPECT_TRUE(timer.Enabled());
    for (int i = 0; i < 5; ++i) { // five more commands while its reply is on its way
        EnqueueRead(181);
        queue.SendNext();
    }
    EXPECT_EQ(host.serial.size(), 1);
    EXPECT_EQ(queue.Head()->FailCount, 0);
    EXPECT_TRUE(host.warnings.isEmpty());
    timer.Fire();
    timer.Fire();
    EXPECT_EQ(queue.Count(), 6);
    timer.Fire(); // only the timer's ticks count
    EXPECT_EQ(queue.Count(), 5);
    EXPECT_EQ(host.warnings.size(), 1);
    // Nothing was reported as empty up to here; clearing and then asking for the next request
    // gives one report in all.
    queue.Clear();
    queue.SendNext();
    EXPECT_EQ(host.emptied, 1);
}

TEST_F(RequestQueueTest, NetworkModeSendsOnTheSocketWithItsPacing)
{
    Bind(11);
    // The recording host picks its link by this flag on each call, and the TCP link ignores the
    // baud text.
    G().GUseUart = false;
    EnqueueRead(180);
    queue.TimerSendTimer();
    EXPECT_TRUE(host.serial.isEmpty());
    ASSERT_EQ(host.tcp.size(), 1);
    EXPECT_EQ(timer.Interval(), 1500);
}

TEST_F(RequestQueueTest, TimedOutCoilWriteRestoresTheSwitch)
{
    Bind(11);
    const TDataBind& coils = *map.Entry(0);
    queue.Enqueue(RequestBuilder::WriteCoil(coils, 1, 3, true));  // switch 3 clicked on
    queue.Enqueue(RequestBuilder::WriteCoil(coils, 1, 5, false)); // switch 5 clicked off
    EnqueueRead(0);                                               // a coil read carries write code 5 too
    // Three requests at four ticks each: one to send, three to wait.
    for (int i = 0; i < 12; ++i)
        timer.Fire();
    ASSERT_EQ(host.serial.size(), 3);
    // Switch 3 is coil address 2, since switches count from 1 and coils from 0; 0xFF00 means on.
    EXPECT_EQ(host.serial[0], Hex("01050002ff00"));
    EXPECT_EQ(host.warnings.size(), 3);
    // A restored switch gets the opposite of what was asked for. The read that timed out adds no
    // third entry.
    const QList<QPair<int, bool>> expected{{3, false}, {5, true}};
    EXPECT_EQ(host.restored, expected);
}

TEST_F(RequestQueueTest, SixthTimeoutInARowEmptiesTheQueueAndStopsTheRefresh)
{
    Bind(11);
    for (int i = 0; i < 8; ++i)
        EnqueueRead(180);
    // Five requests time out in 20 ticks, leaving 3 of 8 and a count of 5, one short of giving up.
    for (int i = 0; i < 5 * 4; ++i)
        timer.Fire();
    EXPECT_EQ(G().GTimeoutCount, 5);
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(host.gaveUp, 0);
    for (int i = 0; i < 4; ++i)
        timer.Fire();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(G().GTimeoutCount, 0);
    EXPECT_EQ(host.gaveUp, 1);
    // The two requests thrown away with the sixth timeout are not counted as timeouts, and the
    // running total is kept while GTimeoutCount goes back to 0.
    EXPECT_EQ(queue.TimedOutTotal(), 6);
}

TEST_F(RequestQueueTest, OneReplyBetweenTimeoutsResetsTheCount)
{
    Bind(11);
    for (int i = 0; i < 8; ++i)
        EnqueueRead(180);
    for (int i = 0; i < 5 * 4; ++i)
        timer.Fire();
    ASSERT_EQ(G().GTimeoutCount, 5);
    timer.Fire(); // the sixth request goes out and is answered
    Dispatch(ReadReply(1, 3, Hex("0123")));
    EXPECT_EQ(G().GTimeoutCount, 0);
    EXPECT_EQ(queue.Count(), 2); // the reply sent the seventh at once
    EXPECT_EQ(queue.Head()->Status, osWaitResult);
    // The seventh request is already out, so three ticks drop it and the fourth sends the eighth:
    // one timeout, not two.
    for (int i = 0; i < 4; ++i)
        timer.Fire();
    EXPECT_EQ(G().GTimeoutCount, 1);
    EXPECT_EQ(host.gaveUp, 0);
}

TEST_F(RequestQueueTest, PacingTable)
{
    struct Case {
        bool serial, scanning;
        int baud;
        quint8 code;
        quint16 len;
        int ms;
    };
    // Outside a scan, codes 1, 2 and 3 add 2020 ms to the line time, while 4, 5 and 16 add 2210.
    // Scan waits fit 600000 / baud held between 100 and 2000: 1200 gives 500, 9600 would give 62
    // and is raised to 100, 150 would give 4000 and is cut to 2000. TCP ignores all of this.
    const Case cases[] = {
        {true, false, 9600, 3, 1, 81 + 2020},    {true, false, 115200, 3, 16, 6 + 2020},
        {true, false, 9600, 1, 8, 2101},         {true, false, 9600, 2, 8, 2101},
        {true, false, 9600, 16, 16, 154 + 2210}, {true, false, 9600, 5, 8, 142 + 2210},
        {true, false, 9600, 4, 1, 131 + 2210},   {true, true, 9600, 3, 16, 100},
        {true, true, 1200, 3, 16, 500},          {true, true, 300, 3, 16, 2000},
        {true, true, 115200, 3, 16, 100},        {true, true, 150, 3, 16, 2000},
        {false, false, 9600, 3, 1, 1500},        {false, false, 9600, 16, 4, 1500},
    };
    for (const Case& c : cases) {
        TDataBind head;
        head.Len = c.len;
        head.FunCode = c.code;
        head.ToSendBuf = BuildReadRequest(1, c.code, 0, c.len);
        EXPECT_EQ(TRequestQueue::PacingMs(c.serial, c.scanning, c.baud, head), c.ms)
            << c.baud << " code " << int(c.code);
    }
    EXPECT_EQ(TRequestQueue::BaudTimeMs(9600, 52), 81);
    // A baud rate of 0 gives 0 rather than a division by zero.
    EXPECT_EQ(TRequestQueue::BaudTimeMs(0, 52), 0);
    EXPECT_EQ(TRequestQueue::BaudOf(QStringLiteral("19200")), 19200);
    EXPECT_EQ(TRequestQueue::BaudOf(QStringLiteral("abc")), 115200);
    EXPECT_EQ(TRequestQueue::BaudOf(QStringLiteral("0")), 115200);
    EXPECT_EQ(TRequestQueue::BaudOf(QStringLiteral("-9600")), 115200);
}

TEST_F(RequestQueueTest, BaudBoxWithoutANumberPacesAs115200)
{
    Bind(11);
    host.baud = QStringLiteral("fast");
    EnqueueRead(180);
    timer.Fire();
    // 6 ms of line time at 115200 plus 2020.
    EXPECT_EQ(timer.Interval(), 2026);
}

TEST_F(RequestQueueTest, ScanSendsOneRequestPerTickAndReturnsTheButtonAfter253)
{
    Bind(11);
    G().GSerialMode = smSearch;
    for (int a = 1; a <= 253; ++a)
        queue.Enqueue(RequestBuilder::Read(*map.SearchEntry(a), a));
    // Each tick sends the next address without waiting for the one before, so silent addresses
    // cause no timeout warnings. The end of the scan is reported with the 253rd frame, not a tick
    // later.
    for (int a = 1; a <= 253; ++a) {
        timer.Fire();
        ASSERT_EQ(host.serial.size(), a);
        EXPECT_EQ(host.serial.last(), BuildReadRequest(quint8(a), 3, 4232, 16));
        EXPECT_EQ(timer.Interval(), 100);
        EXPECT_EQ(host.scanLast, a == 253 ? 1 : 0);
    }
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(host.warnings.isEmpty());
}

TEST_F(RequestQueueTest, NothingIsSentWhileAFirmwareUpgradeOwnsTheLine)
{
    Bind(11);
    G().GSerialMode = smXModem;
    EnqueueRead(180);
    for (int i = 0; i < 5; ++i)
        timer.Fire();
    EXPECT_TRUE(host.serial.isEmpty());
    // The request waits in the queue uncounted: five ticks would otherwise have been enough to
    // send it and drop it.
    EXPECT_EQ(queue.Count(), 1);
}

TEST_F(RequestQueueTest, ShutdownStopsTheTimerAndFreesEverything)
{
    Bind(11);
    EnqueueRead(180);
    int empties = 0;
    queue.SetOnEmpty([&empties] { ++empties; });
    queue.Shutdown();
    EXPECT_FALSE(timer.Enabled());
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(empties, 1);
    // A late tick after shutdown must not switch the timer on again.
    queue.TimerSendTimer();
    EXPECT_FALSE(timer.Enabled());
}

} // namespace
