// The serial channel over a real pseudo-terminal: the channel opens the slave side,
// the test plays the module on the master side.
#include "PtyPair.h"
#include "link/CommCtrl.h"
#include "link/ProcessValues.h"
#include "log/MemoryLogPane.h"
#include "util/HexText.h"

#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out));
    return out;
}

const QByteArray kRead = Hex("01 03 02 00 2A 39 9B");
const QByteArray kEcho = AppendCrc(Hex("01 06 00 B3 00 01"));

struct Delivery {
    TrModbusRtuRcv rcv;
    bool lineBusy;   // the burst had not ended yet
    qint64 logLines; // log lines written before the delivery
};

class SerialChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        G().Reset();
        ASSERT_TRUE(pty.IsOpen());
        comm.CreatLogCtrl(&pane);
        comm.SetOnRcvModbus([this](QObject*, const TrModbusRtuRcv& r) {
            delivered.append({r, comm.Receiving(), pane.LineCount()});
        });
        comm.SetOnRcvXModem([this](QObject*, const QByteArray& b) { xmodem.append(b); });
    }
    void TearDown() override { G().Reset(); }

    // Texts of the message lines (every entry is a header line and a message line).
    QStringList Messages() const
    {
        QStringList out;
        const QStringList all = pane.Texts();
        for (qsizetype i = 1; i < all.size(); i += 2)
            out.append(all[i]);
        return out;
    }
    // Puts bytes on the line and waits until the port has read them all.
    bool WriteAndWaitRead(const QByteArray& bytes)
    {
        written += bytes.size();
        if (!pty.Write(bytes))
            return false;
        const QDeadlineTimer deadline(5000);
        while (comm.ReceivedBytes() < written && !deadline.hasExpired())
            QCoreApplication::processEvents();
        return comm.ReceivedBytes() == written;
    }
    // Waits until the line has been silent long enough for the burst to end.
    bool WaitBurstEnd()
    {
        return QTest::qWaitFor([this] { return comm.ReceivedBytes() == written && !comm.Receiving(); }, 5000);
    }
    bool OpenAt(quint32 baud)
    {
        written = 0;
        return comm.Open(pty.SlavePath(), baud, TParity::None, TByteSize::_8, TStopBits::_1);
    }

    TPtyPair pty;
    TMemoryLogPane pane;
    TCommCtrl comm;
    QList<Delivery> delivered;
    QList<QByteArray> xmodem;
    qint64 written = 0; // bytes put on the line since the port was last opened
};

} // namespace

TEST_F(SerialChannel, OpenLogsTheSettingsAndTheTimeOutInUse)
{
    const struct {
        quint32 baud;
        int timeout;
    } cases[] = {{9600, 62}, {115200, 31}, {230400, 20}};
    for (const auto& c : cases) {
        pane.Clear();
        ASSERT_TRUE(OpenAt(c.baud)) << c.baud;
        EXPECT_TRUE(comm.OpenStatus());
        EXPECT_EQ(comm.ReadIntervalTimeout(), c.timeout);
        EXPECT_EQ(comm.LogCtrl()->Whois, pty.SlavePath());
        const QStringList texts = pane.Texts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[0].contains("[" + pty.SlavePath() + "]")) << texts[0].toStdString();
        EXPECT_EQ(texts[1],
                  QStringLiteral("%1 (%2,None,_8,_1,%3) Opend ").arg(pty.SlavePath()).arg(c.baud).arg(c.timeout));
        EXPECT_EQ(pane.Lines()[1].colour, TLogColour::Green);
    }
    EXPECT_TRUE(comm.Close());
    EXPECT_FALSE(comm.OpenStatus());
    EXPECT_EQ(Messages().last(), "Serial port " + pty.SlavePath() + " closed");
    EXPECT_TRUE(comm.LogCtrl()->Whois.isEmpty());
}

TEST_F(SerialChannel, OpenFailureIsAWarning)
{
    EXPECT_FALSE(comm.Open("/dev/vekio-no-such-port"));
    EXPECT_FALSE(comm.OpenStatus());
    ASSERT_EQ(Messages(), QStringList{"/dev/vekio-no-such-port Open Failure "});
    EXPECT_EQ(pane.Lines().last().colour, TLogColour::Red);
    EXPECT_TRUE(comm.LogCtrl()->Whois.isEmpty());
    EXPECT_FALSE(comm.SendStr("x"));
}

