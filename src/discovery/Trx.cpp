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
    TDevice* dev = FIParseSearch ? FIParseSearch->AddNewDev(FDevices, rcv, binding) : nullptr;
    if (dev && FOnNewDev)
        FOnNewDev(dev);
    return dev;
}

void TTrx::PerformParseOrder(TDevice* dev, const QString& rcv)
{
    if (!dev || !FIParseOrder)
        return;
    // Texts are kept as Unicode throughout: no round trip through a narrower code page.
    const QList<TOrder*> orders = FIParseOrder->GetArrOrder(*dev, rcv);
    for (TOrder* order : orders) {
        TOrderStatus status;
        if (order->OrderClass == ocQuery) {
            auto* query = static_cast<TQueryOrder*>(order);
            status = FIParseOrder->GetQueryOrder(*query, query->Params(), query->sNewRcv);
            if (FOnRcvQuery)
                FOnRcvQuery(dev, query);
        } else if (order->OrderClass == ocSave) {
            auto* save = static_cast<TSaveOrder*>(order);
            status = FIParseOrder->GetSaveOrder(*save, save->sNewRcv);
            if (FOnRcvSave)
                FOnRcvSave(dev, save);
        } else if (order->OrderClass == ocManager) {
            // A management order has no event, but an accepted one must leave the queue:
            // resending "AT+RESTART" until it times out would restart the module again
            // and again.
            status = FIParseOrder->GetSaveOrder(*order, order->sNewRcv);
        } else {
            continue;
        }
        if (status == osFailure) {
            dev->Queue().clear();
        } else if (status == osSuccess && !dev->Queue().empty() && dev->Queue().front() == order) {
            dev->Queue().pop_front();
            TmrSendTimer();
        }
    }
}

void TTrx::PumpDevice(TDevice* dev)
{
    std::deque<TOrder*>& queue = dev->Queue();
    if (queue.empty())
        return;
    TOrder* head = queue.front();
    switch (head->OrderStatus) {
    case osUnExecuted:
        head->ResetSendNum();
        head->OrderStatus = osWaitResult;
        SendOrderToDev(dev, head);
        break;
    case osWaitResult:
        if (head->iSendedNum() < FiReSendNum) {
            head->IncSendNum();
            SendOrderToDev(dev, head);
        } else {
            head->OrderStatus = osRequestTimedOut;
        }
        break;
    case osSuccess: queue.pop_front(); break;
    case osFailure: queue.clear(); break;
    case osRequestTimedOut:
        if (head->OrderClass == ocQuery && FOnRcvQuery)
            FOnRcvQuery(dev, static_cast<TQueryOrder*>(head));
        else if (head->OrderClass == ocSave && FOnRcvSave)
            FOnRcvSave(dev, static_cast<TSaveOrder*>(head));
        queue.clear();
        break;
    }
}

void TTrx::TmrSendTimer()
{
    FTmrSend->SetEnabled(false);
    for (int i = 0; i < FDevices.Count(); ++i)
        PumpDevice(FDevices.GetItem(i));
    FTmrSend->SetEnabled(true);
}
