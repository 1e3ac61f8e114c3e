#include "SimWakeTimer.h"

#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

TSimWakeTimer::TSimWakeTimer(QObject* parent) : QObject(parent)
{
    FFallback.setSingleShot(true);
    FFallback.setTimerType(Qt::PreciseTimer);
    connect(&FFallback, &QTimer::timeout, this, &TSimWakeTimer::Timeout);
}

bool TSimWakeTimer::MakeFd()
{
    // Made at the first use: a session that never waits (TCP without faults) keeps
    // no descriptor, which counts with many modules and clients.
    if (FFd >= 0 || FNoFd)
        return FFd >= 0;
    FFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (FFd < 0) {
        FNoFd = true;
        return false;
    }
    FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TSimWakeTimer::OnReadable);
    return true;
}

TSimWakeTimer::~TSimWakeTimer()
{
    FNotifier.reset();
    if (FFd >= 0)
        ::close(FFd);
}

qint64 TSimWakeTimer::NowUs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void TSimWakeTimer::StartAt(qint64 atUs)
{
    if (!MakeFd()) {
        const qint64 waitUs = atUs - NowUs();
        FFallback.start(int(qMax<qint64>(0, (waitUs + 999) / 1000)));
        return;
    }
    // A time already past still needs a non-zero value: zero would disarm.
    atUs = qMax<qint64>(atUs, 1);
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(atUs / 1000000);
    spec.it_value.tv_nsec = long(atUs % 1000000) * 1000;
    ::timerfd_settime(FFd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void TSimWakeTimer::Stop()
{
    FFallback.stop();
    if (FFd >= 0) {
        itimerspec spec{};
        ::timerfd_settime(FFd, TFD_TIMER_ABSTIME, &spec, nullptr);
    }
}

void TSimWakeTimer::OnReadable()
{
    quint64 expirations = 0;
    if (::read(FFd, &expirations, sizeof expirations) == sizeof expirations)
        Q_EMIT Timeout();
}
