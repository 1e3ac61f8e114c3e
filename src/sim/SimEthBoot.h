#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <memory>

class TRichEditCtrl;
class TSimTftpFetch;

// The Ethernet boot loader of a module: the upgrade-mode packet on UDP port 9 (its
// MAC four times behind six 0xAA bytes) sends the module into it. It then asks for
// an address by BOOTP, broadcast from 0.0.0.0:68 through a packet socket on its
// interface (it has no address of its own yet), takes its address and the server's
// from the reply, fetches the image by TFTP and restarts with it. Needs root (the
// packet socket): run it inside a network namespace.
class TSimEthBoot : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 UpModePort = 9;
    static constexpr int BootpRetryMs = 2000;
    static constexpr int BootpTries = 5;

    struct TConfig {
        QHostAddress Host; // where port 9 listens
        QString Interface; // the packet socket's interface
        QByteArray Mac;    // six bytes
        QByteArray FwTag;  // four bytes, in the request's server-name field
        QString ImagePath; // where a fetched image is kept; empty: not kept
    };

    TSimEthBoot(const TConfig& config, TRichEditCtrl* log, QObject* parent = nullptr);
    ~TSimEthBoot() override;

    // Opens port 9 and the packet socket; false with the reason.
    bool Start(QString* error);
    QString Describe() const;
    bool InBootLoader() const { return FInBoot; }

    // The module enters its boot loader (true) or restarts into its firmware (false).
    std::function<void(bool inBoot)> OnBootLoader;

    // The request the boot loader broadcasts, and the IPv4/UDP datagram that carries it.
    static QByteArray BootpRequest(const QByteArray& mac, const QByteArray& tag, quint32 xid);
    static QByteArray Ipv4UdpBroadcast(const QByteArray& payload, quint16 srcPort, quint16 dstPort);

private:
    void ReadUpMode();
    void EnterBootLoader();
    void SendBootp();
    void ReadBootpReply();
    void Leave(const QString& why);
    void Note(const QString& text) const;
    void Warn(const QString& text) const;

    TConfig FConfig;
    TRichEditCtrl* FLog;
    QUdpSocket FUpMode;
    QUdpSocket FBootpClient;
    int FPacketFd = -1;
    int FIfIndex = 0;
    QTimer FBootpTimer;
    int FBootpSent = 0;
    quint32 FXid = 0;
    bool FInBoot = false;
    std::unique_ptr<TSimTftpFetch> FFetch;
};
