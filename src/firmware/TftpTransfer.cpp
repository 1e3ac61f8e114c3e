#include "TftpTransfer.h"

#include <QBuffer>
#include <QNetworkProxy>

TTftpTransfer::TTftpTransfer(const QHostAddress& local, const QHostAddress& peer, quint16 peerPort,
                             std::unique_ptr<QIODevice> stream, const TTftpTerms& terms, QObject* parent)
    : QObject(parent), FLocal(local), FPeer(peer), FPeerIp(peer.toString()), FPeerPort(peerPort),
      FStream(std::move(stream)), FTerms(terms)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TTftpTransfer::TimerFired);
    connect(&FSocket, &QUdpSocket::readyRead, this, &TTftpTransfer::ReadPending);
    FSize = FStream ? qMax<qint64>(0, FStream->size() - FStream->pos()) : 0;
    // A file that fills its last block exactly ends with an empty block.
    FLastSeq = FSize / FTerms.BlkSize + 1;
}

TTftpTransfer::~TTftpTransfer() = default;

bool TTftpTransfer::Start()
{
    // Read once, before anything is sent: a stream that ends early or fails would
    // otherwise give a short block, which the client takes for the end of the file.
    // A buffer in memory holds it all already: its bytes are shared, not copied.
    // Otherwise each pass adds at least one byte, so this ends after at most FSize passes.
    if (auto* buffer = qobject_cast<QBuffer*>(FStream.get())) {
        FData = buffer->data();
        FDataAt = buffer->pos();
    } else {
        while (FStream && FData.size() < FSize) {
            const QByteArray part = FStream->read(FSize - FData.size());
            if (part.isEmpty())
                break;
            FData += part;
        }
    }
    if (FData.size() - FDataAt != FSize) {
        FErrorText = QStringLiteral("cannot read the image (%1 of %2 bytes)").arg(FData.size() - FDataAt).arg(FSize);
        FData.clear();
        FFinished = true;
        FStream.reset();
        return false;
    }
    FStream.reset();
    // The client is on a local network: no proxy applies, and asking the system for
    // one costs the first block a good part of a millisecond.
    FSocket.setProxy(QNetworkProxy::NoProxy);
    if (!FSocket.bind(FLocal, 0)) {
        FErrorText = FSocket.errorString();
        FFinished = true;
        return false;
    }
    FTimeoutMs = FTerms.TimeoutMs;
    FPacket.reserve(4 + FTerms.BlkSize);
    FClock.start();
    if (!FTerms.Oack.isEmpty()) {
        FOackPending = true;
        FSocket.writeDatagram(TftpOack(FTerms.Oack), FPeer, FPeerPort);
        ArmTimeout();
    } else {
        SendWindow();
    }
    return true;
}

void TTftpTransfer::Abort(const QString& message)
{
    if (FFinished)
        return;
    FSocket.writeDatagram(TftpError(teUndefined, message), FPeer, FPeerPort);
    FErrorText = message;
    Finish(false);
}

QByteArrayView TTftpTransfer::Block(qint64 seq) const
{
    const qint64 at = (seq - 1) * FTerms.BlkSize;
    const qint64 len = qBound(qint64(0), FSize - at, qint64(FTerms.BlkSize));
    return len > 0 ? QByteArrayView(FData.constData() + FDataAt + at, len) : QByteArrayView();
}

void TTftpTransfer::SendBlock(qint64 seq)
{
    TftpDataInto(FPacket, quint16(seq & 0xFFFF), Block(seq));
    FSocket.writeDatagram(FPacket, FPeer, FPeerPort);
}

void TTftpTransfer::SendWindow()
{
    while (FSentSeq < FLastSeq && FSentSeq - FBaseSeq < FTerms.WindowSize)
        SendBlock(++FSentSeq);
    ArmTimeout();
}

void TTftpTransfer::ArmTimeout()
{
    const qint64 now = FClock.elapsed();
    FDueMs = now + FTimeoutMs;
    // A timer that fires later than that (a resend had doubled the time-out) is moved.
    if (!FTimer.isActive() || FTimerDueMs > FDueMs) {
        FTimer.start(FTimeoutMs);
        FTimerDueMs = FDueMs;
    }
}

void TTftpTransfer::TimerFired()
{
    const qint64 left = FDueMs - FClock.elapsed();
    if (left > 0) {
        FTimer.start(int(left));
        FTimerDueMs = FDueMs;
        return;
    }
    Resend();
}

