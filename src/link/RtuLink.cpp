#include "RtuLink.h"

#include <QPointer>

int LineTimeMs(int baud, int bytes)
{
    return baud > 0 ? bytes * 15000 / baud : 0;
}

int SerialPacingMs(int baud, const TPacing& request)
{
    if (baud <= 0)
        baud = 115200;
    if (request.read && request.scanning) {
        // Below 300 baud the step would divide by zero; such a line gets the
        // slowest step, that of 300 baud.
        const int per300 = qMax(1, baud / 300);
        return qMax(100, 2000 / per300);
    }
    if (request.read)
        return LineTimeMs(baud, 52) + 2020;
    return LineTimeMs(baud, request.count + 83) + 2210;
}

void IRtuLink::QueuePieces(QList<TRtuReassembler::Piece> pieces, bool ahead)
{
    QList<TDelivery> queued;
    for (TRtuReassembler::Piece& p : pieces)
        queued.append({std::move(p.bytes), p.isFrame ? TDelivery::Frame : TDelivery::Unframed});
    if (ahead)
        FDeliveries = queued + FDeliveries;
    else
        FDeliveries += queued;
}

void IRtuLink::Deliver()
{
    const QPointer<IRtuLink> self(this);
    while (self && !FDeliveries.isEmpty()) {
        const TDelivery d = FDeliveries.takeFirst();
        if (d.kind == TDelivery::Burst) {
            HandleBurst(d.bytes);
            continue;
        }
        // Unframed bytes shorter than the shortest reply are noise; longer ones are
        // shown once and still get the acceptance test (a reply whose function code
        // the length rules do not know is accepted by its CRC alone).
        if (d.kind == TDelivery::Unframed && d.bytes.size() < 5)
            continue;
        LogReceived(d.bytes);
        const std::optional<TrModbusRtuRcv> rcv = AcceptResponse(d.bytes);
        if (rcv) {
            if (FOnRcvModbus)
                FOnRcvModbus(this, *rcv);
            if (self)
                Q_EMIT ReplyReceived(*rcv);
        } else {
            if (FOnRejected)
                FOnRejected(d.bytes);
            if (self)
                Q_EMIT ReplyRejected(d.bytes);
        }
    }
}

void IRtuLink::DropStale(const QByteArray& unread)
{
    // Taken for the reply of the request going out, any of it would put another
    // register's value in its place.
    QList<TDelivery> stale;
    stale.swap(FDeliveries);
    QueuePieces(FReassembler.Feed(unread));
    stale += FDeliveries;
    FDeliveries.clear();
    const QByteArray rest = FReassembler.Flush();
    if (!rest.isEmpty())
        stale.append({rest, TDelivery::Unframed});
    for (const TDelivery& d : stale)
        if (d.kind != TDelivery::Burst && d.bytes.size() >= 5)
            LogReceived(d.bytes);
}

void IRtuLink::HandOutWaiting()
{
    const QPointer<IRtuLink> self(this);
    // The channel's own read hands out what it read; what an outer hand-out has not
    // reached yet goes now, in arrival order.
    if (!ReadUnsignalled() && self && !FDeliveries.isEmpty())
        Deliver();
}

void IRtuLink::ReportClosed(const std::function<void()>& callback)
{
    const QPointer<IRtuLink> self(this);
    if (callback)
        callback();
    if (self)
        Q_EMIT Closed();
}
