#pragma once
#include "discovery/OrderQueue.h"
#include "util/TickTimer.h"

#include <QObject>

#include <functional>
#include <memory>

// Carries searches and AT orders: the found devices, one send queue per device pumped
// by a timer (resends, time-outs), and the parsers that turn replies into devices and
// order results. Transports derive from it and send in DoSendStrToDev.
class TTrx : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 1000;
    static constexpr int DefaultReSendNum = 3;

    // `timer` drives the queue pump (a real 1000 ms timer when not given).
    explicit TTrx(std::unique_ptr<ITickTimer> timer = nullptr, QObject* parent = nullptr);
    ~TTrx() override;

    TDevices& Devices() { return FDevices; }
    ITickTimer& Timer() { return *FTmrSend; }
    int iReSendNum() const { return FiReSendNum; }

    void SetQueueParams(int intervalMs, int reSendNum);

    virtual void SendStrToDev(TDevice* dev, const QString& str);
    virtual void SendOrderToDev(TDevice* dev, TOrder* order);
    // Every order that is not a query, and every query with bExpand, each at once in its
    // own datagram; the count and delay are not applied.
    virtual void SendOrdersToDev(TDevice* dev, TOrders& orders, int maxSendCount = 0, int delayMs = 0);
    virtual void SendStrToDevs(const QString& str);
    virtual void SendOrderToDevs(TOrder* order);
    virtual void SendOrdersToDevs(TOrders& orders, int maxSendCount = 0, int delayMs = 0);
    virtual void RegisterOnNewDev(TNewDevEvent handler) { FOnNewDev = std::move(handler); }
    virtual void RegisterOnRcvQuery(TRcvQueryEvent handler) { FOnRcvQuery = std::move(handler); }
    virtual void RegisterOnRcvSave(TRcvSaveEvent handler) { FOnRcvSave = std::move(handler); }

    // Puts an order on its device's queue; the pump sends it.
    void Enqueue(TDevice* dev, TOrder* order) { dev->Queue().push_back(order); }

    // A search answer: a new device (raising OnNewDev) or nothing. A valid answer that
    // finds the list full is turned away, and RegistryFull() is called once for it.
    TDevice* PerformParseSearch(const QString& rcv, const TUdpBinding& binding);
    // A datagram from a known device: judged against the orders it answers (a search
    // answer answers none).
    void PerformParseOrder(TDevice* dev, const QString& rcv);
    // One tick of the queue pump.
    void TmrSendTimer();

protected:
    virtual void DoSendStrToDev(TDevice* /*dev*/, const QString& /*str*/) {}
    // The device list is full and a further module answered (once until it has room again).
    virtual void RegistryFull() {}
    void SetSearchParser(std::shared_ptr<IParseSearch> parser) { FIParseSearch = std::move(parser); }

private:
    TOrderQueueEvents QueueEvents();

    std::unique_ptr<ITickTimer> FTmrSend;
    int FiReSendNum = DefaultReSendNum;
    TDevices FDevices;
    TNewDevEvent FOnNewDev;
    TRcvQueryEvent FOnRcvQuery;
    TRcvSaveEvent FOnRcvSave;
    std::shared_ptr<IParseOrder> FIParseOrder;
    std::shared_ptr<IParseSearch> FIParseSearch;
    bool FFullReported = false;
};
