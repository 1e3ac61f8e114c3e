/*
 * Opens the UDP services a network firmware upgrade needs, logs their traffic and passes events to
 * registered observers. StartServer compares the local addresses with the current bindings, probes
 * the ports after a change and then opens the sockets; a failure leaves the sockets closed and its
 * reason in FLastError. BOOTP requests go from ReadBootp through NotifyBootpPkt, and an observer
 * can answer with RespondBootp; file requests reach observers through the callbacks set on FTftp.
 * FIpLst, FIfIndexes and FUdp9 share one index per binding, so the address lists are replaced only
 * after the sockets are closed.
 */
#include "FwUpSvr.h"

#include "TftpSvr.h"
#include "TftpTransfer.h"
#include "platform/NetHost.h"
#include "util/CoreTexts.h"
#include "util/HexText.h"
#include "util/Ipv4Text.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

namespace {

QString TftpWho()
{
    return QStringLiteral("TFTP");
}

QString RxWho(const QString& localIp, quint16 localPort, const QString& peerIp, quint16 peerPort)
{
    return QStringLiteral("[BOOTP] %1:%2 <- %3:%4").arg(localIp).arg(localPort).arg(peerIp).arg(peerPort);
}

} // namespace

TFwUpSvr::TFwUpSvr(QObject* parent) : QObject(parent), FTftp(std::make_unique<TTftpSvr>())
{
    // The grant starts as refused, so a request that no enabled observer takes ends in an error
    // reply from the TFTP server.
    FTftp->OnReadFile = [this](const TTftpSvr::TPeer& peer, const QString& fileName, int, bool& grant,
                               std::unique_ptr<QIODevice>& stream, const void*& owner) {
        DoLog(
            QStringLiteral("%1:%2 %3 %4").arg(peer.Ip).arg(peer.Port).arg(CoreText(TCoreText::FwRequestFile), fileName),
            ltHint, TftpWho(), haUnknow);
        grant = false;
        NotifyReadFile({peer.Ip, peer.Port}, grant, stream, owner);
    };
    FTftp->OnTransferComplete = [this](bool success, const TTftpSvr::TPeer& peer) {
        DoLog(QStringLiteral("%1:%2 %3 %4")
                  .arg(peer.Ip)
                  .arg(peer.Port)
                  .arg(CoreText(TCoreText::FwUp), CoreText(success ? TCoreText::FwSuccess : TCoreText::FwFailure)),
              ltHint, TftpWho(), haUnknow);
        // Observers hear the result before the stop check below, because one of them may
        // unregister in its handler. The finished transfer has already left TransferCount at this
        // point.
        NotifyTftpTransferComplete(success, {peer.Ip, peer.Port});
        // The last observer left while this transfer ran: the servers stop now.
        if (FObservers.isEmpty() && FTftp->TransferCount() == 0)
            StopServer();
    };
    FTftp->OnUdpRead = [this](const QByteArray& data, int index, const TTftpSvr::TPeer& peer) {
        // The index is checked against the list, so an unknown binding logs an empty local address
        // instead of reading past the end.
        const QString local = index >= 0 && index < FIpLst.size() ? FIpLst[index] : QString();
        DoLog(BytesToHex(data), ltRxOk, RxWho(local, FTftp->Port(), peer.Ip, peer.Port), haHex);
    };
    FTftp->OnStatus = [this](const QString& text) { DoLog(text, ltHint, TftpWho(), haUnknow); };
    FTftp->OnProgress = [this](const TTftpTransfer& t) {
        if (OnTftpProgress)
            OnTftpProgress({t.PeerIp(), t.PeerPort()}, t.BlocksAcked(), t.BytesAcked(), t.Size());
    };
}

TFwUpSvr::~TFwUpSvr()
{
    // With the list emptied first, nothing reported during the shutdown can reach an observer that
    // may already be gone.
    FObservers.clear();
    StopServer();
}

// The list holds plain pointers and owns nothing, so an observer has to unregister before it is
// destroyed. Null and repeated registrations are ignored; one removal therefore takes an observer
// out completely.
void TFwUpSvr::RegisterObserver(IObserver_FwUp* AIObserver)
{
    if (AIObserver && !FObservers.contains(AIObserver))
        FObservers.append(AIObserver);
}

void TFwUpSvr::UnregisterObserver(IObserver_FwUp* AIObserver)
{
    // Removal comes before the abort, so a completion reported by the abort no longer calls the
    // observer that is leaving. An observer that was not registered changes nothing, and in
    // particular does not stop the server.
    if (!FObservers.removeOne(AIObserver))
        return;
    // Its transfer ends cleanly: the module hears an error instead of silence.
    FTftp->AbortTransfers(AIObserver, CoreText(TCoreText::FwClosed));
    if (FObservers.isEmpty()) {
        // A null owner matches every transfer, which also ends those whose owner left earlier or
        // was never set.
        FTftp->AbortTransfers(nullptr, CoreText(TCoreText::FwClosed));
        StopServer();
    }
}

