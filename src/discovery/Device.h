#pragma once
#include "discovery/Orders.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A binding of the UDP endpoint as a received datagram sees it: the local address and
// port, where the datagram came from, and the binding's position in the list.
struct TUdpBinding {
    QString IP;
    quint16 Port = 0;
    QString PeerIP;
    quint16 PeerPort = 0;
    int Index = -1;
};

// A module that answered a search: what it reported, the binding and peer it answered
// on (later datagrams to it leave through the same interface), its orders and queue.
class TDevice {
public:
    bool DbChecked = false;
    QString DsIp;
    QString DsName;
    QString DsMac;
    QString DsVer; // the module's Modbus address, always an integer text
    bool PingReply = true;

    // The reported Modbus address when a frame can carry it (1..253).
    std::optional<int> ModbusAddress() const;

    QString BindIP() const { return FBind.IP; }
    QString BindPeerIP() const { return FBind.PeerIP; }
    quint16 BindPort() const { return FBind.Port; }
    quint16 BindPeerPort() const { return FBind.PeerPort; }
    int BindIndex() const { return FBind.Index; }
    void SetDBinding(const TUdpBinding& binding) { FBind = binding; }

    TOrders& Orders() { return FOrders; }
    // Orders waiting to be sent or answered, head first; owned by Orders().
    std::deque<TOrder*>& Queue() { return FQueue; }

    TOrder* RcvParse(const QString& rcvText) { return FOrders.RcvParse(rcvText); }

    static QString GetDevRowName(const QString& mac) { return QStringLiteral("cxGrid_Dev_") + mac; }
    static QString GetMacByRowName(const QString& rowName);
    static QString GetDevRowCaption(const QString& mac);

private:
    TOrders FOrders;
    std::deque<TOrder*> FQueue;
    TUdpBinding FBind;
};

using TNewDevEvent = std::function<void(TDevice* dev)>;

// The devices found by searches, in the order they answered.
class TDevices {
public:
    // Beyond this many the list takes no more (the oldest stay): a flood of answers
    // from ever new ports must not grow it without end.
    static constexpr int MaxCount = 1024;

    // The fields of a search answer that make a device: a dotted IPv4 address, a MAC of
    // 12 hex digits and an integer.
    static bool IsValidAnswer(const QString& ip, const QString& mac, const QString& ver);
    // A device from a search answer, or nullptr (and nothing changed) when the fields
    // are not valid or the list is full. The IP is stored without surrounding blanks,
    // so that every look-up compares the same text.
    TDevice* AddEx(const QString& ip, const QString& mac, const QString& name, const QString& ver,
                   const TUdpBinding& binding);
    bool Full() const { return Count() >= MaxCount; }
    TDevice* GetDevByPeer(const TUdpBinding& binding) const;
    // The first device whose answer came from `ip` (whatever address it reported).
    TDevice* GetDevByPeerIp(const QString& ip) const;
    TDevice* GetDevByMac(const QString& mac) const;
    TDevice* GetDevByIp(const QString& ip) const;
    int SelectedCount() const;
    TDevice* GetSelectedItem(int index) const;
    TDevice* GetItem(int index) const { return FItems.at(std::size_t(index)).get(); }
    int Count() const { return int(FItems.size()); }
    void Clear() { FItems.clear(); }

    static QString GetDevsRowName(const TDevices&) { return QStringLiteral("cxGrid_Devs_SelectedCount"); }
    static QString GetDevsRowCaption(const TDevices& devs);

private:
    std::vector<std::unique_ptr<TDevice>> FItems;
};
