// TFTP transfer of a 4 MiB image from our upgrade server and from tftpd-hpa (in.tftpd
// in the foreground), read by the same client (atftp) in a namespace across a veth
// pair: the time ratio ours ÷ tftpd-hpa at 512-byte blocks and at blksize 1468, the
// processor time each server spends per block, our gain of blksize 1468 over 512,
// and with 2 ms of added delay on the veth (netem) our gain of windowsize 8 over
// windowsize 1. Needs root (namespaces). The two servers take turns transfer by
// transfer, so that a load on the machine meets both alike; every figure is the
// median of --runs transfers.
//
// Ours is the upgrade server as vekio-cli fw-net runs it: ports 9, 67 and 69 on the
// tool side's address, its log on a memory pane, a progress callback, one observer
// that grants the read; all on this thread's loop. The child processes are started
// and watched from a thread of their own, so that their descriptors are not polled
// by the server's loop with every block.
//
// The kernel may lack netem: the reader then holds each acknowledgement back by 2 ms
// itself, which costs each round trip the same.
//
// --profile BLK runs only our server, --runs transfers at that block size, for a
// profiler (perf record, valgrind --tool=callgrind) to look at one path; --no-window
// leaves out the window figures (the slow part) when only the ratios are wanted.
// --cpu N runs everything (this process, atftp, in.tftpd) on processor N: server and
// client then take turns on one processor, and the figures measure the work per
// block with much less of the noise that other loads on a shared machine bring.
//
//   bench_fw_net [--runs N] [--profile BLK] [--no-window] [--cpu N]
#include "NetNs.h"
#include "WaitUntil.h"
#include "firmware/FwUpObserver.h"
#include "firmware/FwUpSvr.h"
#include "firmware/TftpPacket.h"
#include "log/MemoryLogPane.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

double ThreadCpuS()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Seconds process `pid` has run on a processor (user and system, in ns steps); -1
// when it is gone.
double ProcessCpuS(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    bool ok = false;
    const double ns = fields.value(0).toDouble(&ok);
    return ok ? ns / 1e9 : -1;
}

QList<qint64> Children(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> pids;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& p : f.readAll().simplified().split(' '))
            if (!p.isEmpty())
                pids.append(p.toLongLong());
    return pids;
}

