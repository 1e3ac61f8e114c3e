#pragma once
#include "discovery/Device.h"
#include "log/RichEditCtrl.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

// The broadcast address of the search.
inline constexpr const char* BroadcastAddress = "255.255.255.255";

// The UDP endpoint of the search: one socket per local IPv4 address, all on the search
// port, and one on the wildcard address beside them, since Linux hands a datagram sent
// to 255.255.255.255 or a subnet broadcast only to a socket bound there (a module set
// to a foreign subnet answers so). It sends through one binding or all of them, logs
// every datagram it sends and receives (the first KiB of a long one), and hands each
// received datagram with its binding to the owner; one that came to the wildcard socket
// belongs to the binding of the interface it arrived on.
class TUdpSvr : public QObject {
    Q_OBJECT
public:
    explicit TUdpSvr(QObject* parent = nullptr);
    ~TUdpSvr() override;

    // A new controller on `pane` (the previous one goes): empty source label, the
    // search's header set, message size 12.
    TRichEditCtrl* CreatLogCtrl(ILogPane* pane);
    TRichEditCtrl* LogCtrl() const { return FLogCtrl.get(); }

    // Rebinds on every local address and `port` when anything changed; false when the
    // port is held by another process or a binding failed (the server is then inactive).
    bool F5Bindings(quint16 port);
    // Through binding `bindingIndex`, or through every binding when it is not a valid index.
    void SendBufTo(const QString& ip, quint16 port, const QByteArray& buffer, int bindingIndex);
    // The text as 7-bit ASCII (other characters become '?').
    void SendStrTo(const QString& ip, quint16 port, const QString& str, int bindingIndex);
    // Refreshes the bindings, then broadcasts `key` through all of them.
    void SearchDev(const QString& key, quint16 port);

    bool Active() const { return FActive; }
    // Opens or closes every binding; true when the state afterwards is the one asked for.
    bool SetActive(bool active);
    int BindingCount() const { return int(FBindings.size()); }
    TUdpBinding Binding(int index) const;

    // The owner's read handler: the raw bytes and the binding they arrived on, after
    // they were logged.
    std::function<void(const QByteArray& data, const TUdpBinding& binding)> OnRead;
    // Where the local addresses come from (the host's list unless a test gives its own).
    std::function<QStringList()> LocalIpSource;

    static QByteArray ToAscii(const QString& text);
    // How a received datagram is logged: decoded as UTF-8, at most its first
    // MaxLoggedBytes (cut before a character that would be split) and then its length.
    static constexpr qsizetype MaxLoggedBytes = 1024;
    static QString LoggedText(const QByteArray& data);

private:
    struct TBindingSocket {
        TUdpBinding Bind;
        QUdpSocket* Socket = nullptr; // owned, open while active
        int InterfaceIndex = 0;       // of the binding's address; 0 when unknown
    };
    // ReadPending's index for the wildcard socket.
    static constexpr int WildcardIndex = -1;

    bool OpenBindings();
    void CloseBindings();
    void ReadPending(int index, quint64 generation);
    // The binding a datagram that came to the wildcard socket belongs to: the first on
    // its interface; -1 when none is (or when it is our own broadcast coming back).
    int WildcardBinding(const QNetworkDatagram& datagram) const;
    bool IsOwnDatagram(const QNetworkDatagram& datagram) const;
    void Deliver(const QNetworkDatagram& datagram, int index);

    std::unique_ptr<TRichEditCtrl> FLogCtrl;
    std::vector<TBindingSocket> FBindings;
    QUdpSocket* FWild = nullptr; // owned; open while active on a fixed port
    quint16 FPort = 0;           // the port asked for (0: each binding's own)
    bool FActive = false;
    quint64 FGeneration = 0; // changes whenever the sockets are rebuilt
};
