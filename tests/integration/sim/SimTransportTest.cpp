// The twin's transports in this process: the pseudo-terminal opened with QSerialPort
// as the tool opens it, and the TCP endpoint with several clients.
#include "RtuClient.h"
#include "sim/SimLineTiming.h"
#include "sim/SimModule.h"
#include "sim/SimPtyTransport.h"
#include "sim/SimRunner.h"
#include "sim/SimTcpTransport.h"
#include "util/HexText.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text)
{
    QByteArray out;
    EXPECT_TRUE(HexToBytes(QString::fromLatin1(text), out));
    return out;
}

struct TRunning {
    QTemporaryDir dir;
    QStringList printed;
    std::unique_ptr<TSimRunner> runner;

    explicit TRunning(const QString& args)
    {
        QStringList argv{"vekio-sim"};
        argv += args.split(' ', Qt::SkipEmptyParts);
        argv += {"--link", dir.filePath("tty"), "--tcp", "127.0.0.1:0", "--seed", "3"};
        const TSimParseResult parsed = ParseSimOptions(argv, 0);
        EXPECT_EQ(parsed.action, TSimParseResult::Run) << qPrintable(parsed.error);
        runner = std::make_unique<TSimRunner>(parsed.options, [this](const QString& l) { printed.append(l); });
        QString error;
        EXPECT_TRUE(runner->Start(&error)) << qPrintable(error);
    }
    QString Link() const { return dir.filePath("tty"); }
    quint16 Port() const { return runner->Tcp()->Port(); }
};

bool OpenPort(QSerialPort& port, const QString& path)
{
    port.setPortName(path);
    port.setBaudRate(9600);
    return port.open(QIODevice::ReadWrite);
}

bool Connect(QTcpSocket& s, quint16 port)
{
    s.connectToHost(QHostAddress::LocalHost, port);
    QDeadlineTimer deadline(5000);
    while (s.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return s.state() == QAbstractSocket::ConnectedState;
}

} // namespace

TEST(SimPty, TheLineServesEveryModuleWithRawBytes)
{
    TRunning sim("--model LAMDA-NW --sensors voltage --id 1 --id 7");
    QSerialPort port;
    ASSERT_TRUE(OpenPort(port, sim.Link())) << qPrintable(port.errorString());
    TRtuClient client(port);
    const auto name7 = client.Transact(BuildReadRequest(7, 3, 4232, 16));
    ASSERT_TRUE(name7);
    EXPECT_EQ(name7->mid(3, 14), QByteArray("SIM-LAMDA-NW-7"));
    // Bytes a cooked terminal would eat or change (XON, XOFF, CR, LF, Ctrl-C) pass unchanged.
    const QByteArray awkward = Hex("11 13 0D 0A 03 7F 00 FF");
    const auto ack = client.Transact(BuildWriteMultipleRegisters(1, 4282, awkward));
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, AppendCrc(Hex("01 10 10 BA 00 04")));
    const auto back = client.Transact(BuildReadRequest(1, 3, 4282, 4));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mid(3, 8), awkward);
    // Nobody answers address 9: the next reply on the line is the one of address 1.
    client.Send(BuildReadRequest(9, 3, 177, 1));
    const auto after = client.Transact(BuildReadRequest(1, 3, 177, 1));
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, AppendCrc(Hex("01 03 02 00 01")));
    // Noise before a request does not hide it.
    client.SendRaw(Hex("00 FF 55"));
    const auto through = client.Transact(BuildReadRequest(7, 3, 177, 1));
    ASSERT_TRUE(through);
    EXPECT_EQ(*through, AppendCrc(Hex("07 03 02 00 07")));
}

TEST(SimPty, RepliesKeepTheLineTimeOfTheBaudRate)
{
    // A lower bound only: a reply may come later on a busy machine, never earlier.
    for (int baud : {1200, 9600}) {
        TRunning sim(QStringLiteral("--model KAPPA-NW --baud %1").arg(baud));
        QSerialPort port;
        ASSERT_TRUE(OpenPort(port, sim.Link()));
        TRtuClient client(port);
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            const auto reply = client.Transact(BuildReadRequest(1, 3, 4232, 16));
            const qint64 us = t.nsecsElapsed() / 1000;
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->size(), 37);
            EXPECT_GE(us, SimLineTiming::ReplyDoneUs(baud, 8, 37)) << baud;
        }
    }
}

