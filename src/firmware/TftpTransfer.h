#pragma once
#include "TftpPacket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QIODevice>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

#include <functional>
#include <memory>

// One read transfer to one client TID (address and port), on a socket of its own
// bound to the local address the request came to. Sends a window of blocks, waits
// for the acknowledgement of the last one, resends the unacknowledged window after
// the time-out (doubling it, giving up after MaxTries) and reports the end once.
class TTftpTransfer : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxTries = 5;

    // `stream` is read from its current position to its end, once, by Start.
    TTftpTransfer(const QHostAddress& local, const QHostAddress& peer, quint16 peerPort,
                  std::unique_ptr<QIODevice> stream, const TTftpTerms& terms, QObject* parent = nullptr);
    ~TTftpTransfer() override;

    // Reads the stream, binds the socket and sends the OACK or the first window; false
    // when the stream cannot be read whole or the socket cannot be bound (the transfer
    // is then over, nothing was sent, ErrorText says why).
    bool Start();
    // Ends a running transfer with an error packet to the client (failure).
    void Abort(const QString& message);

    QHostAddress Peer() const { return FPeer; }
    // The peer's address as text, made once.
    const QString& PeerIp() const { return FPeerIp; }
    quint16 PeerPort() const { return FPeerPort; }
    bool Finished() const { return FFinished; }
    qint64 BytesAcked() const { return qMin(FBaseSeq * FTerms.BlkSize, FSize); }
    qint64 BlocksAcked() const { return FBaseSeq; }
    qint64 Size() const { return FSize; }
    const TTftpTerms& Terms() const { return FTerms; }
    QString ErrorText() const { return FErrorText; }
    void SetOwner(const void* owner) { FOwner = owner; }
    const void* Owner() const { return FOwner; }

    // Called once when the transfer ends: true when the client acknowledged the last block.
    std::function<void(bool success)> OnComplete;
    // A short text for the log (a peer's error, a time-out).
    std::function<void(const QString&)> OnStatus;
    // Every acknowledged window, for a progress line; called once the next window is
    // out, so that the client does not wait for it.
    std::function<void()> OnProgress;

private:
    void ReadPending();
    void HandleAck(quint16 block);
    void SendWindow();
    void SendBlock(qint64 seq);
    void ArmTimeout();
    void TimerFired();
    void Resend();
    void Finish(bool success);
    QByteArrayView Block(qint64 seq) const;

    QHostAddress FLocal;
    QHostAddress FPeer;
    QString FPeerIp;
    QHostAddress FFrom; // sender of the datagram read last (a member: no allocation per block)
    quint16 FPeerPort;
    std::unique_ptr<QIODevice> FStream; // until Start has read it
    QByteArray FData;                   // what is sent, from FDataAt on
    qint64 FDataAt = 0;
    QByteArray FPacket; // the DATA packet being sent, one buffer for all
    TTftpTerms FTerms;
    QUdpSocket FSocket;
    // The time-out runs from the last packet sent. The timer is not restarted for
    // every block (that costs more than the block's own work): it stays armed and,
    // when it fires before FDueMs, waits for the rest.
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FDueMs = 0;      // FClock time of the time-out
    qint64 FTimerDueMs = 0; // FClock time the armed timer fires at
    qint64 FSize = 0;       // bytes to send
    qint64 FLastSeq = 0;    // sequence number of the last block (1-based; may be empty)
    qint64 FBaseSeq = 0;    // highest acknowledged block (0: the OACK or nothing yet)
    qint64 FSentSeq = 0;    // highest block sent; FBaseSeq+1 to FSentSeq await their acknowledgement
    bool FOackPending = false;
    int FTries = 0;
    int FTimeoutMs = 1000;
    bool FFinished = false;
    QString FErrorText;
    const void* FOwner = nullptr;
};