TEST_F(SerialChannel, SendsFramesAndLogsThemByRendering)
{
    ASSERT_TRUE(OpenAt(115200));
    pane.Clear();

    ASSERT_TRUE(comm.SendUartParam(BuildReadRequest(1, 3, 0, 1)));
    EXPECT_EQ(pty.Read(8), Hex("01 03 00 00 00 01 84 0A"));

    comm.LogCtrl()->DataHexAscType = haUnknow;
    ASSERT_TRUE(comm.SendStr("AT\r"));
    EXPECT_EQ(pty.Read(3), QByteArray("AT\r"));
    comm.LogCtrl()->DataHexAscType = haAsc;
    ASSERT_TRUE(comm.SendBuf("F"));
    EXPECT_EQ(pty.Read(1), QByteArray("F"));
    EXPECT_EQ(Messages(), (QStringList{"01 03 00 00 00 01 84 0A ", "41 54 0D ", "AT\r", "F"}));
    const QStringList texts = pane.Texts();
    EXPECT_TRUE(texts[0].startsWith(">[Tx ->][" + pty.SlavePath() + "]")) << texts[0].toStdString();
    EXPECT_TRUE(texts[4].contains("Tx ->"));
    EXPECT_EQ(pane.Lines()[1].colour, TLogColour::Blue);
}

TEST_F(SerialChannel, RawConsoleFramesAndHexText)
{
    ASSERT_TRUE(OpenAt(115200));
    const struct {
        const char* text;
        bool addCrc;
        QByteArray wire;
    } cases[] = {
        {"01 03 00 00 00 01", true, Hex("01 03 00 00 00 01 84 0A")},
        {"01 03 00 00 00 01", false, Hex("01 03 00 00 00 01")},
        {"0103\r\n00 0", false, Hex("01 03 00 00")}, // a lone last digit is a zero byte
        {"0A0", true, AppendCrc(Hex("0A 00"))},
    };
    for (const auto& c : cases) {
        G().GAddCrc = c.addCrc;
        ASSERT_TRUE(comm.SendReadUartParam(c.text)) << c.text;
        EXPECT_EQ(pty.Read(int(c.wire.size())), c.wire) << c.text;
    }
    EXPECT_FALSE(comm.SendReadUartParam("01 0G"));

    // Hex text beyond the 32768-byte buffer is refused whole, with a warning.
    pane.Clear();
    EXPECT_FALSE(comm.SendHexStr(QString("AB").repeated(32769)));
    EXPECT_TRUE(Messages().value(0).startsWith("Send failure !"));
    ASSERT_TRUE(comm.SendHexStr(QString("CD").repeated(32768)));
    const QByteArray got = pty.Read(32768);
    EXPECT_EQ(got, QByteArray(32768, char(0xCD))); // nothing of the refused text went out
}

TEST_F(SerialChannel, BurstsEndAtTheSilence)
{
    const QByteArray first = Hex("11 22 33 44 55 66");
    const QByteArray second = Hex("77 88 99 AA BB");
    for (quint32 baud : {9600u, 115200u}) {
        ASSERT_TRUE(OpenAt(baud));
        pane.Clear();

        // A pause longer than the time-out: the first burst is over before the
        // second chunk is written, so the two come as two bursts.
        ASSERT_TRUE(WriteAndWaitRead(first));
        ASSERT_TRUE(WaitBurstEnd());
        ASSERT_TRUE(WriteAndWaitRead(second));
        ASSERT_TRUE(WaitBurstEnd());
        EXPECT_EQ(Messages(), (QStringList{BytesToHex(first), BytesToHex(second)})) << baud;

        // A pause far below it: the second chunk follows the moment the port has read
        // the first, and both end up in one burst.
        pane.Clear();
        ASSERT_TRUE(WriteAndWaitRead(first));
        ASSERT_TRUE(WriteAndWaitRead(second));
        ASSERT_TRUE(WaitBurstEnd());
        EXPECT_EQ(Messages(), QStringList{BytesToHex(first + second)}) << baud;
        const QStringList texts = pane.Texts();
        EXPECT_TRUE(texts[0].startsWith(">[Rx <-][" + pty.SlavePath() + "]")) << texts[0].toStdString();
        EXPECT_EQ(pane.Lines()[1].colour, TLogColour::Green);
    }
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(SerialChannel, ShortBurstGoesToXModemOnlyInItsMode)
{
    ASSERT_TRUE(OpenAt(115200));
    pane.Clear();
    G().GSerialMode = smXModem;
    ASSERT_TRUE(WriteAndWaitRead(Hex("06 15 43")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !xmodem.isEmpty(); }, 5000));
    EXPECT_EQ(xmodem, QList<QByteArray>{Hex("06 15 43")});

    G().GSerialMode = smNormal;
    ASSERT_TRUE(WriteAndWaitRead(Hex("06 15 43")));
    ASSERT_TRUE(WaitBurstEnd());
    EXPECT_EQ(xmodem.size(), 1);
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(pane.LineCount(), 0);
}