bool TFwUpSvr::ObserverDevIpExists(const QString& AsIp) const
{
    for (const IObserver_FwUp* o : FObservers)
        if (o->GetDevIp() == AsIp)
            return true;
    return false;
}

void TFwUpSvr::NotifyBootpPkt(const TBootpPacket& ABootpPkt, const TFwBinding& ABinding)
{
    // An observer may unregister itself (or another) while it handles the packet.
    const QList<IObserver_FwUp*> observers = FObservers;
    // The loop walks the copy but asks the live list before each call, which skips an observer
    // that an earlier handler removed. One added during the loop gets its first packet next time.
    for (IObserver_FwUp* o : observers)
        if (FObservers.contains(o) && o->bEnable())
            o->HandleBootpPkt(ABootpPkt, ABinding);
}

void TFwUpSvr::NotifyReadFile(const TFwPeerInfo& PeerInfo, bool& GrantAccess, std::unique_ptr<QIODevice>& AStream,
                              const void*& AOwner)
{
    const QList<IObserver_FwUp*> observers = FObservers;
    for (IObserver_FwUp* o : observers) {
        if (!FObservers.contains(o) || !o->bEnable())
            continue;
        // A grant without a stream does not end the search; the next enabled observer is asked as
        // well.
        o->HandleReadFile(PeerInfo, GrantAccess, AStream);
        // The first grant hands the stream over; nobody may replace it.
        if (GrantAccess && AStream) {
            // Stored as an IObserver_FwUp pointer, the same type UnregisterObserver passes to
            // AbortTransfers, so the two untyped addresses compare equal.
            AOwner = o;
            return;
        }
    }
}

void TFwUpSvr::NotifyTftpTransferComplete(bool Success, const TFwPeerInfo& PeerInfo)
{
    const QList<IObserver_FwUp*> observers = FObservers;
    for (IObserver_FwUp* o : observers)
        if (FObservers.contains(o) && o->bEnable())
            o->HandleTftpTransferComplete(Success, PeerInfo);
}

void TFwUpSvr::TurnToUpMode(const QString& AsMac, const QString& AsDevIp, int AiBindingIndex)
{
    // An empty packet means there is nothing to send for this MAC text, and the call ends without
    // a log line.
    const QByteArray packet = MakeUpModePacket(AsMac);
    if (packet.isEmpty())
        return;
    SendBufTo(AsDevIp, DefaultPort9, packet, AiBindingIndex);
}

void TFwUpSvr::SendBufTo(const QString& AIP, quint16 APort, const QByteArray& ABuffer, int AiBindingIndex)
{
    // Read as decimal: QHostAddress would send "10.0.0.010" to 10.0.0.8.
    const std::optional<quint32> ip = ParseIpv4Text(AIP);
    if (!ip)
        return;
    const QHostAddress to(*ip);
    // With two bindings, index 1 sends from the second only, while -1 or 2 sends from both. While
    // the server is stopped FUdp9 is empty and nothing is sent.
    if (AiBindingIndex >= 0 && AiBindingIndex < int(FUdp9.size())) {
        SendFrom(FUdp9[AiBindingIndex].get(), AiBindingIndex, to, APort, ABuffer);
        return;
    }
    for (int i = 0; i < int(FUdp9.size()); ++i)
        SendFrom(FUdp9[i].get(), i, to, APort, ABuffer);
}

// Logs a datagram only when the socket took it whole; a failed send leaves no line and is not
// reported to the caller.
void TFwUpSvr::SendFrom(QUdpSocket* socket, int index, const QHostAddress& to, quint16 port, const QByteArray& buf)
{
    if (socket->writeDatagram(buf, to, port) != buf.size())
        return;
    DoLog(
        BytesToHex(buf), ltTx,
        QStringLiteral("%1:%2 -> %3:%4").arg(FIpLst.value(index)).arg(socket->localPort()).arg(to.toString()).arg(port),
        haHex);
}

