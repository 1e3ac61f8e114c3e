// Software we did not write at each end of the serial firmware upgrade: our upload
// into lrzsz's rx, and lrzsz's sx into the simulator's boot loader.
#include "BootMenuStandIn.h"
#include "CliRunner.h"
#include "UploadHarness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

bool HaveLrzsz()
{
    return !QStandardPaths::findExecutable("sx").isEmpty() && !QStandardPaths::findExecutable("rx").isEmpty();
}

class LrzszFirmware : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveLrzsz())
            GTEST_SKIP() << "lrzsz (sx, rx) is not installed";
        G().Reset();
    }
    void TearDown() override { G().Reset(); }
};

} // namespace

TEST_F(LrzszFirmware, OurUploadIsReceivedByRx)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("received.bin");
    TBootMenuStandIn loader(out);
    const QByteArray image = TestImage(40 * 128 + 40, 5);
    const TUploadResult r = RunUpload(loader.PortPath(), image, 60000);
    ASSERT_TRUE(r.finished) << qPrintable(r.log.join('\n') + loader.RxOutput());
    EXPECT_EQ(r.status, sSucceed) << qPrintable(r.log.join('\n') + loader.RxOutput());
    ASSERT_TRUE(WaitUntil([&] { return loader.RxDone(); }, 20000)) << qPrintable(loader.RxOutput());
    EXPECT_EQ(loader.RxExitCode(), 0) << qPrintable(loader.RxOutput());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // XModem cannot tell the fill from the image; rx may keep or strip it.
    const QByteArray got = f.readAll();
    EXPECT_TRUE(got == Padded(image) || got == image) << got.size();
}

TEST_F(LrzszFirmware, SimulatorLoaderReceivesFromSx)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "SIGMA-NW", "--bootloader", "--baud", "115200"})) << qPrintable(sim.Error());
    QTemporaryDir dir;
    const QString in = dir.filePath("image.bin");
    const QByteArray image = TestImage(260 * 128 + 9, 9);
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    ASSERT_TRUE(EnterXModem(sim.Link()));

    QProcess sx;
    sx.setStandardInputFile(sim.Link());
    sx.setStandardOutputFile(sim.Link(), QIODevice::Append);
    sx.start(QStringLiteral("sx"), {QStringLiteral("-X"), in});
    ASSERT_TRUE(sx.waitForFinished(120000)) << qPrintable(sx.readAllStandardError());
    EXPECT_EQ(sx.exitCode(), 0) << qPrintable(sx.readAllStandardError());
    EXPECT_TRUE(WaitUntil([&] { return sim.Lines().join('\n').contains("restarting into Modbus"); }, 10000));
    ASSERT_EQ(sim.Terminate(), 0);
    EXPECT_EQ(KeptImage(sim.StatePath(), 15, 1), Padded(image));
}

// rx refuses a block every 20,000 bytes (--errors) and takes its time over each
// refusal (it waits for the line to fall silent first): every block and the end must
// still be credited to the block they answer, and the CLI must say so with exit 0.
TEST_F(LrzszFirmware, CliUploadIntoRxThatRefusesBlocks)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("received.bin");
    const QString in = dir.filePath("image.bin");
    const QByteArray image = TestImage(70000, 12);
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    TBootMenuStandIn loader(
        out, {QStringLiteral("-X"), QStringLiteral("--errors"), QStringLiteral("20000"), QStringLiteral("-vv")});
    QElapsedTimer clock;
    clock.start();
    const CliRun r = Cli({"--serial", loader.PortPath(), "fw-serial", in, "--timeout", "20"}, 180000);
    const qint64 ms = clock.elapsed();
    std::printf("[ figures ] 70000 bytes into rx --errors 20000: exit %d after %lld ms\n", r.status, ms);
    EXPECT_EQ(r.status, 0) << qPrintable(r.err + loader.RxOutput());
    ASSERT_TRUE(WaitUntil([&] { return loader.RxDone(); }, 20000)) << qPrintable(loader.RxOutput());
    EXPECT_TRUE(r.err.contains("Update success: 70000 bytes")) << qPrintable(r.err);
    EXPECT_EQ(loader.RxExitCode(), 0) << qPrintable(loader.RxOutput());
    // rx did refuse blocks on the way (its -vv log names each CRC error).
    EXPECT_GE(loader.RxOutput().count(QStringLiteral(": CRC")), 3) << qPrintable(loader.RxOutput());
    QFile got(out);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QByteArray kept = got.readAll();
    EXPECT_TRUE(kept == Padded(image) || kept == image) << kept.size();
}