TEST_F(SerialChannel, BootMenuGetsWholeBurstsUnlogged)
{
    ASSERT_TRUE(OpenAt(115200));
    pane.Clear();
    QList<QByteArray> menu;
    comm.SetOnBootMenu([&](TCommCtrl*, const QByteArray& text) { menu.append(text); });
    G().GSerialMode = smFwWaitMenu;
    const QByteArray text = "1: Upgrade\r\nF: Firmware\r\n";
    ASSERT_TRUE(pty.Write(text + kRead));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isEmpty(); }, 5000));
    EXPECT_EQ(menu, QList<QByteArray>{text + kRead}); // a frame inside is not cut out here
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(pane.LineCount(), 0);
}

TEST_F(SerialChannel, RepliesAreDeliveredFrameByFrameWithoutWaitingForTheSilence)
{
    ASSERT_TRUE(OpenAt(9600));
    pane.Clear();
    ASSERT_TRUE(WriteAndWaitRead(kRead + kEcho));
    ASSERT_TRUE(QTest::qWaitFor([this] { return delivered.size() == 2; }, 5000));
    EXPECT_EQ(delivered[0].rcv.Value, Hex("00 2A"));
    EXPECT_EQ(delivered[1].rcv.FunCode, 6);
    EXPECT_EQ(delivered[1].rcv.Value, Hex("B3 00 01"));
    for (const Delivery& d : delivered) {
        EXPECT_TRUE(d.lineBusy); // handed on while the burst was still running
        EXPECT_EQ(d.logLines % 2, 0);
    }
    EXPECT_EQ(delivered[0].logLines, 2); // its own received line comes first
    EXPECT_EQ(delivered[1].logLines, 4);
    ASSERT_TRUE(WaitBurstEnd());
    EXPECT_EQ(Messages(), (QStringList{BytesToHex(kRead), BytesToHex(kEcho)}));
}

TEST_F(SerialChannel, NoiseBeforeAReplyIsLoggedApart)
{
    ASSERT_TRUE(OpenAt(115200));
    pane.Clear();
    const QByteArray noise = Hex("FF 00 13 37 55");
    ASSERT_TRUE(WriteAndWaitRead(noise + kRead));
    ASSERT_TRUE(WaitBurstEnd());
    EXPECT_EQ(Messages(), (QStringList{BytesToHex(noise), BytesToHex(kRead)}));
    EXPECT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].rcv.DevId, 1);
}

TEST_F(SerialChannel, ReplySplitBySilenceIsTwoDroppedBursts)
{
    ASSERT_TRUE(OpenAt(115200));
    pane.Clear();
    ASSERT_TRUE(WriteAndWaitRead(kEcho.left(5)));
    ASSERT_TRUE(WaitBurstEnd());
    ASSERT_TRUE(WriteAndWaitRead(kEcho.mid(5)));
    ASSERT_TRUE(WaitBurstEnd());
    EXPECT_EQ(Messages(), QStringList{BytesToHex(kEcho.left(5))}); // 3 bytes: no line
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(SerialChannel, CloseForgetsAHalfReceivedReply)
{
    ASSERT_TRUE(OpenAt(9600));
    ASSERT_TRUE(WriteAndWaitRead(kRead.left(4)));
    comm.Close();
    ASSERT_TRUE(OpenAt(9600));
    ASSERT_TRUE(WriteAndWaitRead(kRead.mid(4) + kEcho));
    ASSERT_TRUE(WaitBurstEnd());
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0].rcv.FunCode, 6);
}
