#pragma once
#include "ModbusRtu.h"
#include "RtuLink.h"
#include "log/RichEditCtrl.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <limits>

// The network channel: one TCP client connection to a module carrying the very
// frames of the serial line (RTU with CRC, no further header). Replies are cut out
// of the byte stream by their announced length, confirmed by their CRC, logged one
// line per frame and handed to the dispatcher callback. Bytes that form no frame are
// handed out after a short silence, as on the serial line. Events arrive on the
// thread of the event loop (the UI thread in the GUI).
//
// As an IRtuLink it paces every request alike, holds a request while bytes of an
// earlier reply may still come, and after a time-out drops the connection and opens
// a new one, so that a late reply dies with the old one.
class TTcpChannel : public IRtuLink {
    Q_OBJECT
public:
    using TNotify = std::function<void()>;

    explicit TTcpChannel(QObject* parent = nullptr);
    ~TTcpChannel() override;

    // The log view of the owner (not owned); lines carry no sender name.
    void SetLogCtrl(TRichEditCtrl* log) { FLogCtrl = log; }

    // IRtuLink
    bool Ready() const override { return IsConnected(); }
    bool Send(const QByteArray& frame) override { return SendFrame(frame); }
    int PacingMs(const TPacing& request) const override
    {
        Q_UNUSED(request);
        return TcpPacingMs;
    }
    int SendHoldMs(const QByteArray& request) override;
    void RequestTimedOut() override;
    TRichEditCtrl* LinkLog() const override { return FLogCtrl; }

    // Sets address and port, activates the socket, then waits 300 ms while events
    // keep running; the caller looks at IsConnected() afterwards. An attempt to the
    // same module that is still under way goes on: restarting it would never let a
    // slow or unreachable module answer, nor its failure be reported.
    void Connect(const QString& address, quint16 port);
    // Drops the connection and connects again to the same module (waiting 300 ms as
    // Connect does): whatever the old connection still carries dies with it.
    void Reconnect();
    bool IsConnected() const;
    bool Active() const; // connecting or connected
    void Close();
    QString Address() const { return FAddress; }
    // Bytes have reached this host and are not read yet.
    bool BytesWaiting() const;
    // Milliseconds since the last byte arrived (a very large number when none has).
    qint64 SilentMs() const { return FLastByte.isValid() ? FLastByte.elapsed() : std::numeric_limits<qint64>::max(); }
    quint16 Port() const { return FPort; }

    // Writes the whole frame (CRC included) in one write and logs it as a transmit
    // line (hex pairs, no rendering tag). False, with the warning "Send failure !",
    // when the socket is not active. Bytes still pending from earlier replies are
    // logged as one received line and discarded first: they cannot belong to the
    // reply of this request.
    bool SendFrame(const QByteArray& frame);

    // Raised when the connection is lost (closed by the peer or broken), not when
    // this side closes it, before the Closed signal; the owner drops pending requests.
    void SetOnDisconnect(TNotify handler) { FOnDisconnect = std::move(handler); }
    // Raised when the connection comes up (true) and when it ends, for whatever
    // reason (false).
    void SetOnConnectedChanged(std::function<void(bool connected)> handler)
    {
        FOnConnectedChanged = std::move(handler);
    }

    // Silence after the last received byte at which bytes that form no frame are
    // handed out.
    static constexpr int QuietFlushMs = 50;
    // Quiet time after the last received byte before a new request goes out.
    static constexpr int ReplyGuardMs = 10;
    // The longest a due request is held for a line that never falls quiet.
    static constexpr int MaxHoldMs = TcpPacingMs;
    // How long a connection attempt may take before it is given up as timed out.
    static constexpr int ConnectTimeoutMs = 5000;

    QTcpSocket* Socket() { return &FSocket; }

private:
    void LogReceived(const QByteArray& bytes) override;
    bool ReadUnsignalled() override;
    void OnQuiet();
    void OnConnectTimeout();
    void Abort();
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();
    void ClientSocket1Error(QAbstractSocket::SocketError error);
    void ClientSocket1Read();

    QTcpSocket FSocket;
    QTimer FQuiet;
    QTimer FConnectTimer;
    bool FClosing = false;
    QElapsedTimer FLastByte;
    // Since when the request now due has been held (invalid while none is).
    QElapsedTimer FHeldSince;
    TRichEditCtrl* FLogCtrl = nullptr;
    QString FAddress;
    quint16 FPort = 0;
    TNotify FOnDisconnect;
    std::function<void(bool)> FOnConnectedChanged;
    bool FConnected = false;
    bool FRereadQueued = false;
};
