/*
 * Listens for TFTP requests on one socket per bound address and starts a separate transfer object
 * for each read it grants. A datagram goes from ReadRequests to HandleRequest, which refuses it,
 * ignores it or asks OnReadFile for a stream and negotiates the options. SetBindings must come
 * before Activate, which opens nothing when no addresses are set. Transfers stay in FTransfers
 * until they complete, independent of the listening sockets, so Deactivate does not end them.
 */
#include "TftpSvr.h"

#include "TftpTransfer.h"

#include <QIODevice>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

TTftpSvr::TTftpSvr(QObject* parent) : QObject(parent) {}

TTftpSvr::~TTftpSvr()
{
    Deactivate();
    for (TTftpTransfer* t : FTransfers) {
        // The completion handler would take the transfer out of FTransfers while this loop walks
        // it, so it is detached before the delete.
        t->OnComplete = nullptr;
        delete t;
    }
}

void TTftpSvr::SetBindings(const QList<QHostAddress>& addresses, quint16 port)
{
    // Closing first keeps socket i and address i together; the new addresses take effect at the
    // next Activate.
    Deactivate();
    FAddresses = addresses;
    FPort = port;
}

bool TTftpSvr::Activate(QString* error)
{
    if (FActive)
        return true;
    for (int i = 0; i < FAddresses.size(); ++i) {
        auto socket = std::make_unique<QUdpSocket>();
        socket->setProxy(QNetworkProxy::NoProxy); // local networks only
        if (!socket->bind(FAddresses[i], FPort)) {
            if (error)
                *error =
                    QStringLiteral("%1:%2: %3").arg(FAddresses[i].toString()).arg(FPort).arg(socket->errorString());
            // All bindings open or none: if the third address fails, the first two are closed
            // again, and a retry starts from an empty list.
            FSockets.clear();
            return false;
        }
        // The captured index names the binding in later callbacks and holds as long as the address
        // list is unchanged.
        connect(socket.get(), &QUdpSocket::readyRead, this, [this, i] { ReadRequests(i); });
        FSockets.push_back(std::move(socket));
    }
    FActive = true;
    return true;
}

void TTftpSvr::Deactivate()
{
    FSockets.clear();
    FActive = false;
}

int TTftpSvr::TransferCount() const
{
    return int(FTransfers.size());
}

void TTftpSvr::AbortTransfers(const void* owner, const QString& message)
{
    // A completion removes its transfer from FTransfers, so the loop needs a copy. The pointers in
    // it stay valid because completed transfers are deleted later, from the event loop.
    const QList<TTftpTransfer*> running = FTransfers;
    for (TTftpTransfer* t : running)
        if (!owner || t->Owner() == owner)
            t->Abort(message);
}

void TTftpSvr::ReadRequests(int bindingIndex)
{
    if (bindingIndex < 0 || bindingIndex >= int(FSockets.size()))
        return;
    QUdpSocket* socket = FSockets[bindingIndex].get();
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram dg = socket->receiveDatagram(65536);
        const QHostAddress peer(dg.senderAddress().toIPv4Address());
        const quint16 port = quint16(dg.senderPort());
        if (OnUdpRead)
            OnUdpRead(dg.data(), bindingIndex, {peer.toString(), port});
        // Comparing the pointer as well as the index below catches a handler that restarted the
        // server, where a new socket sits at the same index.
        HandleRequest(bindingIndex, dg.data(), peer, port);
        // A handler may have stopped the server.
        if (bindingIndex >= int(FSockets.size()) || FSockets[bindingIndex].get() != socket)
            return;
    }
}

void TTftpSvr::Refuse(int bindingIndex, quint16 code, const QString& message, const QHostAddress& peer,
                      quint16 peerPort)
{
    // A callback may have closed the sockets in the meantime; the refusal is then dropped.
    if (bindingIndex < int(FSockets.size()))
        FSockets[bindingIndex]->writeDatagram(TftpError(code, message), peer, peerPort);
}

void TTftpSvr::HandleRequest(int bindingIndex, const QByteArray& data, const QHostAddress& peer, quint16 peerPort)
{
    // An error packet is never answered (RFC 1350): two servers would answer each
    // other's errors without end. Its line in the log is the one every datagram here gets.
    if (TftpOpcode(data) == tfError)
        return;
    const std::optional<TTftpRequest> request = ParseTftpRequest(data);
    if (!request || request->Opcode != tfRrq) {
        // Nothing is ever written here, and nothing but a read starts anything.
        Refuse(bindingIndex, teAccessViolation, QStringLiteral("access violation"), peer, peerPort);
        return;
    }
    if (request->Mode != QLatin1String("octet")) {
        Refuse(bindingIndex, teIllegalOperation, QStringLiteral("only octet mode"), peer, peerPort);
        return;
    }
    // Clients repeat a request when the answer is late. Address and port together identify the
    // client's transfer, so a repeat opens no second stream.
    for (TTftpTransfer* t : FTransfers)
        if (t->Peer() == peer && t->PeerPort() == peerPort)
            return; // a resent request of a transfer that runs already
    // Access is denied unless the callback grants it and supplies a readable stream; with no
    // callback set, every read is refused.
    bool grant = false;
    std::unique_ptr<QIODevice> stream;
    const void* owner = nullptr;
    const TPeer who{peer.toString(), peerPort};
    if (OnReadFile)
        OnReadFile(who, request->FileName, bindingIndex, grant, stream, owner);
    if (!grant || !stream || !stream->isReadable()) {
        Refuse(bindingIndex, teAccessViolation, QStringLiteral("access violation"), peer, peerPort);
        return;
    }
    // Counts from the current position: a 1000-byte stream handed over at position 100 is
    // announced as 900 bytes. This has to happen before the stream moves into the transfer.
    const qint64 size = qMax<qint64>(0, stream->size() - stream->pos());
    const TTftpTerms terms = NegotiateTftpOptions(request->Options, size, Limits);
    const QHostAddress local = bindingIndex < FAddresses.size() ? FAddresses[bindingIndex] : QHostAddress::AnyIPv4;
    auto* transfer = new TTftpTransfer(local, peer, peerPort, std::move(stream), terms, this);
    transfer->SetOwner(owner);
    transfer->OnStatus = [this](const QString& text) {
        if (OnStatus)
            OnStatus(text);
    };
    transfer->OnProgress = [this, transfer] {
        if (OnProgress)
            OnProgress(*transfer);
    };
    // The transfer leaves the list before the callback runs, so TransferCount no longer includes
    // it there. It is deleted later because this handler is called from the transfer itself.
    transfer->OnComplete = [this, transfer, who](bool success) {
        FTransfers.removeOne(transfer);
        transfer->deleteLater();
        if (OnTransferComplete)
            OnTransferComplete(success, who);
    };
    FTransfers.append(transfer);
    // A failed start is reported to the log, the client and the completion callback in turn.
    // deleteLater keeps the object alive until control returns to the event loop, so ErrorText can
    // still be read for the refusal.
    if (!transfer->Start()) {
        FTransfers.removeOne(transfer);
        if (OnStatus)
            OnStatus(transfer->ErrorText());
        transfer->deleteLater();
        Refuse(bindingIndex, teUndefined, transfer->ErrorText(), peer, peerPort);
        if (OnTransferComplete)
            OnTransferComplete(false, who);
    }
}