TEST(SimTcp, SeveralClientsTalkToTheFirstModule)
{
    TRunning sim("--model OMEGAX --id 5 --id 6");
    QTcpSocket a, b;
    ASSERT_TRUE(Connect(a, sim.Port()));
    ASSERT_TRUE(Connect(b, sim.Port()));
    TRtuClient ca(a), cb(b);
    ca.Send(BuildReadRequest(5, 4, 30002, 3));
    cb.Send(BuildReadRequest(5, 1, 1280, 8));
    const auto mac = ca.Next();
    const auto coils = cb.Next();
    ASSERT_TRUE(mac && coils);
    EXPECT_EQ(*mac, AppendCrc(Hex("05 04 06 02 56 45 4B 13 05")));
    EXPECT_EQ(coils->left(3), Hex("05 01 01"));
    // TCP serves the first module only: address 6 stays silent, so the next reply is 5's.
    ca.Send(BuildReadRequest(6, 3, 25001, 1));
    const auto next = ca.Transact(BuildReadRequest(5, 3, 25001, 1));
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, AppendCrc(Hex("05 03 02 00 05")));
    // A request that arrives in pieces is put together again.
    const QByteArray request = AppendCrc(BuildWriteSingleCoil(5, 0x0502, true));
    a.write(request.left(3));
    a.flush();
    QCoreApplication::processEvents();
    a.write(request.mid(3));
    const auto echo = ca.Next();
    ASSERT_TRUE(echo);
    EXPECT_EQ(*echo, request);
    // The serial line and TCP share the module: the coil written over TCP reads back there too.
    QSerialPort port;
    ASSERT_TRUE(OpenPort(port, sim.Link()));
    TRtuClient serial(port);
    const auto bits = serial.Transact(BuildReadRequest(5, 1, 1280, 8));
    ASSERT_TRUE(bits);
    EXPECT_EQ(quint8(bits->at(3)) & 0x04, 0x04);
}

TEST(SimTcp, RestartChangesTheAddressAfterTheSilence)
{
    TRunning sim("--model DELTA-CX --sensors current");
    QTcpSocket s;
    ASSERT_TRUE(Connect(s, sim.Port()));
    TRtuClient c(s);
    ASSERT_TRUE(c.Transact(BuildWriteSingleRegister(1, 177, 12)));
    const auto ack = c.Transact(BuildWriteSingleRegister(1, 179, 1));
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, AppendCrc(BuildWriteSingleRegister(1, 179, 1)));
    // Poll the new address until the module is back (bounded: at most 40 tries).
    std::optional<QByteArray> back;
    for (int i = 0; i < 40 && !back; ++i)
        back = c.Transact(BuildReadRequest(12, 3, 177, 1), 250);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, AppendCrc(Hex("0C 03 02 00 0C")));
    EXPECT_EQ(sim.runner->Modules().first()->Address(), 12);
    EXPECT_TRUE(sim.printed.join('\n').contains("answers at address 12 now"));
}

// A start that fails at its last step (no such boot loader interface) lets go of the
// TCP port and the search sockets it had already taken.
TEST(SimStart, AFailedStartLetsGoOfWhatStarted)
{
    const TSimParseResult parsed =
        ParseSimOptions({"vekio-sim", "--model", "OMEGAX", "--no-pty", "--tcp", "127.0.0.1:0", "--udp", "127.0.0.1",
                         "--search-port", "48999", "--mac", "02aabbccddee", "--net-if", "vekio-no-such-if"},
                        0);
    ASSERT_EQ(parsed.action, TSimParseResult::Run) << qPrintable(parsed.error);
    TSimRunner runner(parsed.options, [](const QString&) {});
    QString error;
    ASSERT_FALSE(runner.Start(&error));
    EXPECT_TRUE(error.contains("vekio-no-such-if")) << qPrintable(error);
    EXPECT_EQ(runner.Tcp(), nullptr);
    EXPECT_EQ(runner.Udp(), nullptr);
}
