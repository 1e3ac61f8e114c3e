// Software we did not write at each end of the serial firmware upgrade: our upload
// into lrzsz's rx, and lrzsz's sx into the simulator's boot loader.
#include "BootMenuStandIn.h"
#include "UploadHarness.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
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
