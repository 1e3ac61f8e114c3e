// The sender's state machine without a port: writes fail, but every block still
// moves through its states, so the answers can be fed in by hand.
#include "firmware/FwSerialUpload.h"
#include "link/ProcessValues.h"
#include "log/LogPane.h"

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
        {"two acks for the one block sent", Ack + Ack, 1},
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

// Nothing to send, or nothing readable: refused before the port is touched, so the
// loader is neither woken nor told to erase, and nothing is reported as sent.
TEST_F(FwSerialUploadFixture, ImagesThatCannotBeSentAreRefusedBeforeTheLoaderIsWoken)
{
    QTemporaryDir dir;
    auto file = [&](const char* name, int size) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(size, 'z'));
        return path;
    };
    struct Case {
        const char* name;
        QString path;
        const char* says; // besides the path
    };
    const Case cases[] = {
        {"empty file", file("empty.bin", 0), "0"},
        {"larger than the limit", file("big.bin", 2000), "2000"},
        {"missing", dir.filePath("missing.bin"), ""},
        {"a directory", dir.path(), ""},
    };
    for (const Case& c : cases) {
        TFwSerialUpload fresh;
        fresh.SetMaxImageBytes(1999);
        QSignalSpy log(&fresh, &TFwSerialUpload::LogLine);
        QSignalSpy done(&fresh, &TFwSerialUpload::Done);
        G().GSerialMode = smNormal;
        EXPECT_FALSE(fresh.LoadImage(c.path)) << c.name;
        EXPECT_FALSE(fresh.HasImage()) << c.name;
        ASSERT_EQ(log.count(), 1) << c.name;
        const QString line = log.first().first().toString();
        EXPECT_TRUE(line.contains(c.path) && line.contains(c.says)) << c.name << ": " << qPrintable(line);
        // The port named is never tried (it would say sCommErr), the mode stays.
        EXPECT_FALSE(fresh.Start(dir.filePath("no-such-port"))) << c.name;
        EXPECT_EQ(fresh.Status(), sNoStart) << c.name;
        EXPECT_EQ(G().GSerialMode, smNormal) << c.name;
        EXPECT_FALSE(fresh.MyComm().OpenStatus()) << c.name;
        // Answers change nothing: no end entry is waiting for its ACK.
        fresh.TmrXModemTxTimer();
        fresh.RcvXModem(Ack);
        EXPECT_EQ(done.count(), 0) << c.name;
        EXPECT_NE(fresh.Status(), sSucceed) << c.name;
    }

    // A good file after a refused one is ready again; an empty array is refused too.
    QSignalSpy log(&up, &TFwSerialUpload::LogLine);
    EXPECT_TRUE(up.LoadImage(file("good.bin", 2000)));
    EXPECT_EQ(up.BlockCount(), 16);
    EXPECT_EQ(up.ImageName(), dir.filePath("good.bin"));
    EXPECT_FALSE(up.SetImage(QByteArray(), QStringLiteral("blank")));
    EXPECT_FALSE(up.HasImage());
    EXPECT_EQ(up.BlockCount(), 0);
    ASSERT_EQ(log.count(), 1);
    EXPECT_TRUE(log.first().first().toString().contains("blank"));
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

namespace {

// Collects what the serial channel logs: on a closed port every write attempt is a
// "Send failure !" line, so the lines count the answers the dialogue gave.
class TLinesPane : public ILogPane {
public:
    void AppendLine(const QString& text, TLogColour, int, bool) override { Lines.append(text); }
    qint64 LineCount() const override { return Lines.size(); }
    void Clear() override { Lines.clear(); }
    bool SaveToFile(const QString&) const override { return false; }
    int Writes() const { return int(Lines.filter(QStringLiteral("Send failure !")).size()); }
    QStringList Lines;
};

} // namespace

TEST_F(FwSerialUploadFixture, BootMenuDialogue)
{
    TLinesPane pane;
    up.MyComm().CreatLogCtrl(&pane);
    up.SetImage(QByteArray(300, 'm'), QStringLiteral("fw.bin"));
    G().GSerialMode = smFwWaitMenu;
    up.BootMenu("junk");
    EXPECT_EQ(G().GSerialMode, smFwWaitMenu);
    EXPECT_EQ(pane.Writes(), 0);
    up.BootMenu("\r\nmenu\r\n'F': update firmware\r\n>");
    EXPECT_EQ(G().GSerialMode, smFwMenuEntered);
    EXPECT_EQ(pane.Writes(), 1);
    up.BootMenu("Sure to update, 'Y' or 'N'\r\n>");
    EXPECT_EQ(G().GSerialMode, smFwMenuEntered);
    EXPECT_EQ(pane.Writes(), 2);
    up.BootMenu("C\r\n");
    EXPECT_EQ(G().GSerialMode, smFwMenuEntered);
    up.BootMenu("C");
    EXPECT_EQ(G().GSerialMode, smXModem);
    EXPECT_EQ(pane.Writes(), 2);
}

// "F" and "Y" make the loader erase its flash: not once the image is gone (a path
// cleared, or an unreadable file chosen, while the loader was being woken).
TEST_F(FwSerialUploadFixture, BootMenuIsNotAnsweredWithoutAnImage)
{
    TLinesPane pane;
    up.MyComm().CreatLogCtrl(&pane);
    up.SetImage(QByteArray(300, 'm'), QStringLiteral("fw.bin"));
    up.ClearImage();
    const struct {
        TSerialMode mode;
        QByteArray text;
    } cases[] = {
        {smFwWaitMenu, "\r\nmenu\r\n'F': update firmware\r\n>"},
        {smFwMenuEntered, "Sure to update, 'Y' or 'N'\r\n>"},
        {smFwMenuEntered, "C"},
    };
    for (const auto& c : cases) {
        G().GSerialMode = c.mode;
        up.BootMenu(c.text);
        EXPECT_EQ(G().GSerialMode, c.mode) << c.text.constData();
    }
    EXPECT_EQ(pane.Writes(), 0) << qPrintable(pane.Lines.join('\n'));
}
