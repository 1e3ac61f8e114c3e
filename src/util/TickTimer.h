#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

// A repeating window timer as the request queue and the auto-refresh use it: the
// handler runs on each tick; interval and enabled state are set from outside.
// TQtTickTimer is the real one; tests drive a manual one and call the handler
// themselves, so no test waits for wall-clock time.
class ITickTimer {
public:
    virtual ~ITickTimer() = default;
    virtual void SetHandler(std::function<void()> handler) = 0;
    virtual void SetInterval(int ms) = 0;
    virtual int Interval() const = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual bool Enabled() const = 0;
};

class TQtTickTimer : public ITickTimer {
public:
    explicit TQtTickTimer(int intervalMs);

    void SetHandler(std::function<void()> handler) override { FHandler = std::move(handler); }
    void SetInterval(int ms) override;
    int Interval() const override { return FTimer.interval(); }
    void SetEnabled(bool on) override;
    bool Enabled() const override { return FTimer.isActive(); }

private:
    QTimer FTimer;
    std::function<void()> FHandler;
};

// A timer that never fires by itself: tests read its interval and state and call
// Fire() for a tick.
class TManualTickTimer : public ITickTimer {
public:
    explicit TManualTickTimer(int intervalMs = 10) : FInterval(intervalMs) {}

    void SetHandler(std::function<void()> handler) override { FHandler = std::move(handler); }
    void SetInterval(int ms) override { FInterval = ms; }
    int Interval() const override { return FInterval; }
    void SetEnabled(bool on) override { FEnabled = on; }
    bool Enabled() const override { return FEnabled; }
    void Fire()
    {
        if (FEnabled && FHandler)
            FHandler();
    }

private:
    int FInterval;
    bool FEnabled = false;
    std::function<void()> FHandler;
};
