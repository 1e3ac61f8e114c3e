#include "TcpChannel.h"

#include "util/CoreTexts.h"
#include "util/DelayMs.h"
#include "util/HexText.h"

#include <QHostAddress>
#include <QPointer>
#include <cerrno>
#include <poll.h>

namespace {

// The error number shown in the "错误:%d" warning: the system's errno value where a
// socket error has one clear counterpart, the socket layer's own code otherwise.
int ErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::SocketAccessError: return EACCES;
    case QAbstractSocket::AddressInUseError: return EADDRINUSE;
    case QAbstractSocket::DatagramTooLargeError: return EMSGSIZE;
    case QAbstractSocket::UnsupportedSocketOperationError: return EOPNOTSUPP;
    default: return int(error);
    }
}

} // namespace

TTcpChannel::TTcpChannel(QObject* parent) : IRtuLink(parent)
{
    FQuiet.setSingleShot(true);
    FQuiet.setInterval(QuietFlushMs);
    FConnectTimer.setSingleShot(true);
    FConnectTimer.setInterval(ConnectTimeoutMs);
    connect(&FQuiet, &QTimer::timeout, this, &TTcpChannel::OnQuiet);
    connect(&FConnectTimer, &QTimer::timeout, this, &TTcpChannel::OnConnectTimeout);
    connect(&FSocket, &QTcpSocket::connected, this, &TTcpChannel::ClientSocket1Connect);
    connect(&FSocket, &QTcpSocket::disconnected, this, &TTcpChannel::ClientSocket1Disconnect);
    connect(&FSocket, &QTcpSocket::errorOccurred, this, &TTcpChannel::ClientSocket1Error);
    connect(&FSocket, &QTcpSocket::readyRead, this, &TTcpChannel::ClientSocket1Read);
    connect(&FSocket, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        const bool connected = state == QAbstractSocket::ConnectedState;
        if (connected == FConnected || (!connected && state != QAbstractSocket::UnconnectedState))
            return;
        FConnected = connected;
        if (FOnConnectedChanged)
            FOnConnectedChanged(connected);
    });
}

TTcpChannel::~TTcpChannel()
{
    // The socket outlives the other members and reports its own close while it is
    // destroyed; nothing of that may reach this half-destroyed channel or its owner.
    disconnect(&FSocket, nullptr, this, nullptr);
    disconnect(&FQuiet, nullptr, this, nullptr);
    disconnect(&FConnectTimer, nullptr, this, nullptr);
    FSocket.abort();
}

void TTcpChannel::Connect(const QString& address, quint16 port)
{
    const QAbstractSocket::SocketState state = FSocket.state();
    const bool underWay = state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
    if (!(underWay && address == FAddress && port == FPort)) {
        if (state != QAbstractSocket::UnconnectedState)
            Abort();
        FAddress = address;
        FPort = port;
        ResetDeliveries();
        FSocket.connectToHost(address, port);
        FConnectTimer.start();
    }
    DelayMs(300);
}

void TTcpChannel::Reconnect()
{
    Abort();
    if (FAddress.isEmpty())
        return;
    FSocket.connectToHost(FAddress, FPort);
    FConnectTimer.start();
    DelayMs(300);
}

void TTcpChannel::Abort()
{
    // Our own close is no lost connection: the disconnect event stays quiet.
    FClosing = true;
    FSocket.abort();
    FClosing = false;
    FQuiet.stop();
    FConnectTimer.stop();
    ResetDeliveries();
}

void TTcpChannel::OnConnectTimeout()
{
    const QAbstractSocket::SocketState state = FSocket.state();
    if (state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState)
        return;
    if (FLogCtrl)
        FLogCtrl->AddWarnF(CoreText(TCoreText::SocketError), {ETIMEDOUT});
    Abort();
}

bool TTcpChannel::IsConnected() const
{
    return FSocket.state() == QAbstractSocket::ConnectedState;
}

bool TTcpChannel::Active() const
{
    return FSocket.state() != QAbstractSocket::UnconnectedState;
}

void TTcpChannel::Close()
{
    Abort();
}

bool TTcpChannel::SendFrame(const QByteArray& frame)
{
    // A new request: whatever is still pending cannot belong to its reply. It is
    // shown, and goes no further: taken for this request's reply it would put
    // another register's value in its place.
    FQuiet.stop();
    FHeldSince.invalidate();
    QByteArray unread;
    if (FSocket.state() == QAbstractSocket::ConnectedState)
        unread = FSocket.readAll();
    if (!unread.isEmpty())
        FLastByte.start();
    DropStale(unread);
    const bool ok = !frame.isEmpty() && FSocket.state() != QAbstractSocket::UnconnectedState &&
                    FSocket.write(frame) == frame.size();
    if (ok && FSocket.state() == QAbstractSocket::ConnectedState)
        FSocket.flush(); // out now, not on the next pass of the event loop
    if (FLogCtrl) {
        if (ok)
            FLogCtrl->AddTx(BytesToHex(frame), haUnknow);
        else
            FLogCtrl->AddWarn(QStringLiteral("Send failure !"));
    }
    return ok;
}

