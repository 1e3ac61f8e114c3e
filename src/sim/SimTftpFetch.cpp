/*
 * Downloads one file over UDP by TFTP into memory and reports the end of the transfer through
 * OnDone. Start binds the socket, sends the read request and arms the timer; after that the event
 * loop drives the rest. Read hands datagrams to Handle, which appends blocks that arrive in order
 * to FImage and acknowledges through SendAck, while Retry repeats FLastSent when the timer runs
 * out. The transfer fields are not reset anywhere, so one object serves one download.
 */
#include "SimTftpFetch.h"

#include <QNetworkDatagram>

namespace {

quint16 U16(const QByteArray& d, int at)
{
    // Network byte order. Without the quint8 casts a byte above 0x7F could sign-extend and spoil
    // the result; 0x05 0xDC gives 1500.
    return quint16(quint8(d[at]) << 8 | quint8(d[at + 1]));
}

void Put16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v));
}

void PutZ(QByteArray& b, const QByteArray& s)
{
    b.append(s);
    b.append('\0');
}

} // namespace

TSimTftpFetch::TSimTftpFetch(const QHostAddress& local, const QHostAddress& server, const QString& fileName,
                             QObject* parent)
    : QObject(parent), FLocal(local), FServer(server), FFileName(fileName)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TSimTftpFetch::Retry);
    connect(&FSocket, &QUdpSocket::readyRead, this, &TSimTftpFetch::Read);
}

bool TSimTftpFetch::Start(QString* error)
{
    if (!FSocket.bind(FLocal, 0)) {
        *error = QStringLiteral("TFTP: cannot bind %1: %2").arg(FLocal.toString(), FSocket.errorString());
        return false;
    }
    QByteArray rrq;
    Put16(rrq, 1);
    PutZ(rrq, FFileName.toLatin1());
    PutZ(rrq, "octet");
    PutZ(rrq, "blksize");
    PutZ(rrq, QByteArray::number(AskBlkSize));
    PutZ(rrq, "tsize");
    PutZ(rrq, "0");
    PutZ(rrq, "windowsize");
    PutZ(rrq, QByteArray::number(AskWindowSize));
    FLastSent = rrq;
    FSocket.writeDatagram(rrq, FServer, 69);
    FTimer.start(RetryMs);
    return true;
}

void TSimTftpFetch::Read()
{
    while (FSocket.hasPendingDatagrams()) {
        const QNetworkDatagram dg = FSocket.receiveDatagram(70000);
        if (!FDone)
            Handle(dg.data(), dg.senderAddress(), quint16(dg.senderPort()));
    }
}

void TSimTftpFetch::SendAck(quint16 block)
{
    QByteArray ack;
    Put16(ack, 4);
    Put16(ack, block);
    FLastSent = ack;
    FSocket.writeDatagram(ack, FServer, FServerPort);
    FInWindow = 0;
}

void TSimTftpFetch::Handle(const QByteArray& d, const QHostAddress& from, quint16 port)
{
    if (d.size() < 4 || from.toIPv4Address() != FServer.toIPv4Address())
        return;
    // The first datagram from the server's address fixes the port; from then on other ports are
    // ignored.
    if (FServerPort == 0)
        FServerPort = port;
    else if (port != FServerPort)
        return;
    const quint16 op = U16(d, 0);
    if (op == 5) {
        const qsizetype end = d.indexOf('\0', 4);
        Done(false, QStringLiteral("server error %1: %2")
                        .arg(U16(d, 2))
                        .arg(QString::fromLatin1(d.mid(4, end < 0 ? -1 : end - 4).left(200))));
        return;
    }
    // FBlock returns to 0 after 65536 blocks, so the empty image is what proves that no data has
    // come yet. A repeated option reply is acknowledged again, since the first ACK 0 may have been
    // lost.
    if (op == 6 && FBlock == 0 && FImage.isEmpty()) {
        // Options: name/value pairs to the end.
        qsizetype pos = 2;
        while (pos < d.size()) {
            const qsizetype a = d.indexOf('\0', pos);
            if (a < 0)
                break;
            const qsizetype b = d.indexOf('\0', a + 1);
            if (b < 0)
                break;
            const QByteArray name = d.mid(pos, a - pos).toLower();
            const qint64 value = d.mid(a + 1, b - a - 1).toLongLong();
            if (name == "blksize" && value >= 8 && value <= AskBlkSize)
                FBlkSize = int(value);
            else if (name == "windowsize" && value >= 1 && value <= AskWindowSize)
                FWindow = int(value);
            else if (name == "tsize" && value >= 0)
                FTsize = value;
            pos = b + 1;
        }
        if (FTsize > MaxImage) {
            Done(false, QStringLiteral("image of %1 bytes is too large").arg(FTsize));
            return;
        }
        SendAck(0);
        FTriesLeft = Tries;
        FTimer.start(RetryMs);
        return;
    }
    if (op != 3)
        return;
    const quint16 block = U16(d, 2);
    // Block numbers wrap: 0 follows 65535. The distance below is taken modulo 65536 too: with
    // FBlock 20 and a window of 8, block 20 again or 22 to 36 brings ACK 20, while an old block 19
    // gives 65535 and is ignored.
    if (block != quint16(FBlock + 1)) {
        // Out of order: acknowledge what arrived in order, the server resends from there.
        if (quint16(block - FBlock) <= quint16(FWindow) * 2u)
            SendAck(FBlock);
        return;
    }
    const QByteArray payload = d.mid(4);
    if (payload.size() > FBlkSize || FImage.size() + payload.size() > MaxImage) {
        Done(false, QStringLiteral("block %1 is too long").arg(block));
        return;
    }
    FBlock = block;
    FImage += payload;
    FTriesLeft = Tries;
    // A block shorter than FBlkSize ends the file, so 2936 bytes in blocks of 1468 end with an
    // empty third block. The last block is acknowledged at once, without waiting for a full
    // window.
    const bool last = payload.size() < FBlkSize;
    if (last || ++FInWindow >= FWindow)
        SendAck(block);
    if (last) {
        if (FTsize >= 0 && FImage.size() != FTsize)
            Done(false, QStringLiteral("got %1 bytes, the server announced %2").arg(FImage.size()).arg(FTsize));
        else
            Done(true, QString());
        return;
    }
    FTimer.start(RetryMs);
}

void TSimTftpFetch::Retry()
{
    if (FDone)
        return;
    // Five timeouts in a row end the transfer: the packet is sent once and repeated four times. A
    // block accepted in order refills the count.
    if (--FTriesLeft <= 0) {
        Done(false, QStringLiteral("TFTP: no answer from %1").arg(FServer.toString()));
        return;
    }
    FSocket.writeDatagram(FLastSent, FServer, FServerPort ? FServerPort : quint16(69));
    FTimer.start(RetryMs);
}

void TSimTftpFetch::Done(bool ok, const QString& reason)
{
    if (FDone)
        return;
    // Set before the callback, so whatever OnDone sets off finds the transfer already closed.
    FDone = true;
    FTimer.stop();
    if (OnDone)
        OnDone(ok, ok ? FImage : QByteArray(), reason);
}
