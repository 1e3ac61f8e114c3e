/*
 * Serves Modbus TCP on one link: received bytes go through the framer, each whole request is
 * passed to the line as an RTU frame, and the answer is wrapped again, put through the faults and
 * queued in FOutbox. SendDue empties that queue as the bursts fall due, called directly after
 * queuing and later by the wake timer. A second timer discards a request that stays unfinished.
 */
#include "SimMbapSession.h"

#include "SimLine.h"
#include "link/ModbusRtu.h"
#include "log/RichEditCtrl.h"
#include "util/HexText.h"

TSimMbapSession::TSimMbapSession(ISimByteLink& link, const TSimLine& line, const TSimSessionConfig& config,
                                 TRichEditCtrl* log, QObject* parent)
    : QObject(parent), FLink(link), FLine(line), FLog(config.logTraffic ? log : nullptr),
      FFaults(config.faults, config.seed)
{
    FStaleTimer.setSingleShot(true);
    FStaleTimer.setInterval(StaleMs);
    connect(&FStaleTimer, &QTimer::timeout, this,
            [this] { Drop(FFramer.Flush(), QStringLiteral("an unfinished request")); });
    connect(&FSendTimer, &TSimWakeTimer::Timeout, this, &TSimMbapSession::SendDue);
}

void TSimMbapSession::Receive(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    for (const TSimMbapFramer::Piece& piece : FFramer.Feed(bytes)) {
        if (piece.isRequest)
            Serve(piece.bytes);
        else
            Drop(piece.bytes, piece.why);
    }
    // Starting a running timer restarts it, so the silence is measured from the latest bytes and
    // not from the beginning of the unfinished request.
    if (FFramer.PendingSize() > 0)
        FStaleTimer.start();
    else
        FStaleTimer.stop();
}

void TSimMbapSession::Drop(const QByteArray& bytes, const QString& why)
{
    if (bytes.isEmpty())
        return;
    ++FDropped;
    if (FLog) {
        FLog->AddLine(BytesToHex(bytes), ltRxErr, FLink.LinkName(), haUnknow);
        FLog->AddHint(QStringLiteral("dropped: %1").arg(why), FLink.LinkName());
    }
}

void TSimMbapSession::Serve(const QByteArray& request)
{
    if (FLog)
        FLog->AddLine(BytesToHex(request), ltRxOk, FLink.LinkName(), haUnknow);
    // Counted before the modules are asked, so broadcasts, unanswered requests and replies lost to
    // a fault are included.
    ++FServed;
    QByteArray frame;
    frame.append(char(TSimMbapFramer::UnitId(request)));
    frame.append(TSimMbapFramer::Pdu(request));
    const std::optional<QByteArray> reply = FLine.Process(AppendCrc(frame));
    // A module's reply has its address, a function code and the CRC at least.
    if (!reply || reply->size() < 4)
        return;
    // Strips the address in front and the two CRC bytes behind: a 7-byte RTU reply leaves a 4-byte
    // PDU, which becomes 11 bytes with the MBAP header.
    const QByteArray adu = TSimMbapFramer::Reply(request, reply->mid(1, reply->size() - 3));
    QStringList notes;
    const QList<TSimBurst> bursts = FFaults.Shape(adu, &notes, QStringLiteral("last byte garbled"));
    if (FLog)
        for (const QString& n : notes)
            FLog->AddHint(QStringLiteral("fault: ") + n, FLink.LinkName());
    // A burst never gets an earlier time than the one queued before it. If a split reply still has
    // its second part due in 40 ms, an undelayed reply served now waits those 40 ms too. This
    // keeps FOutbox sorted by time, which lets SendDue look only at its first entry.
    const qint64 now = TSimWakeTimer::NowUs();
    for (const TSimBurst& b : bursts) {
        // Replies keep their order.
        const qint64 at = qMax(now + qint64(b.atMs) * 1000, FOutbox.isEmpty() ? 0 : FOutbox.last().atUs);
        FOutbox.append({at, b.bytes});
    }
    // Sends a burst without delay right away and sets the timer for whatever remains.
    SendDue();
}

void TSimMbapSession::SendDue()
{
    const qint64 now = TSimWakeTimer::NowUs();
    while (!FOutbox.isEmpty() && FOutbox.first().atUs <= now) {
        const QByteArray bytes = FOutbox.takeFirst().bytes;
        FLink.WriteBytes(bytes);
        if (FLog)
            FLog->AddLine(BytesToHex(bytes), ltTx, FLink.LinkName(), haUnknow);
    }
    if (FOutbox.isEmpty())
        FSendTimer.Stop();
    else
        FSendTimer.StartAt(FOutbox.first().atUs);
}
