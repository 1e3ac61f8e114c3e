#include "DelayMs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

void DelayMs(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool WaitUntilMs(const std::function<bool()>& done, int ms)
{
    if (done())
        return true;
    const QDeadlineTimer deadline(ms);
    // The poll may fire inside a nested wait of the code that runs meanwhile before
    // this loop returns; it stops as soon as it has an answer.
    bool ok = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        ok = done();
        if (ok || deadline.hasExpired()) {
            poll.stop();
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return ok;
}
