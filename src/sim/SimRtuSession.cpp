/*
 * Runs the path from received bytes to timed replies. Receive feeds the framer, Serve passes each
 * frame to the line and shapes its reply into bursts, and Schedule queues them in an outbox that
 * SendDue empties as their times come. FLineFreeUs holds the latest time given out so far, which
 * keeps the queue sorted. Two timers drive the rest: one discards an unfinished request after a
 * silence, the other wakes for the next burst.
 */
#include "SimRtuSession.h"

#include "SimLine.h"
#include "SimLineTiming.h"
#include "log/RichEditCtrl.h"
#include "util/HexText.h"

// The link and the line are held by reference and must outlive the session. With logTraffic off
// FLog is null, so each use of it is guarded.
TSimRtuSession::TSimRtuSession(ISimByteLink& link, const TSimLine& line, const TSimSessionConfig& config,
                               TRichEditCtrl* log, QObject* parent)
    : QObject(parent), FLink(link), FLine(line), FConfig(config), FLog(config.logTraffic ? log : nullptr),
      FFaults(config.faults, config.seed)
{
    FJunkTimer.setSingleShot(true);
    FJunkTimer.setInterval(SimLineTiming::JunkSilenceMs(config.baud));
    connect(&FJunkTimer, &QTimer::timeout, this, &TSimRtuSession::FlushPending);
    connect(&FSendTimer, &TSimWakeTimer::Timeout, this, &TSimRtuSession::SendDue);
}

void TSimRtuSession::Receive(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    const qint64 now = NowUs();
    if (FFramer.PendingSize() == 0)
        FPendingStartUs = now;
    for (const TSimRequestFramer::Piece& piece : FFramer.Feed(bytes)) {
        if (piece.isFrame)
            Serve(piece.bytes, FPendingStartUs);
        else
            DropJunk(piece.bytes);
    }
    if (FFramer.PendingSize() > 0) {
        // Serve moves the start to a time after this read began; the minimum brings it back for
        // leftover bytes of this read, and keeps the earlier start of a request that is still
        // growing.
        FPendingStartUs = qMin(FPendingStartUs, now);
        FJunkTimer.start();
    } else {
        FJunkTimer.stop();
    }
}

void TSimRtuSession::Serve(const QByteArray& frame, qint64 startUs)
{
    if (FLog)
        FLog->AddLine(BytesToHex(frame), ltRxOk, FLink.LinkName(), haUnknow);
    const std::optional<QByteArray> reply = FLine.Process(frame);
    ++FServed;
    // A request that follows this one in the same read started after it.
    FPendingStartUs = NowUs();
    if (reply) {
        const qint64 now = NowUs();
        // The reply is timed from the arrival of the request's first bytes, so processing time is
        // not added on top; without a baud rate it is due at once.
        qint64 due = FConfig.baud > 0
                         ? startUs + SimLineTiming::ReplyDoneUs(FConfig.baud, int(frame.size()), int(reply->size()))
                         : now;
        due = qMax(due, FLineFreeUs);
        QStringList notes;
        const QList<TSimBurst> bursts = FFaults.Shape(*reply, &notes);
        if (FLog)
            for (const QString& n : notes)
                FLog->AddHint(QStringLiteral("fault: ") + n, FLink.LinkName());
        for (const TSimBurst& b : bursts)
            Schedule(due + qint64(b.atMs) * 1000, b.bytes);
    }
    Q_EMIT RequestServed();
}

void TSimRtuSession::DropJunk(const QByteArray& junk)
{
    if (FLog && !junk.isEmpty())
        FLog->AddLine(BytesToHex(junk), ltRxErr, FLink.LinkName(), haUnknow);
}

void TSimRtuSession::FlushPending()
{
    DropJunk(FFramer.Flush());
}

void TSimRtuSession::Schedule(qint64 atUs, const QByteArray& bytes)
{
    // Replies keep their order: nothing leaves before what was scheduled earlier.
    atUs = qMax(atUs, FLineFreeUs);
    FLineFreeUs = atUs;
    FOutbox.append({atUs, bytes});
    SendDue();
}

void TSimRtuSession::SendDue()
{
    const qint64 now = NowUs();
    // Checking the front is enough, because Schedule appends times that never decrease.
    while (!FOutbox.isEmpty() && FOutbox.first().atUs <= now) {
        const QByteArray bytes = FOutbox.takeFirst().bytes;
        FLink.WriteBytes(bytes);
        if (FLog)
            FLog->AddLine(BytesToHex(bytes), ltTx, FLink.LinkName(), haUnknow);
    }
    ArmSendTimer();
}

void TSimRtuSession::ArmSendTimer()
{
    if (FOutbox.isEmpty()) {
        FSendTimer.Stop();
        return;
    }
    FSendTimer.StartAt(FOutbox.first().atUs);
}
