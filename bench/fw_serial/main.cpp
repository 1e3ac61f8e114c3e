// Serial firmware upload into vekio-sim's boot loader at emulated 115200 baud: our
// upload, then lrzsz's `sx -X` with the same image into the same loader (sent back
// there by SIGUSR1). The loader times each transfer from the first block's first
// byte to the EOT, the same yardstick for both senders. Line efficiency = image
// bytes / (time x 11,520 bytes/s); XModem's own ceiling is 128/134 (95.5 %).
//
//   bench_fw_serial [--kib N]      (default 256)
#include "UploadHarness.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

namespace {

constexpr int Baud = 115200;
constexpr double LineBytesPerSecond = Baud / 10.0;

// The loader's figure for the transfer that just ended (-1 when it did not say).
qint64 LoaderTransferMs(TSimLauncher& sim, int nth)
{
    static const QRegularExpression re(
        QStringLiteral("image received: \\d+ bytes, CRC-32 [0-9a-f]+, transfer (\\d+) ms"));
    qint64 ms = -1;
    WaitUntil(
        [&] {
            int seen = 0;
            auto it = re.globalMatch(sim.Lines().join('\n'));
            while (it.hasNext()) {
                const auto m = it.next();
                if (++seen == nth)
                    ms = m.captured(1).toLongLong();
            }
            return ms >= 0;
        },
        10000);
    return ms;
}

void Row(const char* who, qint64 bytes, qint64 loaderMs, qint64 wallMs)
{
    const double eff = loaderMs > 0 ? bytes / (loaderMs / 1000.0 * LineBytesPerSecond) : 0;
    std::printf("%-22s %9lld ms (loader)  %9lld ms (sender)  %6.1f %% line efficiency\n", who,
                static_cast<long long>(loaderMs), static_cast<long long>(wallMs), eff * 100);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VEKIO_BUILD_DIR"))
        qputenv("VEKIO_BUILD_DIR", VEKIO_BINARY_DIR);
    int kib = 256;
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--kib")));
    if (at > 0 && at + 1 < args.size())
        kib = qBound(1, args[at + 1].toInt(), 16384);

    TSimLauncher sim;
    if (!sim.Start({"--model", "KAPPA-NW", "--bootloader", "--baud", QString::number(Baud)})) {
        std::fprintf(stderr, "vekio-sim: %s\n", qPrintable(sim.Error()));
        return 1;
    }
    const QByteArray image = TestImage(kib * 1024, 42);
    std::printf("image %d KiB (%d blocks), vekio-sim boot loader at %d baud (%.0f bytes/s on the line)\n", kib,
                int(XModemBlockCount(image.size())), Baud, LineBytesPerSecond);

    const TUploadResult ours = RunUpload(sim.Link(), image, 600000);
    if (!ours.finished || ours.status != sSucceed) {
        std::fprintf(stderr, "our upload failed: %s\n", qPrintable(ours.log.join("; ")));
        return 1;
    }
    const qint64 oursMs = LoaderTransferMs(sim, 1);
    Row("VekIO (TFwSerialUpload)", image.size(), oursMs, ours.transferMs);

    // Back into the loader, as a power cycle with Reload held would.
    WaitUntil([&] { return sim.Lines().join('\n').contains("restarting into Modbus"); }, 10000);
    ::kill(pid_t(sim.Pid()), SIGUSR1);
    if (!WaitUntil([&] { return sim.Lines().join('\n').count("boot loader: waiting on the serial line") >= 2; },
                   10000) ||
        !EnterXModem(sim.Link())) {
        std::fprintf(stderr, "the loader did not come back for sx\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath("image.bin");
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size())
        return 1;
    f.close();
    QProcess sx;
    sx.setStandardInputFile(sim.Link());
    sx.setStandardOutputFile(sim.Link(), QIODevice::Append);
    QElapsedTimer clock;
    clock.start();
    sx.start(QStringLiteral("sx"), {QStringLiteral("-X"), QStringLiteral("-q"), in});
    if (!sx.waitForFinished(600000) || sx.exitCode() != 0) {
        std::fprintf(stderr, "sx failed: %s\n", qPrintable(QString::fromLocal8Bit(sx.readAllStandardError())));
        return 1;
    }
    const qint64 sxWall = clock.elapsed();
    const qint64 sxMs = LoaderTransferMs(sim, 2);
    Row("lrzsz sx -X", image.size(), sxMs, sxWall);
    if (oursMs > 0 && sxMs > 0)
        std::printf("our time / sx's time: %.3f (target <= 1.0)\n", double(oursMs) / double(sxMs));
    std::printf("protocol ceiling: %.1f %% (128 of 134 bytes per block carry the image)\n", 12800.0 / 134);
    sim.Terminate();
    return 0;
}
