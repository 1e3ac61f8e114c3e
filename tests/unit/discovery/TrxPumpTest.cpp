/*
 * Drives the transceiver's order queue by hand and checks what it sends and reports. Orders are
 * queued per device, a timer tick sends or resends the head, and PerformParseOrder feeds in a
 * reply that completes or refuses it. Search answers take another path, PerformParseSearch, which
 * adds devices and calls the new device handler. Nothing reaches a network: the sending step is
 * overridden to record the text, and ticks happen only when a test fires the timer.
 */
#include "discovery/Trx.h"

#include <gtest/gtest.h>

namespace {

// A transceiver that records what it would send, driven by a manual timer.
class TRecordingTrx : public TTrx {
public:
    explicit TRecordingTrx(TManualTickTimer*& timer) : TTrx(MakeTimer(timer)) {}
    QStringList Sent;

protected:
    // Each entry is the device name, a colon and the exact text, so one list shows both the target
    // and the order of sending.
    void DoSendStrToDev(TDevice* dev, const QString& str) override { Sent << dev->DsName + ":" + str; }

private:
    // Runs while the base class is being constructed. Ownership of the timer goes to the
    // transceiver and the test keeps a plain pointer, which must not be used once the transceiver
    // is gone.
    static std::unique_ptr<ITickTimer> MakeTimer(TManualTickTimer*& out)
    {
        auto timer = std::make_unique<TManualTickTimer>(1000);
        out = timer.get();
        return timer;
    }
};

TUdpBinding Bind(const QString& peer)
{
    return TUdpBinding{"198.18.0.1", 48899, peer, 48899, 0};
}

} // namespace

TEST(TrxPump, AnUnansweredOrderGoesFourTimesThenTimesOutAndIsReported)
{
    TManualTickTimer* timer = nullptr;
    TRecordingTrx trx(timer);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000);
    TDevice* dev = trx.Devices().AddEx("10.0.0.1", "AAAAAAAAAAAA", "m", "1", Bind("10.0.0.1"));
    TQueryOrder* query = dev->Orders().AddQuery("NAME");
    TQueryOrder* next = dev->Orders().AddQuery("VER");
    int reported = 0;
    // The handler itself checks device and order, so a report for the second order would fail
    // here.
    trx.RegisterOnRcvQuery([&](TDevice* d, TQueryOrder* o) {
        EXPECT_EQ(d, dev);
        EXPECT_EQ(o, query);
        ++reported;
    });
    trx.Enqueue(dev, query);
    trx.Enqueue(dev, next);

    // One row per tick. Ticks 1 to 4 send the head, the first time and three resends; tick 5 sends
    // nothing and marks the time-out; tick 6 reports it and empties the queue. Status and report
    // are thus one tick apart, and the second order is dropped with the first.
    struct Tick {
        int sent;
        TOrderStatus status;
        int reported;
        std::size_t queued;
    } ticks[] = {
        {1, osWaitResult, 0, 2}, {2, osWaitResult, 0, 2},      {3, osWaitResult, 0, 2},
        {4, osWaitResult, 0, 2}, {4, osRequestTimedOut, 0, 2}, {4, osRequestTimedOut, 1, 0},
    };
    int n = 0;
    for (const Tick& t : ticks) {
        timer->Fire();
        ++n;
        EXPECT_EQ(trx.Sent.size(), t.sent) << "tick " << n;
        EXPECT_EQ(query->OrderStatus, t.status) << "tick " << n;
        EXPECT_EQ(reported, t.reported) << "tick " << n;
        EXPECT_EQ(dev->Queue().size(), t.queued) << "tick " << n;
        EXPECT_TRUE(timer->Enabled());
    }
    EXPECT_EQ(trx.Sent.first(), "m:AT+NAME\r\n");
    EXPECT_EQ(next->OrderStatus, osUnExecuted); // emptied with the queue, never sent
}

