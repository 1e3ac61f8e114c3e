#pragma once
#include "BootpPacket.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class TRichEditCtrl;
class ILogPane;

// A binding as observers see it: where a datagram came in, from whom, and which
// binding of its server (its index in the server's list) took it.
struct TFwBinding {
    QString LocalIp;
    quint16 LocalPort = 0;
    QString PeerIp;
    quint16 PeerPort = 0;
    int Index = -1;
};

// The client of a TFTP transfer.
struct TFwPeerInfo {
    QString PeerIp;
    quint16 PeerPort = 0;
};

class IObserver_FwUp;

// The upgrade server as its observers (the upgrade dialogs) use it.
class ISubject_FwUp {
public:
    virtual ~ISubject_FwUp() = default;
    virtual void RegisterObserver(IObserver_FwUp* AIObserver) = 0;
    virtual void UnregisterObserver(IObserver_FwUp* AIObserver) = 0;
    virtual bool ObserverDevIpExists(const QString& AsIp) const = 0;
    virtual void NotifyBootpPkt(const TBootpPacket& ABootpPkt, const TFwBinding& ABinding) = 0;
    virtual void NotifyReadFile(const TFwPeerInfo& PeerInfo, bool& GrantAccess, std::unique_ptr<QIODevice>& AStream,
                                const void*& AOwner) = 0;
    virtual void NotifyTftpTransferComplete(bool Success, const TFwPeerInfo& PeerInfo) = 0;
    virtual void TurnToUpMode(const QString& AsMac, const QString& AsDevIp, int AiBindingIndex) = 0;
    // True when the reply went out from at least one binding.
    virtual bool RespondBootp(const QByteArray& APBuf, int AiLen, int AiBindingIndex) = 0;
    virtual bool GetbServerActive() const = 0;
    virtual void StopServer() = 0;
    virtual bool StartServer() = 0;
    virtual TRichEditCtrl* CreatLogCtrl(ILogPane* ARichEdit) = 0;
    // Why the last StartServer failed, one line; empty after a success.
    virtual QString LastError() const = 0;
};

// One upgrade in progress (a dialog, or one module of the command line).
class IObserver_FwUp {
public:
    virtual ~IObserver_FwUp() = default;
    virtual void HandleBootpPkt(const TBootpPacket& ABootpPkt, const TFwBinding& ABinding) = 0;
    virtual void HandleTftpTransferComplete(bool Success, const TFwPeerInfo& PeerInfo) = 0;
    virtual void HandleReadFile(const TFwPeerInfo& PeerInfo, bool& GrantAccess,
                                std::unique_ptr<QIODevice>& AStream) = 0;
    virtual void HandleTftpUdpRead(const QByteArray& AData, const TFwBinding& ABinding) = 0;
    virtual void ParamInit(const QString& AsFileName, const QString& AsMac, const QString& AsDevIp,
                           const QString& AsSvrIp, int AiBindingIndex) = 0;
    virtual bool StartUp(const QString& AsFileName, const QString& AsMac, const QString& AsDevIp,
                         const QString& AsSvrIp, int AiBindingIndex) = 0;
    virtual QString GetDevIp() const = 0;
    virtual bool bEnable() const = 0;
    virtual void SetbEnable(bool Value) = 0;
};
