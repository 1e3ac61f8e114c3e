#pragma once
#include "TftpPacket.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class QUdpSocket;
class TTftpTransfer;

// A read-only TFTP server: one socket per binding (a local address and the port)
// takes requests; each granted read runs as a TTftpTransfer on a socket of its own.
// What is served is only ever the stream the read callback hands over; the
// requested name is passed on for the log and never opens anything. Write requests
// and every other packet on the request port are answered with an access violation.
class TTftpSvr : public QObject {
    Q_OBJECT
public:
    explicit TTftpSvr(QObject* parent = nullptr);
    ~TTftpSvr() override;

    // The addresses to listen on (closes the sockets first).
    void SetBindings(const QList<QHostAddress>& addresses, quint16 port);
    const QList<QHostAddress>& Bindings() const { return FAddresses; }
    quint16 Port() const { return FPort; }
    // Binds every binding; false with the system's reason on the first that fails
    // (none stays bound then).
    bool Activate(QString* error);
    // Closes the request sockets; running transfers go on to their end.
    void Deactivate();
    bool Active() const { return FActive; }

    TTftpLimits Limits;

    struct TPeer {
        QString Ip;
        quint16 Port = 0;
    };
    // A read request: grant it by setting `grant` and handing over the stream.
    // `owner` names who granted it (Abort by owner).
    std::function<void(const TPeer& peer, const QString& fileName, int bindingIndex, bool& grant,
                       std::unique_ptr<QIODevice>& stream, const void*& owner)>
        OnReadFile;
    std::function<void(bool success, const TPeer& peer)> OnTransferComplete;
    // Every datagram reaching a request socket: bytes, binding index, peer.
    std::function<void(const QByteArray& data, int bindingIndex, const TPeer& peer)> OnUdpRead;
    std::function<void(const QString&)> OnStatus;
    // A running transfer moved on.
    std::function<void(const TTftpTransfer&)> OnProgress;

    int TransferCount() const;
    // Ends the running transfers `owner` granted (all when null) with an error packet.
    void AbortTransfers(const void* owner, const QString& message);

private:
    void ReadRequests(int bindingIndex);
    void HandleRequest(int bindingIndex, const QByteArray& data, const QHostAddress& peer, quint16 peerPort);
    void Refuse(int bindingIndex, quint16 code, const QString& message, const QHostAddress& peer, quint16 peerPort);

    QList<QHostAddress> FAddresses;
    quint16 FPort = 69;
    std::vector<std::unique_ptr<QUdpSocket>> FSockets;
    QList<TTftpTransfer*> FTransfers;
    bool FActive = false;
};
