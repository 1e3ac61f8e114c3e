#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

// A single-shot wake-up at an absolute time of the monotonic clock, with
// microsecond precision (a timerfd watched by the event loop). Emulated line time at
// 115200 baud is a few milliseconds, so a millisecond timer would add a large share
// of it. Falls back to a millisecond QTimer where no timerfd can be made.
class TSimWakeTimer : public QObject {
    Q_OBJECT
public:
    explicit TSimWakeTimer(QObject* parent = nullptr);
    ~TSimWakeTimer() override;

    // Microseconds of the monotonic clock.
    static qint64 NowUs();
    void StartAt(qint64 atUs);
    void Stop();

Q_SIGNALS:
    void Timeout();

private:
    void OnReadable();
    bool MakeFd();

    int FFd = -1;
    bool FNoFd = false; // no timerfd could be made: the QTimer serves
    std::unique_ptr<QSocketNotifier> FNotifier;
    QTimer FFallback;
};
