// libFuzzer target over what a module's datagrams do to its orders while one waits:
// the transceiver's queue pump and its hand-over of a received datagram to the waiting
// order (search answers, late copies of them, echoes, junk and replies in any order,
// with pump ticks between them). Built and run by scripts/fuzz.
//
// Input layout: byte 0 picks the number of query parameters (low 3 bits) and which
// orders are queued (bits 3..5: query, save, management order; none set: all three).
// The rest is a list of steps separated by 0xFF (a byte that never occurs in UTF-8):
// an empty step is one pump tick; otherwise the step's first byte gives the pump ticks
// before it (low 2 bits), and the bytes after it, decoded as UTF-8 (invalid sequences
// replaced), are a datagram from the module.
#include "discovery/OrderQueue.h"
#include "util/HexText.h"

#include <QMap>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ReSendNum = 3;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool Final(TOrderStatus s)
{
    return s == osSuccess || s == osFailure || s == osRequestTimedOut;
}

// What each order went through, to hold the invariants against.
struct TWatch {
    QList<TOrder*> orders;
    QMap<TOrder*, int> sent, events, completions;
    QMap<TOrder*, TOrderStatus> last;

    void Note()
    {
        for (TOrder* o : orders) {
            if (Final(o->OrderStatus) && !Final(last.value(o)))
                ++completions[o];
            last[o] = o->OrderStatus;
        }
    }
};

void CheckQueue(TDevice& dev, TWatch& w)
{
    const std::deque<TOrder*>& queue = dev.Queue();
    for (std::size_t i = 0; i < queue.size(); ++i) {
        Check(w.orders.contains(queue[i]), "the queue holds only the device's orders");
        for (std::size_t j = i + 1; j < queue.size(); ++j)
            Check(queue[i] != queue[j], "an order is queued once");
        if (i > 0)
            Check(queue[i]->OrderStatus == osUnExecuted && w.sent.value(queue[i]) == 0,
                  "only the head of the queue has been sent");
    }
    for (TOrder* o : w.orders) {
        Check(w.completions.value(o) <= 1, "an order completes at most once");
        Check(w.events.value(o) <= 1, "an order is reported at most once");
        Check(w.sent.value(o) <= 1 + ReSendNum, "an order is sent at most once and resent at most the limit");
        if (w.events.value(o) > 0)
            Check(Final(o->OrderStatus), "a reported order has its outcome");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    WaitModuleRespond = true; // as the system runs
    const int params = data[0] & 7;
    const int kinds = (data[0] >> 3) & 7;
    TDevices devs;
    const TUdpBinding bind{QStringLiteral("198.18.0.1"), 48899, QStringLiteral("198.18.0.2"), 48899, 0};
    TDevice* dev =
        devs.AddEx(QStringLiteral("198.18.0.2"), QStringLiteral("0A1B2C3D4E5F"), QString(), QStringLiteral("1"), bind);
    Check(dev != nullptr, "the device is made");
    TWatch w;
    if (kinds == 0 || (kinds & 1)) {
        TQueryOrder* query = dev->Orders().AddQuery(QStringLiteral("NAME"));
        for (int i = 0; i < params; ++i)
            query->Params().Add();
        w.orders << query;
    }
    if (kinds == 0 || (kinds & 2))
        w.orders << dev->Orders().AddSave(QStringLiteral("NAME"), QStringLiteral("hall 7"));
    if (kinds == 0 || (kinds & 4))
        w.orders << dev->Orders().AddManager(QStringLiteral("RESTART"));
    for (TOrder* o : w.orders)
        dev->Queue().push_back(o);
    w.Note();

    TMultiOrderParse parser(QStringLiteral("NET-IO"));
    TOrderQueueEvents events;
    events.send = [&](TOrder* o) { ++w.sent[o]; };
    events.query = [&](TDevice* d, TQueryOrder* o) {
        Check(d == dev, "events name the device");
        ++w.events[o];
    };
    events.save = [&](TDevice* d, TSaveOrder* o) {
        Check(d == dev, "events name the device");
        ++w.events[o];
    };
    const auto tick = [&] {
        PumpOrderQueue(*dev, ReSendNum, events);
        w.Note();
        CheckQueue(*dev, w);
    };
    events.pumpNow = tick;

    const QByteArray steps = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (const QByteArray& step : steps.split('\xFF')) {
        if (step.isEmpty()) {
            tick(); // a tick alone
            continue;
        }
        for (int i = 0; i < (quint8(step[0]) & 3); ++i)
            tick();
        const QString text = QString::fromUtf8(step.mid(1));
        // What the orders were before the datagram, to see a search answer change none.
        QList<TOrderStatus> statuses;
        QStringList replies;
        for (TOrder* o : w.orders) {
            statuses << o->OrderStatus;
            replies << o->sNewRcv;
        }
        const std::deque<TOrder*> queueBefore = dev->Queue();
        const QMap<TOrder*, int> eventsBefore = w.events;
        const QMap<TOrder*, int> sentBefore = w.sent;
        TakeOrderReply(parser, *dev, text, events);
        w.Note();
        CheckQueue(*dev, w);
        if (IsSearchAnswer(text)) {
            for (int i = 0; i < w.orders.size(); ++i) {
                Check(w.orders[i]->OrderStatus == statuses[i], "a search answer completes no order");
                Check(w.orders[i]->sNewRcv == replies[i], "a search answer is no order's reply");
            }
            Check(dev->Queue() == queueBefore, "a search answer leaves the queue as it is");
            Check(w.events == eventsBefore && w.sent == sentBefore, "a search answer raises nothing and sends nothing");
        }
    }
    // Left alone long enough, every order ends one way or the other.
    for (int i = 0; i < (ReSendNum + 3) * int(w.orders.size()) && !dev->Queue().empty(); ++i)
        tick();
    Check(dev->Queue().empty(), "the queue drains within its resends");
    return 0;
}
