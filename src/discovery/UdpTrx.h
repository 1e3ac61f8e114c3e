/*
 * Combines the queueing base with the window's interface, so one object serves both. Most
 * overrides just forward to TTrx or to the endpoint; the UDP-specific work is searching,
 * addressing a device and sorting what arrives. A search must come first, since it opens the
 * bindings that sends use.
 */
#pragma once
#include "discovery/Send.h"
#include "discovery/UdpSvr.h"

// The transceiver on UDP: searches by broadcast through every local binding, answers
// each device through the binding and to the peer it answered from.
class TUdpTrx : public TTrx, public ISend {
    Q_OBJECT
public:
    static constexpr quint16 DefaultSearchPort = 48899;

    explicit TUdpTrx(std::unique_ptr<ITickTimer> timer = nullptr, QObject* parent = nullptr);

    TUdpSvr& UdpSvr() { return *FUdpSvr; }
    QString sSearchWord() const { return FsSearchWord; }
    void SetSearchWord(const QString& word);
    quint16 iSearchPort() const { return FiSearchPort; }
    // Only stored; the sockets move to the new port when the next Search refreshes the bindings.
    void SetSearchPort(quint16 port) { FiSearchPort = port; }

    // ISend
    TDevice* GetCurrentDev() const override { return FCurrentDev; }
    // Borrowed, not owned: the sends and the queue pump do not read it, and a removed device is
    // not cleared from here.
    void SetCurrentDev(TDevice* dev) override { FCurrentDev = dev; }
    TDevices& GetDevices() override { return Devices(); }
    QString GetDevsCaption() override { return TDevices::GetDevsRowCaption(Devices()); }
    // Both bases declare this function, and this one override serves them. The TTrx:: prefix is
    // needed here and below: without it the call would recurse into itself.
    void SetQueueParams(int intervalMs, int reSendNum) override { TTrx::SetQueueParams(intervalMs, reSendNum); }
    void SetTrxParam(const TrUdpTrxParam* param) override;
    bool GetIsActive() const override { return FUdpSvr->Active(); }
    // When a bind fails on opening, the endpoint closes what it had opened and this returns false.
    bool SetIsActive(bool active) override { return FUdpSvr->SetActive(active) && FUdpSvr->Active() == active; }
    void Search() override;
    TRichEditCtrl* CreatLogCtrl(ILogPane* pane) override { return FUdpSvr->CreatLogCtrl(pane); }
    void SendStrToDev(TDevice* dev, const QString& str) override { TTrx::SendStrToDev(dev, str); }
    void SendStrToDevs(const QString& str) override { TTrx::SendStrToDevs(str); }
    void SendOrderToDev(TDevice* dev, TOrder* order) override { TTrx::SendOrderToDev(dev, order); }
    // No default arguments here, unlike in TTrx, so callers through this class or ISend pass both
    // numbers.
    void SendOrdersToDev(TDevice* dev, TOrders& orders, int maxSendCount, int delayMs) override
    {
        TTrx::SendOrdersToDev(dev, orders, maxSendCount, delayMs);
    }
    // Reaches only devices whose DbChecked is set; the other calls ending in Devs do the same.
    void SendOrderToDevs(TOrder* order) override { TTrx::SendOrderToDevs(order); }
    void SendOrdersToDevs(TOrders& orders, int maxSendCount, int delayMs) override
    {
        TTrx::SendOrdersToDevs(orders, maxSendCount, delayMs);
    }
    void RegisterOnNewDev(TNewDevEvent handler) override { TTrx::RegisterOnNewDev(std::move(handler)); }
    void RegisterOnRcvQuery(TRcvQueryEvent handler) override { TTrx::RegisterOnRcvQuery(std::move(handler)); }
    void RegisterOnRcvSave(TRcvSaveEvent handler) override { TTrx::RegisterOnRcvSave(std::move(handler)); }

    // The endpoint's read event: an answer from a new peer is a search answer, one from
    // a known device a reply to its orders.
    void UdpRead(const QByteArray& data, const TUdpBinding& binding);

protected:
    void DoSendStrToDev(TDevice* dev, const QString& str) override;
    void RegistryFull() override;

private:
    // Created with this object as its QObject parent, so Qt deletes it.
    TUdpSvr* FUdpSvr;
    TDevice* FCurrentDev = nullptr;
    // Change it through SetSearchWord, which also replaces the parser.
    QString FsSearchWord = QStringLiteral("NET-IO");
    quint16 FiSearchPort = DefaultSearchPort;
};
