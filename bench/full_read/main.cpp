// Full parameter read per model against vekio-sim, over TCP and over a pty with
// emulated 9600 and 115200 baud line timing. Prints the measured time against the
// floor: the line time of every request and reply (10 bits per byte) plus the pause
// of GDelaySend after each read, and their ratio (target: at most 1.10).
//
//   bench_full_read [--rounds N] [--models 11,13,...]
#include "ModelSetup.h"
#include "SimLauncher.h"
#include "WaitUntil.h"
#include "device/DeviceCore.h"
#include "device/MainView.h"
#include "link/ProcessValues.h"
#include "model/ModelCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

// Requests a full read puts on the queue and the bytes they move (request + reply).
struct TReadShape {
    int reads = 0;
    int bytes = 0;
};

int ReplyBytes(const TDataBind& b)
{
    const int data = b.FunCodeR <= 2 ? (b.Len + 7) / 8 : 2 * b.Len;
    return 5 + data;
}

TReadShape ShapeOf(TDeviceCore& core)
{
    TReadShape s;
    auto add = [&s](const TDataBind& b) {
        ++s.reads;
        s.bytes += 8 + ReplyBytes(b);
    };
    for (const auto& row : core.Grid().Rows())
        if (row->Visible() && row->Binding())
            add(*row->Binding());
    for (const TDataBind* e : core.Map().DictionaryEntries())
        if (e->FunCodeR != 0)
            add(*e);
    return s;
}

struct TResult {
    bool ok = false;
    TReadShape shape;
    double floorMs = 0;
    double gapMs = 0; // the 3.5-character silences an RTU module waits for before replying
    double medianMs = 0;
    int timeouts = 0;
};

// baud 0: TCP; baud < 0: the pty without line timing (the link's own overhead).
TResult Measure(int model, int baud, int rounds)
{
    TResult r;
    TSimLauncher sim;
    const TModelSetup setup = SetupOf(model);
    QStringList args = setup.SimArgs();
    if (baud > 0)
        args << "--baud" << QString::number(baud);
    if (!sim.Start(args, baud != 0 ? TSimLauncher::TTransports::PtyAndTcp : TSimLauncher::TTransports::TcpOnly)) {
        fprintf(stderr, "%s\n", qPrintable(sim.Error()));
        return r;
    }
    G().Reset();
    G().GDelaySend = 10;
    setup.ApplyFlags();
    TNullMainView view;
    TDeviceCore core(view, nullptr);
    core.ApplyModel(model);
    if (baud) {
        if (!core.UseSerialPort(sim.Link(), 1, QString::number(baud > 0 ? baud : 115200)))
            return r;
    } else {
        if (!core.UseNetModule(QStringLiteral("127.0.0.1"), sim.Port(), 1, 5000))
            return r;
    }
    r.shape = ShapeOf(core);
    r.floorMs = (baud > 0 ? r.shape.bytes * 10.0 * 1000.0 / baud : 0.0) + r.shape.reads * double(G().GDelaySend);
    r.gapMs = baud > 0 ? r.shape.reads * 35.0 * 1000.0 / baud : 0.0;
    QList<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        bool idle = false;
        double at = 0;
        auto c = QObject::connect(&core, &TDeviceCore::QueueIdle, [&] {
            if (!idle)
                at = clock.nsecsElapsed() / 1e6;
            idle = true;
        });
        clock.start();
        core.dxBarLargeButtonQueryClick();
        WaitUntil([&] { return idle; }, 600000);
        QObject::disconnect(c);
        // Let the last reply's pause run out before the next round.
        WaitUntil([] { return false; }, G().GDelaySend + 5);
        times << at;
    }
    std::sort(times.begin(), times.end());
    r.medianMs = times[times.size() / 2];
    r.timeouts = core.Queue().TimedOutTotal();
    r.ok = true;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VEKIO_BUILD_DIR"))
        qputenv("VEKIO_BUILD_DIR", VEKIO_BINARY_DIR);
    int rounds = 3;
    QList<int> models;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == "--rounds")
            rounds = qMax(1, a[i + 1].toInt());
        if (a[i] == "--models")
            for (const QString& m : a[i + 1].split(','))
                models << m.toInt();
    }
    if (models.isEmpty())
        for (int m = 11; m <= 19; ++m)
            models << m;

    printf("Full parameter read against vekio-sim (GDelaySend 10 ms, median of %d)\n", rounds);
    printf("ratio+gap: against the floor plus the 3.5-character silence before each reply, which the\n"
           "simulator keeps as a real module must and the floor leaves out\n");
    printf("%-9s %-14s %6s %7s %10s %10s %7s %9s %9s\n", "model", "line", "reads", "bytes", "floor ms", "measured",
           "ratio", "ratio+gap", "timeouts");
    double worst = 0;
    for (int model : models)
        for (int baud : {0, -1, 115200, 9600}) {
            const TResult r = Measure(model, baud, rounds);
            const QString line = baud > 0   ? QStringLiteral("pty %1").arg(baud)
                                 : baud < 0 ? QStringLiteral("pty (no line)")
                                            : QStringLiteral("tcp");
            if (!r.ok) {
                printf("%-9s %-14s  failed to run\n", ModelCatalog::Find(model)->name, qPrintable(line));
                continue;
            }
            const double ratio = r.medianMs / r.floorMs;
            worst = qMax(worst, ratio);
            printf("%-9s %-14s %6d %7d %10.1f %10.1f %7.3f %9.3f %9d\n", ModelCatalog::Find(model)->name,
                   qPrintable(line), r.shape.reads, r.shape.bytes, r.floorMs, r.medianMs, ratio,
                   r.medianMs / (r.floorMs + r.gapMs), r.timeouts);
            fflush(stdout);
        }
    printf("worst ratio %.3f (target <= 1.10)\n", worst);
    return 0;
}