// tftpd-hpa serves each transfer from a child it forks, which is reaped without its
// times reaching the parent: its processor time is sampled every millisecond while
// it runs (the last sample of each child counts), so the figure may fall short by
// the last millisecond's share.
struct TChildCpu {
    qint64 Parent = 0;
    QHash<qint64, double> Last;
    void Sample()
    {
        for (qint64 child : Children(Parent))
            if (const double s = ProcessCpuS(child); s >= 0)
                Last[child] = s;
    }
    double Total() const
    {
        double sum = 0;
        for (double s : Last)
            sum += s;
        return sum;
    }
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The transfers of one server at one block size: seconds and processor µs per block.
struct TSeries {
    std::vector<double> Seconds;
    std::vector<double> CpuUsPerBlock;
    bool Failed = false;
    double S() const { return Failed ? -1 : Median(Seconds); }
    double Cpu() const { return Failed || CpuUsPerBlock.empty() ? -1 : Median(CpuUsPerBlock); }
};

// Where the kernel has no netem: a reader that holds every acknowledgement back by
// `delayMs`, so each round trip costs what the delayed link would add. It reads in
// the tool namespace from the tool side's address.
double DelayedRead(const QString& ip, int window, int delayMs, int blk, const QByteArray& expected)
{
    QUdpSocket s;
    if (!s.bind(QHostAddress(ip), 0))
        return -1;
    QByteArray got;
    quint16 serverPort = 0, last = 0;
    int inWindow = 0;
    bool done = false, failed = false;
    auto ack = [&](quint16 block) {
        QTimer::singleShot(delayMs, Qt::PreciseTimer, &s, [&s, &serverPort, ip, block] {
            s.writeDatagram(TftpAck(block), QHostAddress(ip), serverPort);
        });
    };
    QObject::connect(&s, &QUdpSocket::readyRead, [&] {
        while (s.hasPendingDatagrams()) {
            const QNetworkDatagram dg = s.receiveDatagram(70000);
            const QByteArray d = dg.data();
            serverPort = quint16(dg.senderPort());
            if (TftpOpcode(d) == tfOack) {
                ack(0);
            } else if (TftpOpcode(d) == tfData && d.size() >= 4) {
                const quint16 block = quint16(quint8(d[2]) << 8 | quint8(d[3]));
                if (block != quint16(last + 1))
                    continue;
                last = block;
                got += d.mid(4);
                const bool end = d.size() - 4 < blk;
                if (end || ++inWindow == window) {
                    inWindow = 0;
                    ack(block);
                }
                done = end;
            } else {
                failed = true;
            }
        }
    });
    QElapsedTimer clock;
    clock.start();
    s.writeDatagram(TftpRequest(tfRrq, "fw.bin", "octet",
                                {{"blksize", QString::number(blk)}, {"windowsize", QString::number(window)}}),
                    QHostAddress(ip), 69);
    if (!WaitUntil([&] { return done || failed; }, 300000) || failed || got != expected)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

constexpr int ImageSize = 4 * 1024 * 1024;
constexpr quint16 HpaPort = 6969;

// Grants every read the image, as an upgrade dialog grants its module's.
class TGrantAll : public IObserver_FwUp {
public:
    explicit TGrantAll(const QByteArray& image) : FImage(image) {}
    void HandleBootpPkt(const TBootpPacket&, const TFwBinding&) override {}
    void HandleTftpTransferComplete(bool, const TFwPeerInfo&) override {}
    void HandleReadFile(const TFwPeerInfo&, bool& grant, std::unique_ptr<QIODevice>& stream) override
    {
        auto b = std::make_unique<QBuffer>();
        b->setData(FImage);
        b->open(QIODevice::ReadOnly);
        stream = std::move(b);
        grant = true;
    }
    void HandleTftpUdpRead(const QByteArray&, const TFwBinding&) override {}
    void ParamInit(const QString&, const QString&, const QString&, const QString&, int) override {}
    bool StartUp(const QString&, const QString&, const QString&, const QString&, int) override { return true; }
    QString GetDevIp() const override { return QString(); }
    bool bEnable() const override { return true; }
    void SetbEnable(bool) override {}

private:
    const QByteArray& FImage;
};

// A thread with its own loop for the child processes and their watchers.
class THarness {
public:
    THarness()
    {
        FThread.start();
        FContext.moveToThread(&FThread);
    }
    ~THarness()
    {
        FThread.quit();
        FThread.wait();
    }
    // Runs `fn` on the harness thread and waits for it.
    void Run(const std::function<void()>& fn)
    {
        QMetaObject::invokeMethod(&FContext, fn, Qt::BlockingQueuedConnection);
    }

private:
    QThread FThread;
    QObject FContext;
};

struct TBench {
    TNetNs Ns;
    QTemporaryDir Dir;
    QByteArray Image;
    TGrantAll Grant{Image};
    TMemoryLogPane Pane;
    THarness Harness;
    QProcess* Hpa = nullptr; // lives on the harness thread
    qint64 HpaPid = 0;
    qint64 ProgressCalls = 0;
    int Runs = 5;
    // Last member: it goes first, while the namespaces are still there.
    std::unique_ptr<TFwUpSvr> Ours;

    bool Setup(QString* why)
    {
        if (!TNetNs::Possible(why) || !Ns.Ok() || !Ns.EnterTool()) {
            if (why->isEmpty())
                *why = Ns.Error();
            return false;
        }
        for (const char* tool : {"atftp", "in.tftpd"})
            if (QStandardPaths::findExecutable(tool, {"/usr/bin", "/usr/sbin", "/bin", "/sbin"}).isEmpty()) {
                *why = QStringLiteral("%1 is not installed (scripts/deps.sh)").arg(tool);
                return false;
            }
        Image.resize(ImageSize);
        for (int i = 0; i < ImageSize; ++i)
            Image[i] = char((i * 2654435761u) >> 24);
        // in.tftpd drops to an unprivileged user: the file must be readable by anyone.
        QFile::setPermissions(Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile f(Dir.filePath("fw.bin"));
        if (!f.open(QIODevice::WriteOnly) || f.write(Image) != ImageSize)
            return false;
        f.close();
        QFile::setPermissions(f.fileName(), QFileDevice::ReadOwner | QFileDevice::ReadOther);

        // Our upgrade server in the tool namespace, which this thread is in.
        Ours = std::make_unique<TFwUpSvr>();
        Pane.SetKeepLines(false);
        Ours->CreatLogCtrl(&Pane);
        Ours->OnTftpProgress = [this](const TFwPeerInfo&, qint64, qint64, qint64) { ++ProgressCalls; };
        Ours->RegisterObserver(&Grant);
        if (!Ours->StartServer()) {
            *why = QStringLiteral("our upgrade server did not start: %1").arg(Ours->LastError());
            return false;
        }
        // The reference server in the tool namespace. Output to files, not pipes.
        bool started = false;
        Harness.Run([&] {
            Hpa = new QProcess;
            Hpa->setProcessChannelMode(QProcess::MergedChannels);
            Hpa->setStandardOutputFile(Dir.filePath("in.tftpd.log"));
            Hpa->setStandardInputFile(QProcess::nullDevice());
            // ip netns exec runs the program in its own place: the pid is in.tftpd's.
            QStringList args = TNetNs::ExecIn(Ns.ToolNs());
            args << "/usr/sbin/in.tftpd"
                 << "-L"
                 << "-a" << QStringLiteral("%1:%2").arg(Ns.ToolIp()).arg(HpaPort) << "-B"
                 << "1468"
                 << "-s" << Dir.path();
            Hpa->start(args.first(), args.mid(1));
            started = Hpa->waitForStarted();
            HpaPid = Hpa->processId();
        });
        if (!started) {
            *why = QStringLiteral("in.tftpd did not start");
            return false;
        }
        return true;
    }

    ~TBench()
    {
        Harness.Run([this] {
            if (Hpa && Hpa->state() != QProcess::NotRunning) {
                Hpa->terminate(); // by its pid, the one we started
                if (!Hpa->waitForFinished(3000)) {
                    Hpa->kill();
                    Hpa->waitForFinished();
                }
            }
            delete Hpa;
            Hpa = nullptr;
        });
    }

    // One transfer by atftp in the module namespace: seconds, or -1 on a failure. The
    // time runs from starting atftp to its end, taken when the end is signalled; `cpuS`
    // gets this thread's processor time while atftp runs (our server, beside this
    // loop's wait), without the harness's start and check.
    double Transfer(quint16 port, const QStringList& options, double* cpuS = nullptr)
    {
        const QString out = Dir.filePath("got.bin");
        const QString log = Dir.filePath("atftp.log");
        QFile::remove(out);
        QStringList args = TNetNs::ExecIn(Ns.ModuleNs());
        args << "atftp"
             << "--get"
             << "-r"
             << "fw.bin"
             << "-l" << out;
        for (const QString& o : options)
            args << "--option" << o;
        args << Ns.ToolIp() << QString::number(port);
        std::atomic<bool> done{false};
        std::atomic<qint64> endNs{0};
        std::atomic<int> exitCode{-1};
        QProcess* p = nullptr;
        QElapsedTimer clock;
        clock.start();
        Harness.Run([&] {
            p = new QProcess;
            p->setProcessChannelMode(QProcess::MergedChannels);
            p->setStandardOutputFile(log);
            p->setStandardInputFile(QProcess::nullDevice());
            QObject::connect(p, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
                endNs = clock.nsecsElapsed();
                exitCode = status == QProcess::NormalExit ? code : -1;
                done = true;
            });
            p->start(args.first(), args.mid(1));
        });
        // Nothing is served before this: the server runs on this thread.
        const double cpu0 = ThreadCpuS();
        const bool ended = WaitUntil([&] { return done.load(); }, 120000);
        const double cpu1 = ThreadCpuS();
        Harness.Run([&] {
            if (!done) {
                p->kill();
                p->waitForFinished();
            }
            delete p;
        });
        if (cpuS)
            *cpuS = cpu1 - cpu0;
        QFile got(out);
        if (!ended || exitCode != 0 || !got.open(QIODevice::ReadOnly) || got.readAll() != Image) {
            QFile said(log);
            std::fprintf(stderr, "transfer failed: %s\n",
                         said.open(QIODevice::ReadOnly) ? said.readAll().constData() : "");
            return -1;
        }
        return endNs / 1e9;
    }

    static int Blocks(int blk) { return ImageSize / blk + 1; }

    // One transfer from our server (`hpa` false) or from tftpd-hpa, added to `series`
    // with the processor time the server spent on it.
    void Measure(bool hpa, int blk, TSeries& series)
    {
        if (series.Failed)
            return;
        const QStringList options = blk == 512 ? QStringList() : QStringList{QStringLiteral("blksize %1").arg(blk)};
        TChildCpu hpaCpu{HpaPid, {}};
        QTimer sampler;
        sampler.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sampler, &QTimer::timeout, [&hpaCpu] { hpaCpu.Sample(); });
        if (hpa)
            sampler.start(1);
        double ourCpu = 0;
        const double s = Transfer(hpa ? HpaPort : TFwUpSvr::DefaultPort69, options, &ourCpu);
        sampler.stop();
        if (s < 0) {
            series.Failed = true;
            return;
        }
        const double cpu = hpa ? hpaCpu.Total() : ourCpu;
        series.Seconds.push_back(s);
        if (cpu > 0)
            series.CpuUsPerBlock.push_back(cpu * 1e6 / Blocks(blk));
    }

    double Median(quint16 port, const QStringList& options)
    {
        std::vector<double> t;
        for (int i = 0; i < Runs; ++i) {
            const double s = Transfer(port, options);
            if (s < 0)
                return -1;
            t.push_back(s);
        }
        return ::Median(t);
    }

    double MedianDelayed(int window, int delayMs)
    {
        std::vector<double> t;
        for (int i = 0; i < Runs; ++i) {
            const double s = DelayedRead(Ns.ToolIp(), window, delayMs, 1468, Image);
            if (s < 0)
                return -1;
            t.push_back(s);
        }
        return ::Median(t);
    }
};

void Row(const char* what, double s)
{
    if (s < 0)
        std::printf("  %-44s failed\n", what);
    else
        std::printf("  %-44s %8.3f s  %8.2f MB/s\n", what, s, ImageSize / s / 1e6);
}

void CpuRow(const char* what, const TSeries& at512, const TSeries& at1468)
{
    std::printf("  %-44s %6.1f us at 512, %6.1f us at 1468\n", what, at512.Cpu(), at1468.Cpu());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Pinned before any thread or child exists: they all inherit it.
    const qsizetype cpuAt = args.indexOf("--cpu");
    int cpu = -1;
    if (cpuAt > 0) {
        bool ok = false;
        cpu = cpuAt + 1 < args.size() ? args[cpuAt + 1].toInt(&ok) : -1;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (ok && cpu >= 0 && cpu < CPU_SETSIZE)
            CPU_SET(cpu, &set);
        if (!ok || cpu < 0 || cpu >= CPU_SETSIZE || sched_setaffinity(0, sizeof set, &set) != 0) {
            std::fprintf(stderr, "bench_fw_net: --cpu takes the number of a processor this process may use\n");
            return 2;
        }
    }
    TBench b;
    const qsizetype at = args.indexOf("--runs");
    if (at > 0 && at + 1 < args.size())
        b.Runs = qBound(1, args[at + 1].toInt(), 50);
    const qsizetype profileAt = args.indexOf("--profile");
    const int profileBlk = profileAt > 0 && profileAt + 1 < args.size() ? args[profileAt + 1].toInt() : 0;
    if (profileAt > 0 && (profileBlk < 8 || profileBlk > 1468)) {
        std::fprintf(stderr, "bench_fw_net: --profile takes a block size from 8 to 1468\n");
        return 2;
    }
    QString why;
    if (!b.Setup(&why)) {
        std::fprintf(stderr, "bench_fw_net: %s\n", qPrintable(why));
        return 1;
    }
    if (profileBlk > 0) {
        TSeries ours;
        for (int i = 0; i < b.Runs; ++i)
            b.Measure(false, profileBlk, ours);
        std::printf("ours, blksize %d, median of %d: %.3f s, %.1f us of processor time per block\n", profileBlk, b.Runs,
                    ours.S(), ours.Cpu());
        return ours.Failed ? 1 : 0;
    }
    std::printf("4 MiB image, atftp in the module namespace, median of %d transfers, the servers taking turns%s\n",
                b.Runs, cpu >= 0 ? qPrintable(QStringLiteral(", all on processor %1").arg(cpu)) : "");
    TSeries ours512, hpa512, ours1468, hpa1468;
    for (int i = 0; i < b.Runs; ++i) {
        // Who goes first alternates, so that neither always follows the other.
        const bool hpaFirst = i % 2 == 1;
        b.Measure(hpaFirst, 512, hpaFirst ? hpa512 : ours512);
        b.Measure(!hpaFirst, 512, hpaFirst ? ours512 : hpa512);
        b.Measure(hpaFirst, 1468, hpaFirst ? hpa1468 : ours1468);
        b.Measure(!hpaFirst, 1468, hpaFirst ? ours1468 : hpa1468);
    }
    const double o512 = ours512.S(), h512 = hpa512.S(), o1468 = ours1468.S(), h1468 = hpa1468.S();
    Row("ours, 512-byte blocks", o512);
    Row("tftpd-hpa, 512-byte blocks", h512);
    Row("ours, blksize 1468", o1468);
    Row("tftpd-hpa, blksize 1468", h1468);
    std::printf("  processor time per block (median):\n");
    CpuRow("ours", ours512, ours1468);
    CpuRow("tftpd-hpa", hpa512, hpa1468);

    // Two milliseconds more each way across the pair: a window pays the round trip once.
    const bool windows = !args.contains("--no-window");
    const bool delayed = windows && TNetNs::RunIn(b.Ns.ToolNs(), {"tc", "qdisc", "add", "dev", b.Ns.ToolIf(), "root",
                                                                  "netem", "delay", "2ms"});
    double win1 = -1, win8 = -1;
    if (!windows) {
        std::printf("  (windows not measured: --no-window)\n");
    } else if (delayed) {
        win1 = b.Median(TFwUpSvr::DefaultPort69, {"blksize 1468", "windowsize 1"});
        win8 = b.Median(TFwUpSvr::DefaultPort69, {"blksize 1468", "windowsize 8"});
        Row("ours + 2 ms netem, blksize 1468, windowsize 1", win1);
        Row("ours + 2 ms netem, blksize 1468, windowsize 8", win8);
        TNetNs::RunIn(b.Ns.ToolNs(), {"tc", "qdisc", "del", "dev", b.Ns.ToolIf(), "root"});
    } else {
        // No netem in this kernel: the reader itself holds each acknowledgement 2 ms.
        std::printf("  (no netem here: the reader delays each acknowledgement by 2 ms instead)\n");
        win1 = b.MedianDelayed(1, 2);
        win8 = b.MedianDelayed(8, 2);
        Row("ours + 2 ms per ack, blksize 1468, window 1", win1);
        Row("ours + 2 ms per ack, blksize 1468, window 8", win8);
    }

    auto ratio = [](double a, double c) { return a > 0 && c > 0 ? a / c : -1.0; };
    std::printf("\ntime ratio ours / tftpd-hpa at 512:   %.2f  (target <= 1.0)\n", ratio(o512, h512));
    std::printf("time ratio ours / tftpd-hpa at 1468:  %.2f  (target <= 1.0)\n", ratio(o1468, h1468));
    std::printf("processor ratio ours / tftpd-hpa:     %.2f at 512, %.2f at 1468\n", ratio(ours512.Cpu(), hpa512.Cpu()),
                ratio(ours1468.Cpu(), hpa1468.Cpu()));
    std::printf("gain of blksize 1468 over 512 (ours): %.2fx (target >= 2.5)\n", ratio(o512, o1468));
    std::printf("gain of windowsize 8 over 1, 2 ms:    %.2fx (target >= 3)\n", ratio(win1, win8));
    return 0;
}
