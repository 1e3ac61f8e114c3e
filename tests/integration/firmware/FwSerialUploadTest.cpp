// The upload against vekio-sim's boot loader over its pseudo-terminal.
#include "UploadHarness.h"
#include "util/CoreTexts.h"

#include <QRegularExpression>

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
    // 300 blocks: the block numbers wrap past 255. A lost or garbled answer costs the
    // sender a silence (this loader never asks again by itself), so that case is short.
    const Case cases[] = {
        {"115200 baud line time", {"--baud", "115200"}, 300 * 128 - 77, false},
        {"dropped and garbled bytes", {"--drop", "0.01", "--corrupt", "0.01", "--seed", "4"}, 90 * 128 + 5, true},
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

// A loader that writes its flash before it answers (bytes wait in its receive
// buffer meanwhile), or whose blocks take more than a second on the line, and that
// refuses a block once: every answer must be credited to the block it answers, or
// the sender runs a block ahead and the refusal, or the end, lands on the wrong block.
TEST_F(FwSerialUploadSim, SlowFlashAndRefusedBlocks)
{
    struct Case {
        const char* name;
        QStringList simArgs;
        int blocks;
        int resends; // the refused block, and copies after a silence
    };
    const Case cases[] = {
        {"erase on block 1, block 3 refused once", {"--slow-block", "1:1500", "--refuse-block", "3"}, 10, 1},
        {"erase on block 1, the last block refused once", {"--slow-block", "1:1500", "--refuse-block", "6"}, 6, 1},
        {"every block written for 1.2 s, block 4 refused", {"--flash-ms", "1200", "--refuse-block", "4"}, 6, 1},
        {"1200 baud: 1.1 s per block on the line, block 2 refused", {"--baud", "1200", "--refuse-block", "2"}, 5, 1},
        // Longer than the sender waits: the block goes again and both copies are ACKed.
        {"an erase of 12 s on block 2, block 3 refused", {"--slow-block", "2:12000", "--refuse-block", "3"}, 5, 2},
    };
    for (const Case& c : cases) {
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start(QStringList{"--model", "SIGMA-CM", "--bootloader"} + c.simArgs))
            << qPrintable(sim.Error());
        const QByteArray image = TestImage(c.blocks * 128 - 50, 21);
        const TUploadResult r = RunUpload(sim.Link(), image, 120000);
        ASSERT_TRUE(r.finished) << c.name << ": " << qPrintable(r.log.join('\n'));
        EXPECT_EQ(r.status, sSucceed) << c.name << ": " << qPrintable(r.log.join('\n'));
        EXPECT_EQ(r.resends, c.resends) << c.name;
        EXPECT_TRUE(WaitUntil([&] { return sim.Lines().join('\n').contains("restarting into Modbus"); }, 10000))
            << c.name;
        ASSERT_EQ(sim.Terminate(), 0) << c.name;
        EXPECT_EQ(KeptImage(sim.StatePath(), 16, 1), Padded(image)) << c.name;
    }
}

// The loader hangs mid-transfer, or after the last block with the end of the transfer
// on its way: the upload fails after the bound, and says which of the two went
// unanswered (the end is no block "0").
TEST_F(FwSerialUploadSim, SilentLoaderEndsInFailWithinTheBound)
{
    // The whole reason, any block number in it.
    const auto exactly = [](const QString& text) {
        QString pattern = QRegularExpression::escape(text);
        pattern.replace(QStringLiteral("BLOCK"), QStringLiteral("\\d+"));
        return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
    };
    const QString bound = QString::number(TFwSerialUpload::GiveUpSilentMs / 1000);
    struct Case {
        const char* name;
        int stopAfterBlocks; // of 400
        QRegularExpression reason;
    };
    const Case cases[] = {
        {"mid-transfer", 20, exactly(CoreTextDefault(TCoreText::FwFailSilent).arg(QStringLiteral("BLOCK"), bound))},
        {"at the end", 400, exactly(CoreTextDefault(TCoreText::FwFailEndSilent).arg(bound))},
    };
    for (const Case& c : cases) {
        TSimLauncher sim;
        ASSERT_TRUE(sim.Start({"--model", "LAMDA-NW", "--bootloader"})) << qPrintable(sim.Error());
        const qint64 pid = sim.Pid();
        bool stopped = false;
        QElapsedTimer silentFor;
        const TUploadResult r = RunUpload(sim.Link(), TestImage(400 * 128, 3), 60000, [&](TFwSerialUpload& up) {
            if (!stopped && up.BlocksDone() >= c.stopAfterBlocks) {
                stopped = ::kill(pid_t(pid), SIGSTOP) == 0; // the loader hangs
                silentFor.start();
            }
        });
        const qint64 waited = silentFor.isValid() ? silentFor.elapsed() : -1;
        if (stopped)
            ::kill(pid_t(pid), SIGCONT);
        ASSERT_TRUE(stopped) << c.name;
        ASSERT_TRUE(r.finished) << c.name << ": " << qPrintable(r.log.join('\n'));
        EXPECT_EQ(r.status, sFail) << c.name;
        ASSERT_EQ(r.log.size(), 1) << c.name;
        EXPECT_TRUE(c.reason.match(r.log.first()).hasMatch()) << c.name << ": " << qPrintable(r.log.first());
        EXPECT_GE(waited, TFwSerialUpload::GiveUpSilentMs - 100) << c.name;
        // Sent again after each silence as long as an XModem receiver waits, no sooner.
        EXPECT_EQ(r.resends, TFwSerialUpload::GiveUpSilentMs / TFwSerialUpload::ResendSilentMs - 1) << c.name;
    }
}