TEST(TrxPump, AnAnsweredHeadMakesRoomForTheNextAtOnce)
{
    TManualTickTimer* timer = nullptr;
    TRecordingTrx trx(timer);
    TDevice* dev = trx.Devices().AddEx("10.0.0.1", "AAAAAAAAAAAA", "m", "1", Bind("10.0.0.1"));
    TQueryOrder* name = dev->Orders().AddQuery("NAME");
    // Without a parameter the query would have no place for the value that the handler reads back.
    name->Params().Add();
    TSaveOrder* save = dev->Orders().AddSave("NAME", "hall");
    QStringList events;
    trx.RegisterOnRcvQuery([&](TDevice*, TQueryOrder* o) { events << "query " + o->Params().sParamsQueried(); });
    trx.RegisterOnRcvSave([&](TDevice*, TSaveOrder* o) { events << QString("save %1").arg(o->OrderStatus); });
    trx.Enqueue(dev, name);
    trx.Enqueue(dev, save);
    // The tick sends only the head. The save stays queued until the query is answered.
    timer->Fire();
    ASSERT_EQ(trx.Sent, QStringList{"m:AT+NAME\r\n"});
    trx.PerformParseOrder(dev, "\r\n+OK=old\r\n");
    EXPECT_EQ(events, QStringList{"query old"});
    // The save went out without waiting for the timer.
    EXPECT_EQ(trx.Sent.last(), "m:AT+NAME=hall\r\n");
    // The save has been sent but remains in the queue, as an order leaves it on its result and not
    // on sending.
    ASSERT_EQ(dev->Queue().size(), 1u);
    trx.PerformParseOrder(dev, "\r\nERR\r\n");
    EXPECT_EQ(events.last(), QString("save %1").arg(osFailure));
    EXPECT_TRUE(dev->Queue().empty()); // a refusal empties the queue
}

TEST(TrxPump, SendAllSkipsCollapsedQueriesAndParamsChangeTheTimer)
{
    TManualTickTimer* timer = nullptr;
    TRecordingTrx trx(timer);
    TDevice* a = trx.Devices().AddEx("10.0.0.1", "AAAAAAAAAAAA", "a", "1", Bind("10.0.0.1"));
    TDevice* b = trx.Devices().AddEx("10.0.0.2", "BBBBBBBBBBBB", "b", "2", Bind("10.0.0.2"));
    TOrders orders;
    orders.AddQuery("VER");
    // A query goes out only when bExpand is set, so VER is skipped. The save has no such
    // condition. SendOrdersToDev sends at once, without a tick.
    orders.AddQuery("NAME")->bExpand = true;
    orders.AddSave("NAME", "x");
    trx.SendOrdersToDev(a, orders);
    EXPECT_EQ(trx.Sent, (QStringList{"a:AT+NAME\r\n", "a:AT+NAME=x\r\n"}));
    trx.Sent.clear();
    // SendStrToDevs reaches only checked devices, so a gets nothing.
    b->DbChecked = true;
    trx.SendStrToDevs("hi");
    EXPECT_EQ(trx.Sent, QStringList{"b:hi"});
    // A null device or a null order is ignored, which leaves the one earlier entry.
    trx.SendStrToDev(nullptr, "nobody");
    trx.SendOrderToDev(a, nullptr);
    EXPECT_EQ(trx.Sent.size(), 1);

    // The first argument is the timer interval and the second the resend count. The timer keeps
    // running across the change.
    trx.SetQueueParams(200, 1);
    EXPECT_EQ(timer->Interval(), 200);
    EXPECT_EQ(trx.iReSendNum(), 1);
    EXPECT_TRUE(timer->Enabled());
}

TEST(TrxPump, NewDevicesComeFromSearchAnswers)
{
    TManualTickTimer* timer = nullptr;
    TRecordingTrx trx(timer);
    QStringList found;
    trx.RegisterOnNewDev([&](TDevice* dev) { found << dev->DsIp; });
    // The return value tells whether a device was added, and the handler runs only in that case.
    EXPECT_TRUE(trx.PerformParseSearch("10.0.0.9,0A1B2C3D4E5F,M,3", Bind("10.0.0.9")));
    EXPECT_FALSE(trx.PerformParseSearch("garbage", Bind("10.0.0.8")));
    EXPECT_EQ(found, QStringList{"10.0.0.9"});
}