bool TFwUpSvr::RespondBootp(const QByteArray& APBuf, int AiLen, int AiBindingIndex)
{
    // AiLen is the used part of a buffer that may be larger: 300 of 1024 bytes sends the first
    // 300. The clamp turns a negative length into 0 and an excessive one into the buffer size.
    const QByteArray reply = APBuf.left(qBound(0, AiLen, int(APBuf.size())));
    if (!FUdp67)
        return false;
    if (AiBindingIndex >= 0 && AiBindingIndex < FIpLst.size())
        return BroadcastFrom(AiBindingIndex, BootpClientPort, reply);
    bool sent = false;
    // The send stands before the "or", since the other order would skip the remaining bindings
    // after the first success. The result is true when at least one binding sent.
    for (int i = 0; i < FIpLst.size(); ++i)
        sent = BroadcastFrom(i, BootpClientPort, reply) || sent;
    return sent;
}

// Needs an open FUdp67 and a valid index; RespondBootp checks both. The broadcast address is used
// because a BOOTP client may not have an IP address yet.
bool TFwUpSvr::BroadcastFrom(int index, quint16 port, const QByteArray& buf)
{
    // The wildcard socket sends; the interface index keeps the broadcast on the
    // binding's own network and the sender address makes it come from there.
    QNetworkDatagram dg(buf, QHostAddress::Broadcast, port);
    dg.setInterfaceIndex(uint(FIfIndexes.value(index)));
    dg.setSender(QHostAddress(FIpLst[index]), DefaultPort67);
    if (FUdp67->writeDatagram(dg) != buf.size())
        return false;
    DoLog(BytesToHex(buf), ltTx,
          QStringLiteral("%1:%2 -> %3:%4").arg(FIpLst[index]).arg(DefaultPort67).arg("255.255.255.255").arg(port),
          haHex);
    return true;
}

bool TFwUpSvr::GetbServerActive() const
{
    return FUdp67 && !FUdp9.empty() && FTftp->Active();
}

// Closes the listening sockets but leaves running TFTP transfers alone. The address lists and
// FBound stay, so a later StartServer with unchanged addresses can open the same bindings again.
// Calling it on a stopped server does no harm.
void TFwUpSvr::StopServer()
{
    FUdp9.clear();
    FUdp67.reset();
    FTftp->Deactivate();
}

// More than a query: when the address list differs, it stops the servers and installs the new
// bindings without opening them. A change of interface index alone counts too, because ReadBootp
// finds the binding by that index.
bool TFwUpSvr::IsIpChanged()
{
    const QList<TLocalIp> ips = GetLocalIps();
    QStringList list;
    QList<int> indexes;
    for (const TLocalIp& ip : ips) {
        list.append(ip.Ip);
        indexes.append(ip.InterfaceIndex);
    }
    // Without FBound, a first call on a machine with no address would compare two empty lists and
    // report no change.
    if (FBound && list == FIpLst && indexes == FIfIndexes)
        return false;
    // The old sockets close before the lists change; otherwise FUdp9[i] would for a while belong
    // to a different address than FIpLst[i].
    StopServer();
    FIpLst = list;
    FIfIndexes = indexes;
    FBound = true;
    QList<QHostAddress> addresses;
    for (const QString& ip : FIpLst)
        addresses.append(QHostAddress(ip));
    FTftp->SetBindings(addresses, DefaultPort69);
    return true;
}

bool TFwUpSvr::IsPortFree(quint16 AiPort)
{
    const qint64 pid = GetUdpPortOwnerPid(AiPort);
    // A pid of zero or below counts as free. Should the port be taken all the same, the bind in
    // Activate fails and reports it.
    if (pid <= 0)
        return true;
    const QString text = PortOwnerText(CoreText(TCoreText::FwPortBeOccupied), AiPort, pid);
    DoLog(text, ltWarn, QString(), haUnknow);
    // The log keeps the line breaks, while LastError gets the same text on one line.
    FLastError = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    return false;
}

bool TFwUpSvr::StartServer()
{
    // Cleared at the start, so after a successful call LastError is empty.
    FLastError.clear();
    // The probe runs only after a change, when IsIpChanged has just closed our own sockets. With
    // them still open, this process would be found as the owner of its own ports.
    if (IsIpChanged()) {
        for (quint16 port : {DefaultPort9, DefaultPort67, DefaultPort69})
            if (!IsPortFree(port))
                return false;
    }
    if (GetbServerActive())
        return true;
    return Activate();
}

// StopServer comes first and undoes a partial start, so the next Activate does not append to
// sockets left in FUdp9.
void TFwUpSvr::Fail(const QString& reason)
{
    StopServer();
    FLastError = CoreText(TCoreText::FwStartFailed).arg(reason);
    DoLog(FLastError, ltWarn, QString(), haUnknow);
}

