#include "RequestQueue.h"

#include "link/ModbusRtu.h"
#include "link/ProcessValues.h"
#include "util/CoreTexts.h"
#include "util/HexText.h"

TRequestQueue::TRequestQueue(IQueueHost& host, ITickTimer& timer) : FHost(host), FTimer(timer)
{
    FTimer.SetHandler([this] { TimerSendTimer(); });
}

void TRequestQueue::Start(int intervalMs)
{
    FRunning = true;
    FTimer.SetInterval(intervalMs);
    FTimer.SetEnabled(true);
}

void TRequestQueue::Shutdown()
{
    FRunning = false;
    FTimer.SetEnabled(false);
    Clear();
}

void TRequestQueue::Enqueue(std::unique_ptr<TDataBind> request)
{
    if (request)
        FQueue.push_back(std::move(request));
}

void TRequestQueue::RemoveHead()
{
    if (FQueue.empty())
        return;
    FQueue.pop_front();
    NotifyIfEmpty();
}

void TRequestQueue::NotifyIfEmpty()
{
    if (FQueue.empty() && FOnEmpty)
        FOnEmpty();
}

std::unique_ptr<TDataBind> TRequestQueue::TakeHead()
{
    if (FQueue.empty())
        return nullptr;
    std::unique_ptr<TDataBind> head = std::move(FQueue.front());
    FQueue.pop_front();
    NotifyIfEmpty();
    return head;
}

void TRequestQueue::Clear()
{
    const bool had = !FQueue.empty();
    FQueue.clear();
    if (had)
        NotifyIfEmpty();
}

int TRequestQueue::DropUnanswered()
{
    const int n = Count();
    FLostTotal += n;
    Clear();
    return n;
}

int TRequestQueue::BaudOf(const QString& text)
{
    bool ok = false;
    const int baud = text.trimmed().toInt(&ok);
    return ok && baud > 0 ? baud : 115200;
}

TPacing TRequestQueue::PacingOf(const TDataBind& request, bool scanning)
{
    // Input-register reads (code 4) are paced as writes, as they always were.
    return TPacing{request.FunCode >= 1 && request.FunCode <= 3, scanning, request.Len};
}

int TRequestQueue::PacingMs(bool serial, bool scanning, int baud, const TDataBind& head)
{
    return serial ? SerialPacingMs(baud, PacingOf(head, scanning)) : TcpPacingMs;
}

void TRequestQueue::Send(TDataBind& head)
{
    const bool out = FHost.Link().Send(AppendCrc(head.ToSendBuf));
    if (head.Trace)
        head.Trace->sent = out; // a frame the link could not send never left
    head.Status = osWaitResult;
    FHost.RequestSent(head);
}

void TRequestQueue::SendNext()
{
    if (FQueue.empty()) {
        FHost.QueueRanEmpty();
        return;
    }
    TDataBind* head = FQueue.front().get();
    const TProcessValues& g = G();
    // Scan requests go at the timer's pace; a firmware upgrade owns the line.
    if (g.GSerialMode != smNormal || head->Status != osUnExecuted)
        return;
    const int hold = FHost.SendHoldMs(*head);
    if (Head() != head || head->Status != osUnExecuted)
        return; // bytes read meanwhile changed the queue (a lost connection empties it)
    if (hold > 0) {
        // The timer sends it once the line is quiet.
        FTimer.SetInterval(hold);
        if (FRunning)
            FTimer.SetEnabled(true);
        return;
    }
    Send(*head);
    // The timer starts over from this send.
    FTimer.SetInterval(FHost.Link().PacingMs(PacingOf(*head)));
    if (FRunning)
        FTimer.SetEnabled(true);
}

void TRequestQueue::TimerSendTimer()
{
    FTimer.SetEnabled(false);
    // Whatever happens below, the next tick comes one full interval after this one.
    struct Reenable {
        TRequestQueue* q;
        ~Reenable()
        {
            if (q->FRunning)
                q->FTimer.SetEnabled(true);
        }
    } reenable{this};

    if (FQueue.empty()) {
        FHost.QueueRanEmpty();
        return;
    }
    TDataBind* head = FQueue.front().get();
    TProcessValues& g = G();
    const bool scanning = g.GSerialMode == smSearch;
    FTimer.SetInterval(FHost.Link().PacingMs(PacingOf(*head, scanning)));

    if (scanning) {
        // Scan requests are sent once and never wait.
        FHost.Link().Send(AppendCrc(head->ToSendBuf));
        if (head->DevId == 253)
            FHost.ScanSentLast();
        RemoveHead();
        return;
    }
    if (g.GSerialMode != smNormal)
        return; // a firmware upgrade owns the line

    switch (head->Status) {
    case osUnExecuted: {
        const int hold = FHost.SendHoldMs(*head);
        if (Head() != head || head->Status != osUnExecuted)
            break; // bytes read meanwhile changed the queue (a lost connection empties it)
        if (hold > 0) {
            FTimer.SetInterval(hold);
            break;
        }
        Send(*head);
        break;
    }
    case osWaitResult: {
        if (++head->FailCount < WaitingTicks)
            break;
        FHost.WarnLog(CoreText(TCoreText::DataTimeout) + BytesToHex(head->ToSendBuf));
        // Only a coil write flipped a switch; it goes back.
        if (head->Coil)
            FHost.RestoreOutputSwitch(head->Coil->number, !head->Coil->on);
        const std::unique_ptr<TDataBind> done = TakeHead();
        ++FTimedOutTotal;
        if (++g.GTimeoutCount > TimeoutsBeforeGivingUp) {
            Clear();
            g.GTimeoutCount = 0;
            FHost.GaveUp();
        }
        // Last: the host may wait for a new connection, and events run meanwhile.
        FHost.TimedOut(*done);
        break;
    }
    default: break;
    }
}