// What may arrive from a module while one of its orders waits: a late copy of its
// search answer (a second binding on the same LAN gets one) answers no order; junk and
// ERR refuse it; the module's own reply completes it.
TEST(TrxPump, ASearchAnswerArrivingWhileAnOrderWaitsIsNoReply)
{
    // The queue size tells the outcomes apart: 2 means the head still waits, 0 that a refusal
    // emptied the queue, and 1 that the head was completed and the save after it is now out.
    struct Case {
        const char* arriving;
        TOrderStatus status;
        std::size_t queued; // of the two orders
        int events;
    } cases[] = {
        {"10.0.0.1,AAAAAAAAAAAA,m,1", osWaitResult, 2, 0},
        {"10.0.0.1 ,AAAAAAAAAAAA,\"m, hall\",1", osWaitResult, 2, 0},
        {"10.0.0.7,BBBBBBBBBBBB,other,7", osWaitResult, 2, 0}, // whichever module it names
        {"AT+NAME\r\n", osWaitResult, 2, 0},                   // the module's echo
        {"10.0.0.1,AAAAAAAAAAAA,m,1\r\n", osFailure, 0, 1},    // no answer (the number is no integer)
        {"\r\nERR\r\n", osFailure, 0, 1},
        {"\r\n+OK=hall\r\n", osSuccess, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arriving);
        TManualTickTimer* timer = nullptr;
        TRecordingTrx trx(timer);
        TDevice* dev = trx.Devices().AddEx("10.0.0.1", "AAAAAAAAAAAA", "m", "1", Bind("10.0.0.1"));
        TQueryOrder* name = dev->Orders().AddQuery("NAME");
        name->Params().Add();
        TSaveOrder* save = dev->Orders().AddSave("NAME", "x");
        int events = 0;
        trx.RegisterOnRcvQuery([&](TDevice*, TQueryOrder*) { ++events; });
        trx.Enqueue(dev, name);
        trx.Enqueue(dev, save);
        // The query must have been sent before the text arrives, or it would not be waiting for a
        // reply.
        timer->Fire();
        trx.PerformParseOrder(dev, c.arriving);
        EXPECT_EQ(name->OrderStatus, c.status);
        EXPECT_EQ(dev->Queue().size(), c.queued);
        EXPECT_EQ(events, c.events);
        if (c.status != osWaitResult)
            continue;
        // The reply that follows the copy is the one the order gets.
        trx.PerformParseOrder(dev, "\r\n+OK=hall\r\n");
        EXPECT_EQ(name->OrderStatus, osSuccess);
        EXPECT_EQ(name->Params().sParamsQueried(), "hall");
        // One event in total: the ignored text raised none, and the order was neither reported
        // twice nor lost.
        EXPECT_EQ(events, 1);
        EXPECT_EQ(trx.Sent.last(), "m:AT+NAME=x\r\n");
    }
}

TEST(TrxPump, AFullDeviceListTakesNoMoreAndSaysSoOnce)
{
    TManualTickTimer* timer = nullptr;
    int fullCalls = 0;
    class TCountingTrx : public TRecordingTrx {
    public:
        // Keeps a reference to the test's counter, which is declared before the transceiver and so
        // outlives it.
        TCountingTrx(TManualTickTimer*& t, int& calls) : TRecordingTrx(t), FCalls(calls) {}

    protected:
        void RegistryFull() override { ++FCalls; }

    private:
        int& FCalls;
    } trx(timer, fullCalls);
    int found = 0;
    trx.RegisterOnNewDev([&](TDevice*) { ++found; });
    // Only the peer port changes. A new port makes a new entry even with the same address and MAC,
    // which is how one sender can fill the list.
    const auto answerFrom = [&](int port) {
        return trx.PerformParseSearch("10.0.0.9,0A1B2C3D4E5F,M,3",
                                      TUdpBinding{"10.0.0.1", 48899, "10.0.0.9", quint16(port), 0});
    };
    // A flood from one address and ever new ports: the list stops at its bound.
    for (int port = 1; port <= TDevices::MaxCount + 100; ++port)
        answerFrom(port);
    EXPECT_EQ(trx.Devices().Count(), TDevices::MaxCount);
    EXPECT_EQ(found, TDevices::MaxCount);
    EXPECT_EQ(trx.Devices().GetItem(0)->BindPeerPort(), 1); // the oldest stay
    // A hundred answers were refused, yet RegistryFull ran once: it marks the list becoming full
    // for newcomers, not each refusal.
    EXPECT_EQ(fullCalls, 1);
    EXPECT_FALSE(trx.PerformParseSearch("junk", Bind("10.0.0.8")));
    EXPECT_EQ(fullCalls, 1);
    // Room again after a clear; full again, said again.
    trx.Devices().Clear();
    EXPECT_TRUE(answerFrom(1));
    // Port 1 is already in, so ports 2 to MaxCount fill the list and only the last, MaxCount + 1,
    // is refused. That single refusal raises the count to 2, which shows that Clear re-arms the
    // call.
    for (int port = 2; port <= TDevices::MaxCount + 1; ++port)
        answerFrom(port);
    EXPECT_EQ(fullCalls, 2);
}
