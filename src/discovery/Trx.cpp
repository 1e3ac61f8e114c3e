/*
 * Runs the traffic between device queues and a transport. Each timer tick pumps the devices'
 * queues, and sends end in DoSendStrToDev, which a transport overrides. Incoming text takes one of
 * two paths: a search answer may add a device, while a known device's reply is judged against its
 * queue and may trigger an early pump.
 */
#include "discovery/Trx.h"

namespace {

// The parsers read no search word; the transport sets its own search parser anyway.
const QString PlaceholderSearchWord = QStringLiteral("NET-IO");

} // namespace

TTrx::TTrx(std::unique_ptr<ITickTimer> timer, QObject* parent)
    : QObject(parent), FTmrSend(timer ? std::move(timer) : std::make_unique<TQtTickTimer>(DefaultIntervalMs))
{
    FIParseOrder = std::make_shared<TMultiOrderParse>(PlaceholderSearchWord);
    FIParseSearch = std::make_shared<TMultiOrderParse>(PlaceholderSearchWord);
    FTmrSend->SetHandler([this] { TmrSendTimer(); });
    FTmrSend->SetEnabled(true);
}

TTrx::~TTrx()
{
    // The handler captures this, and FTmrSend, declared first, is destroyed last: without the stop
    // it would outlive the devices and callbacks a tick uses.
    FTmrSend->SetEnabled(false);
    FTmrSend->SetHandler(nullptr);
}

void TTrx::SetQueueParams(int intervalMs, int reSendNum)
{
    FTmrSend->SetEnabled(false);
    FiReSendNum = reSendNum;
    FTmrSend->SetInterval(intervalMs);
    FTmrSend->SetEnabled(true);
}

void TTrx::SendStrToDev(TDevice* dev, const QString& str)
{
    if (dev)
        DoSendStrToDev(dev, str);
}

void TTrx::SendOrderToDev(TDevice* dev, TOrder* order)
{
    if (order)
        SendStrToDev(dev, order->sToSendText);
}

void TTrx::SendOrdersToDev(TDevice* dev, TOrders& orders, int, int)
{
    for (int i = 0; i < orders.Count(); ++i) {
        TOrder* order = orders.Item(i);
        // The class test must come first: only an order tagged ocQuery is known to be a
        // TQueryOrder, which makes the cast valid.
        if (order->OrderClass != ocQuery || static_cast<TQueryOrder*>(order)->bExpand)
            SendOrderToDev(dev, order);
    }
}

void TTrx::SendStrToDevs(const QString& str)
{
    for (int i = 0; i < FDevices.Count(); ++i)
        if (FDevices.GetItem(i)->DbChecked)
            SendStrToDev(FDevices.GetItem(i), str);
}

void TTrx::SendOrderToDevs(TOrder* order)
{
    for (int i = 0; i < FDevices.Count(); ++i)
        if (FDevices.GetItem(i)->DbChecked)
            SendOrderToDev(FDevices.GetItem(i), order);
}

void TTrx::SendOrdersToDevs(TOrders& orders, int maxSendCount, int delayMs)
{
    for (int i = 0; i < FDevices.Count(); ++i)
        if (FDevices.GetItem(i)->DbChecked)
            SendOrdersToDev(FDevices.GetItem(i), orders, maxSendCount, delayMs);
}

TDevice* TTrx::PerformParseSearch(const QString& rcv, const TUdpBinding& binding)
{
    if (FDevices.Full()) {
        // With a full list, the first valid answer raises RegistryFull and later ones are dropped
        // silently. Text that is no search answer leaves the flag alone.
        if (!FFullReported && IsSearchAnswer(rcv)) {
            FFullReported = true;
            RegistryFull();
        }
        return nullptr;
    }
    // Cleared when an answer arrives and finds room, not at the moment a device is removed.
    FFullReported = false;
    TDevice* dev = FIParseSearch ? FIParseSearch->AddNewDev(FDevices, rcv, binding) : nullptr;
    if (dev && FOnNewDev)
        FOnNewDev(dev);
    return dev;
}

TOrderQueueEvents TTrx::QueueEvents()
{
    // Holds copies of the handlers, leaving send and pumpNow empty; each caller fills in the one
    // its path needs.
    TOrderQueueEvents events;
    events.query = FOnRcvQuery;
    events.save = FOnRcvSave;
    return events;
}

void TTrx::PerformParseOrder(TDevice* dev, const QString& rcv)
{
    if (!dev || !FIParseOrder)
        return;
    TOrderQueueEvents events = QueueEvents();
    // The early pump is a full tick: it visits every device's queue, not just the one that
    // replied.
    events.pumpNow = [this] { TmrSendTimer(); };
    TakeOrderReply(*FIParseOrder, *dev, rcv, events);
}

void TTrx::TmrSendTimer()
{
    // Off during the pump, so a tick cannot start inside another if a handler runs its own event
    // loop.
    FTmrSend->SetEnabled(false);
    TOrderQueueEvents events = QueueEvents();
    for (int i = 0; i < FDevices.Count(); ++i) {
        TDevice* dev = FDevices.GetItem(i);
        // Set anew for each device, since an order does not say where it goes; dev is captured by
        // value.
        events.send = [this, dev](TOrder* order) { SendOrderToDev(dev, order); };
        PumpOrderQueue(*dev, FiReSendNum, events);
    }
    FTmrSend->SetEnabled(true);
}
