// The sender's state machine without a port: writes fail, but every block still
// moves through its states, so the answers can be fed in by hand.
#include "firmware/FwSerialUpload.h"
#include "link/ProcessValues.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray Ack("\x06", 1), Nak("\x15", 1), Can("\x18", 1);

class FwSerialUploadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        G().Reset();
        G().GSerialMode = smXModem;
    }
    void TearDown() override { G().Reset(); }

    // An upload of `blocks` data blocks whose first block is on its way.
    void Begin(int blocks)
    {
        up.SetImage(QByteArray(blocks * 128, 'a'));
        up.TmrXModemTxTimer();
    }
    TFwSerialUpload up;
};

} // namespace

TEST_F(FwSerialUploadFixture, ControlChunksAreTakenByteByByte)
{
    struct Case {
        const char* name;
        QByteArray chunk;
        int blocksDone;
    };
    const Case cases[] = {
        {"ack", Ack, 1},
        {"ack and C", Ack + "C", 1},
        {"two acks", Ack + Ack, 2},
        {"C with a line end", QByteArray("C\r\n"), 0},
        {"ack with text", Ack + "x", 0},
        {"nak then ack", Nak + Ack, 0}, // the refused block waits for its next sending
    };
    for (const Case& c : cases) {
        Begin(5);
        up.RcvXModem(c.chunk);
        EXPECT_EQ(up.BlocksDone(), c.blocksDone) << c.name;
    }
}

TEST_F(FwSerialUploadFixture, AnAnswerWhileNothingWaitsChangesNothing)
{
    up.SetImage(QByteArray(256, 'a'));
    up.RcvXModem(Ack);
    up.RcvXModem(Nak);
    EXPECT_EQ(up.BlocksDone(), 0);
    up.TmrXModemTxTimer();
    up.RcvXModem(Ack);
    EXPECT_EQ(up.BlocksDone(), 1);
    EXPECT_EQ(up.Progress(), 50);
}

TEST_F(FwSerialUploadFixture, SuccessOnlyWithTheAckOfTheEnd)
{
    QSignalSpy done(&up, &TFwSerialUpload::Done);
    Begin(2);
    up.RcvXModem(Ack);
    up.RcvXModem(Ack);
    EXPECT_EQ(up.Progress(), 100);
    EXPECT_NE(up.Status(), sSucceed);
    EXPECT_EQ(done.count(), 0);
    up.RcvXModem(Ack); // the EOT's
    EXPECT_EQ(up.Status(), sSucceed);
    ASSERT_EQ(done.count(), 1);
    EXPECT_TRUE(done.first().first().toBool());
}

TEST_F(FwSerialUploadFixture, GivesUpOnRefusalsAndOnCancel)
{
    struct Case {
        const char* name;
        QList<QByteArray> answers; // each chunk, with a send tick after it
        bool fails;
    };
    QList<QByteArray> nineNaks, tenNaks;
    for (int i = 0; i < 9; ++i)
        nineNaks.append(Nak);
    tenNaks = nineNaks;
    tenNaks.append(Nak);
    nineNaks.append(Ack);
    const Case cases[] = {
        {"ten refusals", tenNaks, true},
        {"nine refusals, then taken", nineNaks, false},
        {"CAN CAN in one chunk", {Can + Can}, true},
        {"CAN CAN in two chunks", {Can, Can}, true},
        {"a lone CAN", {Can, Ack}, false},
    };
    for (const Case& c : cases) {
        TFwSerialUpload fresh;
        QSignalSpy log(&fresh, &TFwSerialUpload::LogLine);
        fresh.SetImage(QByteArray(1000, 'b'));
        fresh.TmrXModemTxTimer();
        for (const QByteArray& a : c.answers) {
            fresh.RcvXModem(a);
            fresh.TmrXModemTxTimer();
        }
        EXPECT_EQ(fresh.Status() == sFail, c.fails) << c.name;
        EXPECT_EQ(log.count(), c.fails ? 1 : 0) << c.name;
    }
}

TEST_F(FwSerialUploadFixture, ImageTooLargeOrMissingIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'z'));
    f.close();

    QSignalSpy log(&up, &TFwSerialUpload::LogLine);
    up.SetMaxImageBytes(1999);
    EXPECT_FALSE(up.LoadImage(path));
    EXPECT_FALSE(up.HasImage());
    ASSERT_EQ(log.count(), 1);
    EXPECT_TRUE(log.first().first().toString().contains("2000")) << qPrintable(log.first().first().toString());

    up.SetMaxImageBytes(2000);
    EXPECT_TRUE(up.LoadImage(path));
    EXPECT_EQ(up.BlockCount(), 16);
    EXPECT_FALSE(up.LoadImage(dir.filePath("missing.bin")));
    EXPECT_FALSE(up.HasImage());
    EXPECT_EQ(up.BlockCount(), 0);
}

TEST_F(FwSerialUploadFixture, EmptyImageSendsOnlyTheEnd)
{
    up.SetImage(QByteArray());
    up.TmrXModemTxTimer();
    EXPECT_EQ(up.Progress(), 0);
    up.RcvXModem(Ack);
    EXPECT_EQ(up.Status(), sSucceed);
    EXPECT_EQ(up.Progress(), 0);
}

TEST_F(FwSerialUploadFixture, WakeUpOnlyWhileWaitingForTheMenu)
{
    QSignalSpy wakes(&up, &TFwSerialUpload::WakeSent);
    const struct {
        TSerialMode mode;
        bool wakes;
    } cases[] = {{smFwWaitMenu, true}, {smFwMenuEntered, false}, {smXModem, false}};
    for (const auto& c : cases) {
        wakes.clear();
        G().GSerialMode = c.mode;
        up.Timer1Timer();
        EXPECT_EQ(wakes.count() == 1, c.wakes) << int(c.mode);
    }
}

TEST_F(FwSerialUploadFixture, BootMenuDialogue)
{
    G().GSerialMode = smFwWaitMenu;
    up.BootMenu("junk");
    EXPECT_EQ(G().GSerialMode, smFwWaitMenu);
    up.BootMenu("\r\nmenu\r\n'F': update firmware\r\n>");
    EXPECT_EQ(G().GSerialMode, smFwMenuEntered);
    up.BootMenu("Sure to update, 'Y' or 'N'\r\n>");
    EXPECT_EQ(G().GSerialMode, smFwMenuEntered);
    up.BootMenu("C\r\n");
    EXPECT_EQ(G().GSerialMode, smFwMenuEntered);
    up.BootMenu("C");
    EXPECT_EQ(G().GSerialMode, smXModem);
}