bool TFwUpSvr::Activate()
{
    if (FIpLst.isEmpty()) {
        Fail(QStringLiteral("no local IPv4 address"));
        return false;
    }
    // The error text is complete before Fail runs. That order matters: for the BOOTP socket, s
    // refers to FUdp67, which StopServer inside Fail destroys.
    auto failBind = [this](QUdpSocket& s, const QString& where, quint16 port) {
        if (s.error() == QAbstractSocket::SocketAccessError)
            Fail(CoreText(TCoreText::FwNeedPrivilege).arg(port).arg(QCoreApplication::applicationFilePath()));
        else
            Fail(QStringLiteral("%1:%2 %3").arg(where).arg(port).arg(s.errorString()));
        return false;
    };
    // Every peer is on a local network: a system proxy (a SOCKS one carries UDP) must
    // not take these datagrams, and asking for one costs each bind a good part of a ms.
    for (int i = 0; i < FIpLst.size(); ++i) {
        auto s = std::make_unique<QUdpSocket>();
        s->setProxy(QNetworkProxy::NoProxy);
        if (!s->bind(QHostAddress(FIpLst[i]), DefaultPort9))
            return failBind(*s, FIpLst[i], DefaultPort9);
        // What reaches port 9 is of no interest; read it so it does not pile up.
        QUdpSocket* raw = s.get();
        // Qt does not signal readyRead again while a datagram stays unread, so the handler drains
        // the queue. A maximum size of 0 discards the content.
        connect(raw, &QUdpSocket::readyRead, this, [raw] {
            while (raw->hasPendingDatagrams())
                raw->receiveDatagram(0);
        });
        FUdp9.push_back(std::move(s));
    }
    FUdp67 = std::make_unique<QUdpSocket>();
    FUdp67->setProxy(QNetworkProxy::NoProxy);
    if (!FUdp67->bind(QHostAddress::AnyIPv4, DefaultPort67))
        return failBind(*FUdp67, QStringLiteral("0.0.0.0"), DefaultPort67);
    connect(FUdp67.get(), &QUdpSocket::readyRead, this, &TFwUpSvr::ReadBootp);
    QString error;
    if (!FTftp->Activate(&error)) {
        // FTftp reports its failure only as text. A second bind on the first address recovers the
        // error code, so that missing privileges get their own message; the failed Activate has
        // already released its sockets and cannot collide with the probe.
        QUdpSocket probe;
        if (!probe.bind(QHostAddress(FIpLst[0]), DefaultPort69) && probe.error() == QAbstractSocket::SocketAccessError)
            return failBind(probe, FIpLst[0], DefaultPort69);
        Fail(error);
        return false;
    }
    return true;
}

void TFwUpSvr::ReadBootp()
{
    // FUdp67 is tested again on each pass because an observer may stop the server while handling a
    // packet.
    while (FUdp67 && FUdp67->hasPendingDatagrams()) {
        const QNetworkDatagram dg = FUdp67->receiveDatagram(65536);
        // The first binding with this interface index wins, so two addresses on one interface both
        // map to the earlier one.
        const int index = FIfIndexes.indexOf(int(dg.interfaceIndex()));
        TFwBinding b;
        b.Index = index;
        b.LocalIp = index >= 0 ? FIpLst[index] : QHostAddress(dg.destinationAddress().toIPv4Address()).toString();
        b.LocalPort = DefaultPort67;
        b.PeerIp = QHostAddress(dg.senderAddress().toIPv4Address()).toString();
        b.PeerPort = quint16(dg.senderPort());
        const QByteArray data = dg.data();
        DoLog(BytesToHex(data), ltRxOk, RxWho(b.LocalIp, b.LocalPort, b.PeerIp, b.PeerPort), haHex);
        // Only requests from one of our networks are answered: we could not reply elsewhere.
        if (index < 0)
            continue;
        // A datagram that is not accepted as a BOOTP request ends here, after it has been logged.
        if (const std::optional<TBootpPacket> packet = AcceptBootpRequest(data))
            NotifyBootpPkt(*packet, b);
    }
}

// The server owns the control and the caller only borrows the pointer. A second call destroys the
// earlier control, so pointers to it must not be used afterwards.
TRichEditCtrl* TFwUpSvr::CreatLogCtrl(ILogPane* ARichEdit)
{
    FLogCtrl = std::make_unique<TRichEditCtrl>(ARichEdit, QString());
    FLogCtrl->HeadFilter = {htLineType, htWhois, htTime};
    FLogCtrl->MsgFontSize = 12;
    return FLogCtrl.get();
}

void TFwUpSvr::DoLog(const QString& AsMsg, TeLineType ALineType, const QString& AsWhois, THexAscType AHat)
{
    // Messages are dropped until a log control exists. Line types from ltHint upward are plain
    // text, so the AHat passed with them is ignored.
    if (FLogCtrl)
        FLogCtrl->AddLine(AsMsg, ALineType, AsWhois, ALineType >= ltHint ? haUnknow : AHat);
}
