// The upload against vekio-sim's boot loader over its pseudo-terminal.
#include "UploadHarness.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

class FwSerialUploadSim : public ::testing::Test {
protected:
    void SetUp() override { G().Reset(); }
    void TearDown() override { G().Reset(); }
};

} // namespace

TEST_F(FwSerialUploadSim, ImagesArriveIntactWithLineTimeAndWithFaults)
{
    struct Case {
        const char* name;
        QStringList simArgs;
        int size;
        bool expectResends;
    };
    // 300 blocks: the block numbers wrap past 255.
    const Case cases[] = {
        {"115200 baud line time", {"--baud", "115200"}, 300 * 128 - 77, false},
        {"dropped and garbled bytes", {"--drop", "0.02", "--corrupt", "0.02", "--seed", "11"}, 300 * 128 + 5, true},
    };
    for (const Case& c : cases) {
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start(QStringList{"--model", "KAPPA-NW", "--bootloader"} + c.simArgs))
            << qPrintable(sim.Error());
        const QByteArray image = TestImage(c.size, 7);
        const TUploadResult r = RunUpload(sim.Link(), image, 120000);
        ASSERT_TRUE(r.finished) << c.name << ": " << qPrintable(r.log.join('\n'));
        EXPECT_EQ(r.status, sSucceed) << c.name << ": " << qPrintable(r.log.join('\n'));
        if (c.expectResends) {
            EXPECT_GT(r.resends, 0) << c.name;
        }
        // The loader restarts into Modbus and says what it kept.
        EXPECT_TRUE(WaitUntil([&] { return sim.Lines().join('\n').contains("restarting into Modbus"); }, 10000))
            << c.name;
        ASSERT_EQ(sim.Terminate(), 0) << c.name;
        EXPECT_EQ(KeptImage(sim.StatePath(), 11, 1), Padded(image)) << c.name;
    }
}

TEST_F(FwSerialUploadSim, SilentLoaderEndsInFailWithinTheBound)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--bootloader"})) << qPrintable(sim.Error());
    const qint64 pid = sim.Pid();
    bool stopped = false;
    QElapsedTimer silentFor;
    const TUploadResult r = RunUpload(sim.Link(), TestImage(400 * 128, 3), 30000, [&](TFwSerialUpload& up) {
        if (!stopped && up.BlocksDone() >= 20) {
            stopped = ::kill(pid_t(pid), SIGSTOP) == 0; // the loader hangs mid-transfer
            silentFor.start();
        }
    });
    const qint64 waited = silentFor.isValid() ? silentFor.elapsed() : -1;
    if (stopped)
        ::kill(pid_t(pid), SIGCONT);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(r.finished) << qPrintable(r.log.join('\n'));
    EXPECT_EQ(r.status, sFail);
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_TRUE(r.log.first().contains("10")) << qPrintable(r.log.first());
    EXPECT_GE(waited, TFwSerialUpload::GiveUpSilentMs - 100);
    EXPECT_LE(waited, TFwSerialUpload::GiveUpSilentMs + 2000);
    EXPECT_GE(r.resends, 8); // sent again after each second of silence
}
