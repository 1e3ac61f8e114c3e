// Modbus request round trips per second of VekIO's link (serial channel, request
// queue, dispatcher; GDelaySend 0) against libmodbus's RTU client, one after the
// other on the same vekio-sim line: a pty without line timing and a pty with
// emulated 115200 and 9600 baud. Every request reads one holding register. Beside
// the rates it prints each side's processor time per request, which shows the
// link's own cost even when a busy machine blurs the rates.
//
//   bench_round_trips [--count N]
#include "SimLauncher.h"
#include "device/DeviceCore.h"
#include "device/MainView.h"
#include "device/RequestBuilder.h"
#include "link/ProcessValues.h"

#include <modbus.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Processor time of this thread in microseconds: what each side spends per request
// on its own, a figure a busy machine disturbs far less than the rate.
double ThreadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

struct TRun {
    double perSecond = -1; // -1: could not run or lost replies
    double cpuUs = 0;      // processor time per request
};

TRun OurLink(const QString& link, int baud, int count)
{
    G().Reset();
    G().GDelaySend = 0;
    TNullMainView view;
    TDeviceCore core(view, nullptr);
    core.ApplyModel(11);
    if (!core.UseSerialPort(link, 1, QString::number(baud)))
        return {};
    const TDataBind* entry = core.Map().Entry(180);
    std::vector<std::unique_ptr<TDataBind>> reads;
    for (int i = 0; i < count; ++i)
        reads.push_back(RequestBuilder::Read(*entry, 1));
    // The time is taken when the queue runs empty.
    QElapsedTimer clock;
    bool idle = false;
    double seconds = 0, cpuUs = 0;
    QObject::connect(&core, &TDeviceCore::QueueIdle, [&] {
        if (!idle) {
            seconds = clock.nsecsElapsed() / 1e9;
            cpuUs += ThreadCpuUs();
        }
        idle = true;
    });
    // No polling while it runs: the loop wakes for the link's own events only.
    QEventLoop loop;
    QObject::connect(&core, &TDeviceCore::QueueIdle, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    clock.start();
    cpuUs = -ThreadCpuUs();
    core.Submit(std::move(reads));
    if (!idle)
        loop.exec();
    if (!idle || core.Queue().TimedOutTotal() > 0)
        return {};
    return {count / seconds, cpuUs / count};
}

TRun Libmodbus(const QString& link, int baud, int count)
{
    const QByteArray path = link.toLocal8Bit();
    modbus_t* ctx = modbus_new_rtu(path.constData(), baud, 'N', 8, 1);
    if (!ctx)
        return {};
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 2, 0);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return {};
    }
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = ThreadCpuUs();
    int ok = 0;
    for (int i = 0; i < count; ++i) {
        uint16_t v = 0;
        ok += modbus_read_registers(ctx, 180, 1, &v) == 1;
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpuUs = ThreadCpuUs() - cpuStart;
    modbus_close(ctx);
    modbus_free(ctx);
    if (ok != count)
        return {};
    return {count / seconds, cpuUs / count};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VEKIO_BUILD_DIR"))
        qputenv("VEKIO_BUILD_DIR", VEKIO_BINARY_DIR);
    int count = 300;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); ++i)
        if (a[i] == "--count")
            count = qMax(10, a[i + 1].toInt());

    printf("Round trips per second, %d reads of one register each (GDelaySend 0), median of 5;\n"
           "processor time per request of each side (this process's thread, median of 5)\n",
           count);
    printf("%-16s %12s %12s %8s %13s %13s\n", "line", "VekIO link", "libmodbus", "ratio", "VekIO cpu us",
           "libmodbus cpu");
    for (int baud : {0, 115200, 9600}) {
        const int n = baud == 9600 ? qMax(10, count / 5) : count;
        TSimLauncher sim;
        QStringList args{"--model", "KAPPA-NW"};
        if (baud)
            args << "--baud" << QString::number(baud);
        if (!sim.Start(args)) {
            fprintf(stderr, "%s\n", qPrintable(sim.Error()));
            return 1;
        }
        const int lineBaud = baud ? baud : 115200;
        // Alternate five times each, so that neither side always meets a warm or cold
        // line or a busy machine; the medians are compared.
        QList<double> ours, theirs, ourCpu, theirCpu;
        for (int round = 0; round < 5; ++round) {
            const TRun o = OurLink(sim.Link(), lineBaud, n);
            const TRun t = Libmodbus(sim.Link(), lineBaud, n);
            ours << o.perSecond;
            theirs << t.perSecond;
            ourCpu << o.cpuUs;
            theirCpu << t.cpuUs;
        }
        for (QList<double>* l : {&ours, &theirs, &ourCpu, &theirCpu})
            std::sort(l->begin(), l->end());
        const double a = ours[2], b = theirs[2];
        const QString line = baud ? QStringLiteral("pty %1").arg(baud) : QStringLiteral("pty (no line)");
        printf("%-16s %12.1f %12.1f %8.3f %13.1f %13.1f\n", qPrintable(line), a, b, b > 0 ? a / b : 0.0, ourCpu[2],
               theirCpu[2]);
        fflush(stdout);
    }
    return 0;
}
