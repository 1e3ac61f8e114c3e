#pragma once
#include <QDateTime>
#include <QElapsedTimer>

// Time as the module twin sees it. Injected so that the module core stays
// deterministic under test: living values and the restart pause follow the
// monotonic milliseconds, the module clock follows the wall clock.
class ISimClock {
public:
    virtual ~ISimClock() = default;
    virtual qint64 NowMs() const = 0;       // monotonic
    virtual QDateTime LocalNow() const = 0; // the PC's local date and time
};

class TSimSystemClock : public ISimClock {
public:
    TSimSystemClock() { FTimer.start(); }
    qint64 NowMs() const override { return FTimer.elapsed(); }
    QDateTime LocalNow() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer FTimer;
};