void TTcpChannel::ClientSocket1Connect()
{
    FConnectTimer.stop();
    // One small frame at a time, each waited for: no batching of writes.
    FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    FReassembler.Reset();
    if (FLogCtrl)
        FLogCtrl->AddLine(CoreText(TCoreText::Connected).arg(FSocket.peerAddress().toString()), ltHint, QString(),
                          haUnknow);
}

void TTcpChannel::ClientSocket1Disconnect()
{
    FQuiet.stop();
    ResetDeliveries();
    if (!FClosing)
        ReportClosed(FOnDisconnect);
}

void TTcpChannel::ClientSocket1Error(QAbstractSocket::SocketError error)
{
    // The peer closing the connection is an orderly end, reported by the
    // disconnect event alone.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    if (FLogCtrl)
        FLogCtrl->AddWarnF(CoreText(TCoreText::SocketError), {ErrorNumber(error)});
    FConnectTimer.stop();
    // A broken connection is lost like one the peer closed (reported by the
    // disconnect event); a failed attempt had nothing to lose.
    FSocket.abort();
    FQuiet.stop();
}

void TTcpChannel::ClientSocket1Read()
{
    // A TCP stream has no message boundaries: a reply may come in pieces, or two in
    // one read. Frames are cut out by their announced length and CRC.
    const QPointer<TTcpChannel> self(this);
    const QByteArray bytes = FSocket.readAll();
    if (!bytes.isEmpty())
        FLastByte.start();
    QueuePieces(FReassembler.Feed(bytes));
    if (FReassembler.PendingSize() > 0)
        FQuiet.start();
    else
        FQuiet.stop();
    Deliver();
    // Bytes that came while a receiver waited in a nested event loop (inside this
    // read's signal) get no signal of their own: they are read on the next pass.
    if (self && !FRereadQueued && FSocket.bytesAvailable() > 0) {
        FRereadQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FRereadQueued = false;
                ReadUnsignalled();
            },
            Qt::QueuedConnection);
    }
}

bool TTcpChannel::BytesWaiting() const
{
    if (FSocket.state() != QAbstractSocket::ConnectedState)
        return false;
    if (FSocket.bytesAvailable() > 0)
        return true;
    pollfd p{int(FSocket.socketDescriptor()), POLLIN, 0};
    return p.fd >= 0 && ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

void TTcpChannel::OnQuiet()
{
    // Nothing more came: what is pending is a reply the length rules do not know
    // (raw console), or a broken one. Show it now rather than at the next request.
    QueuePieces(FReassembler.FlushPieces());
    Deliver();
}

void TTcpChannel::LogReceived(const QByteArray& bytes)
{
    if (FLogCtrl)
        FLogCtrl->AddRxOk(BytesToHex(bytes), haUnknow);
}

int TTcpChannel::SendHoldMs(const QByteArray& request)
{
    Q_UNUSED(request);
    // A module or gateway that sends a reply twice: the copy must come while no
    // request waits for a reply, or it is taken for the next request's answer.
    // What has reached this host is read first; a copy still on its way gets a
    // short quiet time after the last byte.
    const QPointer<TTcpChannel> self(this);
    HandOutWaiting();
    if (!self)
        return 0;
    int hold = 0;
    if (BytesWaiting()) {
        hold = 1; // in the system's buffer: the socket reads it on the next pass
    } else {
        const qint64 silent = SilentMs();
        hold = silent < ReplyGuardMs ? int(ReplyGuardMs - silent) : 0;
    }
    if (hold == 0) {
        FHeldSince.invalidate();
        return 0;
    }
    // A peer that never falls quiet must not stop the queue.
    if (!FHeldSince.isValid())
        FHeldSince.start();
    else if (FHeldSince.elapsed() >= MaxHoldMs)
        return 0;
    return hold;
}

bool TTcpChannel::ReadUnsignalled()
{
    if (FSocket.state() != QAbstractSocket::ConnectedState || FSocket.bytesAvailable() <= 0)
        return false;
    ClientSocket1Read();
    return true;
}

void TTcpChannel::RequestTimedOut()
{
    // Its reply may still come, and RTU cannot tell it from the reply to a
    // same-shaped next request: it dies with this connection.
    if (IsConnected())
        Reconnect();
}
