#pragma once
#include "ModbusRtu.h"
#include "RtuReassembler.h"

#include <QList>
#include <QObject>
#include <functional>

class TRichEditCtrl;

// The shape of a request as the pacing sees it: what kind of request went out and
// how many registers or coils it moves.
struct TPacing {
    bool read = false;     // function codes 1..3
    bool scanning = false; // a probe of the serial address scan
    int count = 0;         // the request's register or coil count
};

// Milliseconds to move n bytes at `baud`, with margin: n x 15000 div baud (0 for a
// baud rate that is no positive number).
int LineTimeMs(int baud, int bytes);
// The send timer's interval after a request on a serial line of `baud` (a baud rate
// that is no positive number counts as 115200): a scan probe steps at least 100 ms,
// slower lines proportionally more; a read waits for 52 bytes of line time plus
// 2020 ms, a write for count + 83 bytes plus 2210 ms.
int SerialPacingMs(int baud, const TPacing& request);
// The send timer's interval after any request on a TCP connection.
constexpr int TcpPacingMs = 1500;

// A channel that carries Modbus RTU frames to modules: the serial port (TCommCtrl)
// or a TCP connection (TTcpChannel). The device core talks to the one in use
// through this interface only; each channel keeps its own spec-named methods as thin
// wrappers around it.
//
// Receiving is shared: a channel cuts what arrives into pieces with its reassembler
// (FReassembler) and queues them; Deliver() hands each one out in arrival order, a
// CRC-valid reply as ReplyReceived, bytes of at least a reply's length that fail the
// acceptance test as ReplyRejected, shorter unframed noise not at all.
class IRtuLink : public QObject {
    Q_OBJECT
public:
    using TReceiveModbusEvent = std::function<void(QObject* sender, const TrModbusRtuRcv& data)>;

    explicit IRtuLink(QObject* parent = nullptr) : QObject(parent) {}

    // The link can carry a request now (the port is open, the connection is up).
    virtual bool Ready() const = 0;
    // Sends one whole frame, CRC included, and logs it. Bytes still pending from
    // earlier replies cannot be this request's reply: they are shown and dropped
    // first. False (with the warning "Send failure !") when nothing went out.
    virtual bool Send(const QByteArray& frame) = 0;
    // The send timer's interval after a request of this shape on this link.
    virtual int PacingMs(const TPacing& request) const = 0;
    // Milliseconds the due request `request` (CRC included) must still wait before it
    // may go out (a late reply may still be on its way, the line may first have to be
    // learned); 0 to send now. Bytes that have come in meanwhile are handed out first,
    // so a receiver may run (and change the queue) inside the call. A request is never
    // held for ever: past a bound it goes out all the same.
    virtual int SendHoldMs(const QByteArray& request) = 0;
    // The request in flight was given up for want of a reply: the link makes sure a
    // late reply cannot be taken for the next request's answer.
    virtual void RequestTimedOut() = 0;
    // The log view the link writes to (nullptr for none).
    virtual TRichEditCtrl* LinkLog() const = 0;

    // Plain-callback forms of the signals below, for owners that are no QObject
    // (one handler each; an empty function removes it).
    void SetOnRcvModbus(TReceiveModbusEvent handler) { FOnRcvModbus = std::move(handler); }
    void SetOnRejected(std::function<void(const QByteArray& bytes)> handler) { FOnRejected = std::move(handler); }

Q_SIGNALS:
    // A CRC-valid reply arrived (matching it to a request is the receiver's work).
    void ReplyReceived(const TrModbusRtuRcv& reply);
    // Bytes of at least a reply's length that failed the acceptance test (their CRC).
    void ReplyRejected(const QByteArray& bytes);
    // The link went away by itself (the peer closed the connection, the serial
    // adapter was pulled), never when this side closed it.
    void Closed();

protected:
    // What the receive path hands on: a CRC-valid frame, bytes that formed no frame,
    // or a whole burst of a serial mode that is no Modbus one.
    struct TDelivery {
        enum Kind { Frame, Unframed, Burst };
        QByteArray bytes;
        Kind kind;
    };

    // Queues the reassembler's pieces behind (or ahead of) what is already queued.
    void QueuePieces(QList<TRtuReassembler::Piece> pieces, bool ahead = false);
    // Hands out the queue from its front. Receivers may wait with DelayMs and so
    // re-enter here from a nested event loop; taking items from the front of one
    // queue keeps them in arrival order, and a link deleted meanwhile stops.
    void Deliver();
    // Drops what came in before a request goes out and has not been handed out: the
    // queue of deliveries, what the reassembler still holds, and `unread` (bytes the
    // port or socket held without a signal). Each piece as long as a reply is shown.
    void DropStale(const QByteArray& unread = QByteArray());
    // Hands out what has come in and not been handed out yet: bytes the port or
    // socket holds without having signalled them (they arrived while a receiver
    // waited in a nested event loop inside the signal of earlier bytes, and no
    // further signal comes for them), then the queue of deliveries.
    void HandOutWaiting();
    // Reads and hands out the bytes the port or socket holds unread; false when it
    // held none.
    virtual bool ReadUnsignalled() { return false; }
    void ResetDeliveries()
    {
        FReassembler.Reset();
        FDeliveries.clear();
    }
    // A received piece (a reply, or unframed bytes as long as one) for the log.
    virtual void LogReceived(const QByteArray& bytes) = 0;
    // A burst of a non-Modbus serial mode (boot menu, XModem).
    virtual void HandleBurst(const QByteArray& burst) { Q_UNUSED(burst); }
    // The link went away by itself: the callback form first, then the signal.
    void ReportClosed(const std::function<void()>& callback);

    TRtuReassembler FReassembler;
    QList<TDelivery> FDeliveries;

private:
    TReceiveModbusEvent FOnRcvModbus;
    std::function<void(const QByteArray&)> FOnRejected;
};
