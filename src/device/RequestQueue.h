#pragma once
#include "TickTimer.h"
#include "device/DataBind.h"
#include "link/RtuLink.h"

#include <QString>
#include <deque>
#include <functional>
#include <memory>

// What the request queue needs of its owner (the device core; a fake in tests).
class IQueueHost {
public:
    virtual ~IQueueHost() = default;
    // The link requests go out on: the serial port or the TCP connection in use.
    virtual IRtuLink& Link() = 0;
    // A request (no scan probe) went out on the link.
    virtual void RequestSent(const TDataBind& request) { Q_UNUSED(request); }
    virtual void WarnLog(const QString& text) = 0;
    virtual void QueueRanEmpty() = 0; // hide cxProgressBar1
    virtual void ScanSentLast() = 0;  // the search button takes ActionUartSearch
    virtual void RestoreOutputSwitch(int number, bool on) = 0;
    virtual void GaveUp() = 0; // stop the auto-refresh, its switch off
    // The head was given up for want of a reply (after the warning, once it is off
    // the queue).
    virtual void TimedOut(const TDataBind& request) { Q_UNUSED(request); }
    // Milliseconds the request `head`, now due, must still wait before it may go out
    // (the line must first fall silent, or be learned); 0 to send now.
    virtual int SendHoldMs(const TDataBind& head)
    {
        Q_UNUSED(head);
        return 0;
    }
};

// FQueue and its send timer TimerSend: one request in flight at a time, paced by
// the line, dropped after three silent ticks.
class TRequestQueue {
public:
    TRequestQueue(IQueueHost& host, ITickTimer& timer);
    TRequestQueue(const TRequestQueue&) = delete;
    TRequestQueue& operator=(const TRequestQueue&) = delete;

    // Starts TimerSend with its start-up interval.
    void Start(int intervalMs = 10);
    // Stops TimerSend for good and frees every pending request.
    void Shutdown();

    void Enqueue(std::unique_ptr<TDataBind> request);
    const TDataBind* Head() const { return FQueue.empty() ? nullptr : FQueue.front().get(); }
    TDataBind* Head() { return FQueue.empty() ? nullptr : FQueue.front().get(); }
    int Count() const { return int(FQueue.size()); }
    bool IsEmpty() const { return FQueue.empty(); }
    // Removes and frees the head.
    void RemoveHead();
    // Removes the head and hands it over.
    std::unique_ptr<TDataBind> TakeHead();
    // Drops every pending request.
    void Clear();
    // Drops every pending request as unanswered (the connection carrying them was
    // lost) and returns how many there were.
    int DropUnanswered();

    // One tick of TimerSend: sends a head that has not gone out, counts a waiting
    // tick of one that has, and gives it up at the third.
    void TimerSendTimer();
    // The tick that producers and the dispatcher run at once after enqueuing or a
    // reply: it sends a head that has not gone out (and the timer starts over from
    // that send) but never counts a waiting tick; that is the timer's alone, so
    // quick commands cannot cut short the wait for a reply on its way.
    void SendNext();

    // Milliseconds to move n bytes at `baud`, with margin: n x 15000 div baud.
    static int BaudTimeMs(int baud, int bytes) { return LineTimeMs(baud, bytes); }
    // The pacing shape of a request.
    static TPacing PacingOf(const TDataBind& request, bool scanning = false);
    // The interval of the next tick for a head request on a serial line of `baud`
    // (serial) or on a TCP connection.
    static int PacingMs(bool serial, bool scanning, int baud, const TDataBind& head);
    // The baud rate of a baud-rate box text: a positive whole number, else the
    // 115200 the serial port opens with for such a text.
    static int BaudOf(const QString& text);

    // Called whenever a removal leaves the queue empty (a front end waiting for a
    // command to finish listens here).
    void SetOnEmpty(std::function<void()> handler) { FOnEmpty = std::move(handler); }

    // Requests dropped for want of a reply since the queue was made.
    int TimedOutTotal() const { return FTimedOutTotal; }
    // Requests dropped with a lost connection since the queue was made.
    int LostTotal() const { return FLostTotal; }

    static constexpr int WaitingTicks = 3;
    static constexpr int TimeoutsBeforeGivingUp = 5; // the sixth in a row empties the queue

private:
    void NotifyIfEmpty();
    void Send(TDataBind& head);

    IQueueHost& FHost;
    ITickTimer& FTimer;
    std::deque<std::unique_ptr<TDataBind>> FQueue;
    std::function<void()> FOnEmpty;
    bool FRunning = false;
    int FTimedOutTotal = 0;
    int FLostTotal = 0;
};
