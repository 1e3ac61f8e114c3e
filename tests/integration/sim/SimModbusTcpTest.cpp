// The Modbus TCP endpoint with a client of our own: transaction ids echoed, and
// requests that cannot be believed dropped without an answer while the ones
// behind them are served.
#include "SimLauncher.h"
#include "util/HexText.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out)) << text;
    return out;
}

// The next `size` bytes from the socket, or what came before the deadline.
QByteArray ReadBytes(QTcpSocket& s, qsizetype size, int timeoutMs = 10000)
{
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs);
    while (got.size() < size && !deadline.hasExpired()) {
        if (s.bytesAvailable() == 0)
            s.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        got += s.read(size - got.size());
    }
    return got;
}

int CountLines(TSimLauncher& sim, const QString& text, int atLeast)
{
    // Waits (bounded) for the simulator's log to catch up.
    const QDeadlineTimer deadline(10000);
    int n = 0;
    for (;;) {
        n = int(sim.Lines().filter(text).size());
        if (n >= atLeast || deadline.hasExpired())
            return n;
        sim.Lines(200);
    }
}

} // namespace

TEST(SimModbusTcp, BadFramesAreDroppedAndTheNextIsServed)
{
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "KAPPA-NW", "--id", "5", "--no-pty", "--modbus-tcp", "127.0.0.1:0", "-v"},
                          TSimLauncher::TTransports::AsGiven))
        << qPrintable(sim.Error());
    const auto m = QRegularExpression(QStringLiteral("^modbus-tcp \\S+:(\\d+), unit id 5 \\(Modbus TCP"),
                                      QRegularExpression::MultilineOption)
                       .match(sim.Output());
    ASSERT_TRUE(m.hasMatch()) << qPrintable(sim.Output());
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(m.captured(1).toUInt()));
    ASSERT_TRUE(s.waitForConnected(5000));

    // A read of the address register, transaction 0xBEEF: the reply that must come
    // first after each bad frame (a reply to the bad one would come before it).
    const QByteArray good = Hex("BE EF 00 00 00 06 05 03 00 B1 00 01");
    const QByteArray answer = Hex("BE EF 00 00 00 05 05 03 02 00 05");
    struct Case {
        const char* what;
        QByteArray bad;
    } cases[] = {
        {"protocol id 1", Hex("00 01 00 01 00 06 05 03 00 B1 00 01")},
        {"protocol id 0xFFFF", Hex("00 02 FF FF 00 06 05 03 00 B1 00 01")},
        {"length longer than the read", Hex("00 03 00 00 00 08 05 03 00 B1 00 01")},
        {"length shorter than the read", Hex("00 04 00 00 00 05 05 03 00 B1 00 01")},
        {"length that disagrees with the write's byte count", Hex("00 05 00 00 00 0A 05 10 10 75 00 01 02 00 07")},
        {"a unit id no module has", Hex("00 06 00 00 00 06 06 03 00 B1 00 01")},
        {"a broadcast", Hex("00 07 00 00 00 06 00 06 10 75 00 09")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bad and good in one segment, then in two.
        s.write(c.bad + good);
        EXPECT_EQ(BytesToHex(ReadBytes(s, answer.size())), BytesToHex(answer));
        s.write(c.bad);
        s.flush();
        s.write(good);
        EXPECT_EQ(BytesToHex(ReadBytes(s, answer.size())), BytesToHex(answer));
    }
    // The five malformed frames were dropped twice each, with the reason in the log.
    EXPECT_EQ(CountLines(sim, QStringLiteral("dropped: "), 10), 10) << qPrintable(sim.Output());
    EXPECT_EQ(sim.Lines().filter("dropped: protocol id 1, not Modbus").size(), 2);
    EXPECT_EQ(sim.Lines().filter("dropped: length 8 disagrees with the request's 6 bytes").size(), 2);
    // The broadcast was carried out: register 4213 holds 9.
    s.write(Hex("00 08 00 00 00 06 05 03 10 75 00 01"));
    EXPECT_EQ(BytesToHex(ReadBytes(s, 11)), BytesToHex(Hex("00 08 00 00 00 05 05 03 02 00 09")));
    EXPECT_EQ(s.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(sim.Terminate(), 0);
}

TEST(SimModbusTcp, BesideRtuOverTcpOnTheSameModule)
{
    // --tcp and --modbus-tcp serve the same first module; faults act on the whole
    // Modbus TCP reply (a garbled last byte, no CRC to tell).
    TSimLauncher sim;
    ASSERT_TRUE(sim.Start({"--model", "SIGMA-NW", "--id", "2", "--id", "3", "--modbus-tcp", "127.0.0.1:0", "--corrupt",
                           "1", "--seed", "4"}))
        << qPrintable(sim.Error());
    const auto m = QRegularExpression(QStringLiteral("^modbus-tcp \\S+:(\\d+), "), QRegularExpression::MultilineOption)
                       .match(sim.Output());
    ASSERT_TRUE(m.hasMatch()) << qPrintable(sim.Output());
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(m.captured(1).toUInt()));
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write(Hex("01 02 00 00 00 06 02 03 00 B1 00 01"));
    const QByteArray reply = ReadBytes(s, 11);
    ASSERT_EQ(reply.size(), 11);
    EXPECT_EQ(reply.left(10), Hex("01 02 00 00 00 05 02 03 02 00"));
    EXPECT_NE(quint8(reply[10]), 2) << "the last byte is garbled";
    // Module 3 is on the serial line only.
    s.write(Hex("01 03 00 00 00 06 03 03 00 B1 00 01"));
    s.write(Hex("01 04 00 00 00 06 02 03 00 B1 00 01"));
    EXPECT_EQ(ReadBytes(s, 11).left(4), Hex("01 04 00 00"));
    EXPECT_EQ(sim.Terminate(), 0);
}
