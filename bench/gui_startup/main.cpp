// Start-up of the GUI and its memory: the time from the start of the process to the
// first shown main window (start-up order as the program's own, with a stored model
// LAMDA-NW so that no dialog waits for a user), then a full read against vekio-sim
// over its pseudo-terminal and the resident memory after it. Prints figures; asserts
// nothing. Runs the measurement in RUNS fresh processes and prints each and the median.
//
//   bench_gui_startup [RUNS]   (default 5; offscreen unless QT_QPA_PLATFORM says otherwise)
#include "SimLauncher.h"
#include "WaitUntil.h"
#include "app/AppStartup.h"
#include "device/DeviceCore.h"
#include "link/ProcessValues.h"
#include "ui/FrmMain.h"
#include "ui/FrmMainDeviceBar.h"
#include "ui/FrmMainToolbar.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <cstdio>

namespace {

qint64 ResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// One measurement in this process; prints "startup_ms read_ms rss_kib".
int Once(int argc, char** argv, const QElapsedTimer& sinceStart)
{
    QTemporaryDir dir;
    QFile cfg(dir.path() + QStringLiteral("/Cfg.ini"));
    if (!cfg.open(QIODevice::WriteOnly))
        return 2;
    cfg.write("[Select]\nSelectType=13\n[Device]\nDevId=1\nIsVoltage1=1\nIsVoltage2=1\n[System]\nLocale=2052\n");
    cfg.close();
    const TAppPaths paths(dir.path(), dir.path());
    TAppStartup startup(paths, QStringLiteral("vekio-bench-%1").arg(QCoreApplication::applicationPid()));
    startup.Initialize();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    TFrmMain::THooks hooks;
    hooks.CountInstances = [] { return 1; };
    TFrmMain window(paths, hooks);
    window.show();
    WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10000);
    QApplication::processEvents(); // the first paint
    const qint64 startupMs = sinceStart.elapsed();

    TSimLauncher sim(QStringLiteral(VEKIO_SIM_PATH));
    if (!sim.Start({"--model", "13", "--sensors", "voltage", "--id", "1"})) {
        fprintf(stderr, "%s\n", qPrintable(sim.Error()));
        return 2;
    }
    const QString link = sim.Link();
    window.Toolbar()->dxBarComboCommName->setCurrentText(link);
    window.Toolbar()->dxBarComboBaud->setCurrentText(QStringLiteral("115200"));
    window.ActionUartOpenExecute();
    QElapsedTimer read;
    read.start();
    window.dxBarLargeButtonQueryClick();
    const bool done = WaitUntil([&] { return window.Core().Queue().IsEmpty(); }, 60000);
    const qint64 readMs = read.elapsed();
    const qint64 rss = ResidentKiB();
    window.ActionUartCloseExecute();
    sim.Stop();
    printf("%lld %lld %lld %d\n", startupMs, readMs, rss, done && window.Core().Queue().TimedOutTotal() == 0);
    return 0;
}

qint64 Median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && qstrcmp(argv[1], "--once") == 0)
        return Once(argc, argv, sinceStart);

    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QList<qint64> startup, reads, rss;
    printf("GUI start-up (process start to first shown main window, model LAMDA-NW stored, %s)\n",
           qgetenv("QT_QPA_PLATFORM").constData());
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer outside;
        outside.start();
        child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--once")});
        child.waitForFinished(120000);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() < 4) {
            fprintf(stderr, "run %d failed\n", i + 1);
            continue;
        }
        startup << f[0].toLongLong();
        reads << f[1].toLongLong();
        rss << f[2].toLongLong();
        printf("  run %d: first window after %lld ms; full read %lld ms%s; resident memory %.1f MiB\n", i + 1,
               f[0].toLongLong(), f[1].toLongLong(), f[3] == "1" ? "" : " (incomplete)", f[2].toLongLong() / 1024.0);
    }
    printf("median: first window %lld ms, full read %lld ms, resident after the read %.1f MiB\n", Median(startup),
           Median(reads), Median(rss) / 1024.0);
    return 0;
}
