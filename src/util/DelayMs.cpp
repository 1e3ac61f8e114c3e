#include "DelayMs.h"

#include <QCoreApplication>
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
