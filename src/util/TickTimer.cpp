#include "TickTimer.h"

TQtTickTimer::TQtTickTimer(int intervalMs)
{
    FTimer.setInterval(intervalMs);
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        if (FHandler)
            FHandler();
    });
}

void TQtTickTimer::SetInterval(int ms)
{
    // QTimer restarts an active timer on setInterval; keep that out of the tick
    // protocol (disable, work, set interval, enable).
    const bool active = FTimer.isActive();
    FTimer.setInterval(ms);
    if (!active && FTimer.isActive())
        FTimer.stop();
}

void TQtTickTimer::SetEnabled(bool on)
{
    if (on)
        FTimer.start();
    else
        FTimer.stop();
}