void TTftpTransfer::Resend()
{
    if (FFinished)
        return;
    if (++FTries >= MaxTries) {
        FErrorText = QStringLiteral("no acknowledgement from %1:%2 after %3 tries")
                         .arg(FPeer.toString())
                         .arg(FPeerPort)
                         .arg(MaxTries);
        if (OnStatus)
            OnStatus(FErrorText);
        FSocket.writeDatagram(TftpError(teUndefined, QStringLiteral("timeout")), FPeer, FPeerPort);
        Finish(false);
        return;
    }
    FTimeoutMs *= 2;
    if (FOackPending)
        FSocket.writeDatagram(TftpOack(FTerms.Oack), FPeer, FPeerPort);
    else
        for (qint64 seq = FBaseSeq + 1; seq <= FSentSeq; ++seq)
            SendBlock(seq);
    ArmTimeout();
}

void TTftpTransfer::ReadPending()
{
    if (FFinished)
        return;
    // One datagram each time: the socket signals again while more wait, and asking
    // first whether one is there would cost a system call for every block. A client
    // sends acknowledgements and errors, both short: a stack buffer serves, and a
    // longer datagram is cut (it is then no valid packet of a reader anyway).
    char buffer[600];
    quint16 fromPort = 0;
    const qint64 n = FSocket.readDatagram(buffer, sizeof buffer, &FFrom, &fromPort);
    if (n < 0)
        return;
    const QHostAddress& from = FFrom;
    const QByteArray data = QByteArray::fromRawData(buffer, qsizetype(n));
    const bool isError = TftpOpcode(data) == tfError;
    if (from.toIPv4Address() != FPeer.toIPv4Address() || fromPort != FPeerPort) {
        // Another TID: tell it, the transfer goes on. An error packet is never
        // answered (RFC 1350), or two servers would answer each other without end.
        if (isError) {
            if (OnStatus)
                OnStatus(QStringLiteral("error packet from %1:%2, not this transfer's client: not answered")
                             .arg(QHostAddress(from.toIPv4Address()).toString())
                             .arg(fromPort));
            return;
        }
        FSocket.writeDatagram(TftpError(teUnknownTid, QStringLiteral("unknown transfer id")), from, fromPort);
        return;
    }
    if (const auto ack = ParseTftpAck(data)) {
        HandleAck(*ack);
    } else if (isError) {
        // The client gives up; even a malformed error packet is not answered.
        const std::optional<TTftpError> err = ParseTftpError(data);
        FErrorText = err ? QStringLiteral("client error %1: %2").arg(err->Code).arg(err->Message)
                         : QStringLiteral("client error");
        if (OnStatus)
            OnStatus(FErrorText);
        Finish(false);
    } else {
        FSocket.writeDatagram(TftpError(teIllegalOperation, QStringLiteral("illegal operation")), FPeer, FPeerPort);
        FErrorText = QStringLiteral("illegal packet from the client");
        Finish(false);
    }
}

void TTftpTransfer::HandleAck(quint16 block)
{
    if (FOackPending) {
        if (block != 0)
            return;
        FOackPending = false;
        FTries = 0;
        FTimeoutMs = FTerms.TimeoutMs;
        SendWindow();
        return;
    }
    // The sequence number in the window whose low 16 bits are `block`; a stale or
    // duplicate acknowledgement moves nothing (no Sorcerer's Apprentice resends).
    const qint64 delta = qint64(quint16(block - quint16(FBaseSeq & 0xFFFF)));
    if (delta == 0 || delta > FSentSeq - FBaseSeq)
        return;
    const qint64 seq = FBaseSeq + delta;
    FBaseSeq = seq;
    FTries = 0;
    FTimeoutMs = FTerms.TimeoutMs;
    if (FBaseSeq >= FLastSeq) {
        if (OnProgress)
            OnProgress();
        Finish(true);
        return;
    }
    // A partial acknowledgement means the rest of the window was lost: resend from there.
    if (seq < FSentSeq)
        FSentSeq = seq;
    SendWindow();
    if (OnProgress && !FFinished)
        OnProgress();
}

void TTftpTransfer::Finish(bool success)
{
    if (FFinished)
        return;
    FFinished = true;
    FTimer.stop();
    FSocket.close();
    FStream.reset();
    if (OnComplete)
        OnComplete(success);
}
