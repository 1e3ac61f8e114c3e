#pragma once
#include "FwUpObserver.h"
#include "log/RichEditCtrl.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QUdpSocket;
class TTftpSvr;
class TTftpTransfer;

// The PC side of a network upgrade: the upgrade-mode packet from port 9, the BOOTP
// server on 67 and the read-only TFTP server on 69, each with one binding per local
// IPv4 address in the order of the local address list. BOOTP requests come as
// 255.255.255.255 broadcasts, which Linux hands only to a socket on the wildcard
// address: that one socket takes them and the interface each came in on names its
// binding. Everything runs on the thread's event loop; observers are called directly.
class TFwUpSvr : public QObject, public ISubject_FwUp {
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort9 = 9;
    static constexpr quint16 DefaultPort67 = 67;
    static constexpr quint16 DefaultPort69 = 69;
    static constexpr quint16 BootpClientPort = 68;

    explicit TFwUpSvr(QObject* parent = nullptr);
    ~TFwUpSvr() override;

    // ISubject_FwUp
    void RegisterObserver(IObserver_FwUp* AIObserver) override;
    void UnregisterObserver(IObserver_FwUp* AIObserver) override;
    bool ObserverDevIpExists(const QString& AsIp) const override;
    void NotifyBootpPkt(const TBootpPacket& ABootpPkt, const TFwBinding& ABinding) override;
    void NotifyReadFile(const TFwPeerInfo& PeerInfo, bool& GrantAccess, std::unique_ptr<QIODevice>& AStream,
                        const void*& AOwner) override;
    void NotifyTftpTransferComplete(bool Success, const TFwPeerInfo& PeerInfo) override;
    void TurnToUpMode(const QString& AsMac, const QString& AsDevIp, int AiBindingIndex) override;
    bool RespondBootp(const QByteArray& APBuf, int AiLen, int AiBindingIndex) override;
    bool GetbServerActive() const override;
    void StopServer() override;
    bool StartServer() override;
    TRichEditCtrl* CreatLogCtrl(ILogPane* ARichEdit) override;
    QString LastError() const override { return FLastError; }

    // Sends from the port-9 server: one binding when the index is valid, else each.
    void SendBufTo(const QString& AIP, quint16 APort, const QByteArray& ABuffer, int AiBindingIndex);
    bool IsPortFree(quint16 AiPort);
    bool IsIpChanged();
    void DoLog(const QString& AsMsg, TeLineType ALineType, const QString& AsWhois, THexAscType AHat);

    const QStringList& IpList() const { return FIpLst; }
    int ObserverCount() const { return int(FObservers.size()); }
    TTftpSvr* Tftp() const { return FTftp.get(); }
    // A running transfer moved on (for a progress line).
    std::function<void(const TFwPeerInfo&, qint64 blocks, qint64 bytes, qint64 size)> OnTftpProgress;

private:
    bool Activate();
    void ReadBootp();
    bool BroadcastFrom(int index, quint16 port, const QByteArray& buf);
    void SendFrom(QUdpSocket* socket, int index, const QHostAddress& to, quint16 port, const QByteArray& buf);
    void Fail(const QString& reason);

    QStringList FIpLst;
    QList<int> FIfIndexes; // interface index of each binding
    bool FBound = false;   // the bindings were made for FIpLst
    std::vector<std::unique_ptr<QUdpSocket>> FUdp9;
    std::unique_ptr<QUdpSocket> FUdp67;
    std::unique_ptr<TTftpSvr> FTftp;
    QList<IObserver_FwUp*> FObservers;
    std::unique_ptr<TRichEditCtrl> FLogCtrl;
    QString FLastError;
};
