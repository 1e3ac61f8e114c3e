/*
 * Sets the boundary between the window and a transceiver: search settings go in, and devices,
 * sends and event registrations are reached through one abstract interface. Implementations keep
 * the devices and hand out plain pointers to them.
 */
#pragma once
#include "discovery/Trx.h"

class ILogPane;
class TRichEditCtrl;

// Search settings handed to a transceiver; the bind port is carried, the endpoint
// binds on the search port.
struct TrUdpTrxParam {
    QString _sSearchWord;
    quint16 _iSearchPort = 48899;
    quint16 _iBindPort = 48899;
};

// What the window sees of the transceiver.
class ISend {
public:
    virtual ~ISend() = default;
    virtual TDevice* GetCurrentDev() const = 0;
    virtual void SetCurrentDev(TDevice* dev) = 0;
    virtual TDevices& GetDevices() = 0;
    virtual QString GetDevsCaption() = 0;
    virtual void SetQueueParams(int intervalMs, int reSendNum) = 0;
    virtual void SetTrxParam(const TrUdpTrxParam* param) = 0;
    virtual bool GetIsActive() const = 0;
    virtual bool SetIsActive(bool active) = 0;
    virtual void Search() = 0;
    // In TUdpTrx the endpoint owns the returned controller and the next call destroys it, so an
    // older pointer must not be kept.
    virtual TRichEditCtrl* CreatLogCtrl(ILogPane* pane) = 0;
    virtual void SendStrToDev(TDevice* dev, const QString& str) = 0;
    virtual void SendStrToDevs(const QString& str) = 0;
    virtual void SendOrderToDev(TDevice* dev, TOrder* order) = 0;
    // TTrx ignores maxSendCount and delayMs: its orders go out at once, without a pause.
    virtual void SendOrdersToDev(TDevice* dev, TOrders& orders, int maxSendCount, int delayMs) = 0;
    virtual void SendOrderToDevs(TOrder* order) = 0;
    virtual void SendOrdersToDevs(TOrders& orders, int maxSendCount, int delayMs) = 0;
    // TTrx keeps one handler per event, so registering again replaces the earlier one.
    virtual void RegisterOnNewDev(TNewDevEvent handler) = 0;
    virtual void RegisterOnRcvQuery(TRcvQueryEvent handler) = 0;
    virtual void RegisterOnRcvSave(TRcvSaveEvent handler) = 0;
};
